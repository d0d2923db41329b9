#include "zip/zip_records.h"

#include <algorithm>
#include <array>
#include <vector>

#include "zip/cp437.h"
#include "zip/dos_time.h"

namespace tx::zip {
namespace {

// Little-endian record assembly.
class RecordBytes {
 public:
  void u16(std::uint32_t v) {
    bytes_.push_back(static_cast<std::uint8_t>(v));
    bytes_.push_back(static_cast<std::uint8_t>(v >> 8));
  }
  void u32(std::uint32_t v) {
    u16(v & 0xFFFF);
    u16(v >> 16);
  }
  void text(const std::string& s) { bytes_.insert(bytes_.end(), s.begin(), s.end()); }
  void writeTo(BufferedStream& stream) const { stream.write(bytes_); }

 private:
  std::vector<std::uint8_t> bytes_;
};

std::uint16_t get16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t get32(const std::uint8_t* p) { return get16(p) | (static_cast<std::uint32_t>(get16(p + 2)) << 16); }

bool readText(BufferedStream& stream, std::size_t length, std::string& text) {
  text.assign(length, '\0');
  return stream.readExact(std::span(reinterpret_cast<std::uint8_t*>(text.data()), length));
}

}  // namespace

std::string encodeStoredName(const std::string& storedName) {
  std::string name = storedName;
  std::replace(name.begin(), name.end(), '\\', '/');
  return utf8ToCp437(name);
}

std::string decodeStoredName(const std::string& fileBytes) {
  std::string name = cp437ToUtf8(fileBytes);
  std::replace(name.begin(), name.end(), '/', '\\');
  return name;
}

// ---- TZipHeaderInfo ----

void TZipHeaderInfo::Clear() {
  VersionMadeBy = 20;
  VersionNeeded = 20;
  GeneralPurposeFlags = 0;
  CompressionMethod = kMethodDeflated;
  LastModDateTime = 0;
  CRC32 = 0xFFFFFFFF;
  CompressedSize = 0;
  UncompressedSize = 0;
  FileNameLength = 0;
  ExtraFieldLength = 0;
  LocalExtraFieldLength = 0;
  FileCommentLength = 0;
  DiskNumberStart = 0;
  InternalAttributes = 1;
  ExternalAttributes = tx::platform::attr::kArchive;
  RelativeOffset = 0;
  CentralRecordOffset = 0;
  fileName_.clear();
  directory_.clear();
  fileComment_.reset();
}

void TZipHeaderInfo::SetFileName(const std::string& name) {
  if (name == fileName_) return;
  fileName_ = name;
  FileNameLength = static_cast<std::uint16_t>(encodeStoredName(StoredName()).size());
}

void TZipHeaderInfo::SetDirectory(const std::string& directory) {
  std::string value = directory;
  if (!value.empty() && value.back() != '\\') value += '\\';
  if (value == directory_) return;
  directory_ = value;
  FileNameLength = static_cast<std::uint16_t>(encodeStoredName(StoredName()).size());
}

void TZipHeaderInfo::SetFileComment(std::optional<std::string> comment) {
  if (comment && comment->size() > 0xFFFF) comment->resize(0xFFFF);
  FileCommentLength = comment ? static_cast<std::uint16_t>(comment->size()) : 0;
  fileComment_ = std::move(comment);
}

void TZipHeaderInfo::WriteLocalHeader(BufferedStream& stream) {
  RelativeOffset = static_cast<std::uint32_t>(stream.position());
  RecordBytes r;
  r.u32(kLocalHeaderSignature);
  r.u16(VersionNeeded);
  r.u16(GeneralPurposeFlags);
  r.u16(CompressionMethod);
  r.u32(LastModDateTime);
  r.u32(CRC32);
  r.u32(CompressedSize);
  r.u32(UncompressedSize);
  r.u16(FileNameLength);
  r.u16(LocalExtraFieldLength);
  r.text(encodeStoredName(StoredName()).substr(0, FileNameLength));
  r.writeTo(stream);
}

void TZipHeaderInfo::WriteCentralHeader(BufferedStream& stream) const {
  // A comment length without its text would announce bytes that never
  // follow; such a record is written without a comment.
  const bool withComment = FileCommentLength != 0 && fileComment_.has_value();
  RecordBytes r;
  r.u32(kCentralHeaderSignature);
  r.u16(VersionMadeBy);
  r.u16(VersionNeeded);
  r.u16(GeneralPurposeFlags);
  r.u16(CompressionMethod);
  r.u32(LastModDateTime);
  r.u32(CRC32);
  r.u32(CompressedSize);
  r.u32(UncompressedSize);
  r.u16(FileNameLength);
  r.u16(ExtraFieldLength);
  r.u16(withComment ? FileCommentLength : 0);
  r.u16(DiskNumberStart);
  r.u16(InternalAttributes);
  r.u32(ExternalAttributes);
  r.u32(RelativeOffset);
  r.text(encodeStoredName(StoredName()).substr(0, FileNameLength));
  if (withComment) r.text(fileComment_->substr(0, FileCommentLength));
  r.writeTo(stream);
}

void TZipHeaderInfo::readName(const std::string& fileBytes) {
  const std::string name = decodeStoredName(fileBytes);
  const std::size_t cut = name.find_last_of("\\:");
  // The parts are taken as they are: SetDirectory would add a backslash
  // after a folder part that ends in a colon ("a:b.txt"), and the name
  // written back would no longer be the one stored.
  directory_ = cut == std::string::npos ? std::string() : name.substr(0, cut + 1);
  fileName_ = cut == std::string::npos ? name : name.substr(cut + 1);
  FileNameLength = static_cast<std::uint16_t>(fileBytes.size());
}

bool TZipHeaderInfo::ReadCentralHeader(BufferedStream& stream, const NextDiskCallback& nextDisk) {
  const std::uint64_t start = stream.position();
  const auto giveUp = [&] {
    stream.seek(static_cast<std::int64_t>(start));
    return false;
  };
  std::array<std::uint8_t, kCentralHeaderFixedSize> h{};
  std::size_t got = stream.read(h);
  if (got < h.size() && nextDisk && (got == 0 || (got >= 4 && get32(h.data()) == kCentralHeaderSignature))) {
    if (nextDisk(stream)) got += stream.read(std::span(h).subspan(got));
  }
  if (got < h.size() || get32(h.data()) != kCentralHeaderSignature) return giveUp();

  std::string nameBytes;
  if (!readText(stream, get16(&h[28]), nameBytes)) return giveUp();
  const std::uint16_t extraLength = get16(&h[30]);
  const std::uint16_t commentLength = get16(&h[32]);
  stream.seek(static_cast<std::int64_t>(extraLength) + commentLength, SeekFrom::Current);

  Clear();
  VersionMadeBy = get16(&h[4]);
  VersionNeeded = get16(&h[6]);
  GeneralPurposeFlags = get16(&h[8]);
  CompressionMethod = get16(&h[10]);
  LastModDateTime = SanitizeDosDateTime(get32(&h[12]));
  CRC32 = get32(&h[16]);
  CompressedSize = get32(&h[20]);
  UncompressedSize = get32(&h[24]);
  ExtraFieldLength = extraLength;
  LocalExtraFieldLength = 0;
  FileCommentLength = commentLength;  // the text is loaded only when asked for
  DiskNumberStart = get16(&h[34]);
  InternalAttributes = get16(&h[36]);
  ExternalAttributes = get32(&h[38]);
  RelativeOffset = get32(&h[42]);
  CentralRecordOffset = static_cast<std::uint32_t>(start);
  readName(nameBytes);
  return true;
}

bool TZipHeaderInfo::ReadLocalHeader(BufferedStream& stream) {
  const std::uint64_t start = stream.position();
  const auto giveUp = [&] {
    stream.seek(static_cast<std::int64_t>(start));
    return false;
  };
  std::array<std::uint8_t, kLocalHeaderFixedSize> h{};
  if (!stream.readExact(h) || get32(h.data()) != kLocalHeaderSignature) return giveUp();
  std::string nameBytes;
  if (!readText(stream, get16(&h[26]), nameBytes)) return giveUp();

  Clear();
  VersionMadeBy = 0;
  VersionNeeded = get16(&h[4]);
  GeneralPurposeFlags = get16(&h[6]);
  CompressionMethod = get16(&h[8]);
  LastModDateTime = SanitizeDosDateTime(get32(&h[10]));
  CRC32 = get32(&h[14]);
  CompressedSize = get32(&h[18]);
  UncompressedSize = get32(&h[22]);
  LocalExtraFieldLength = get16(&h[28]);
  InternalAttributes = 0;
  ExternalAttributes = 0;
  RelativeOffset = static_cast<std::uint32_t>(start);
  readName(nameBytes);
  return true;
}

// ---- TEndCentral ----

void TEndCentral::Clear() {
  Signature = kEndRecordSignature;
  ThisDisk = 0;
  CentralStartDisk = 0;
  EntriesThisDisk = 0;
  TotalEntries = 0;
  CentralDirSize = 0;
  CentralDirOffset = 0;
  ZipCommentLength = 0;
  ZipCommentOffset = 0;
  Modified = false;
  zipComment_.reset();
}

void TEndCentral::SetZipComment(std::optional<std::string> comment) {
  if (comment && comment->size() > kMaxZipCommentLength) comment->resize(kMaxZipCommentLength);
  ZipCommentLength = comment ? static_cast<std::uint16_t>(comment->size()) : 0;
  zipComment_ = std::move(comment);
}

void TEndCentral::LoadZipComment(BufferedStream& stream) {
  if (zipComment_ || ZipCommentLength == 0 || ZipCommentOffset < 0) return;
  const std::uint64_t back = stream.position();
  stream.seek(ZipCommentOffset);
  std::string text;
  const bool complete = readText(stream, ZipCommentLength, text);
  stream.seek(static_cast<std::int64_t>(back));
  if (!complete) text.clear();
  SetZipComment(std::move(text));
}

void TEndCentral::WriteEndRecord(BufferedStream& stream) const {
  const bool withComment = ZipCommentLength != 0 && zipComment_.has_value();
  RecordBytes r;
  r.u32(Signature);
  r.u16(ThisDisk);
  r.u16(CentralStartDisk);
  r.u16(EntriesThisDisk);
  r.u16(TotalEntries);
  r.u32(CentralDirSize);
  r.u32(CentralDirOffset);
  r.u16(withComment ? ZipCommentLength : 0);
  if (withComment) r.text(zipComment_->substr(0, ZipCommentLength));
  r.writeTo(stream);
}

bool TEndCentral::FindEndRecord(BufferedStream& stream) {
  const std::uint64_t size = stream.size();
  if (size < kEndRecordFixedSize) {
    if (size == 0) Clear();
    return size == 0;
  }
  const auto tailLength = static_cast<std::size_t>(std::min<std::uint64_t>(size, kMaxZipCommentLength + kEndRecordFixedSize));
  std::vector<std::uint8_t> tail(tailLength);
  stream.seek(static_cast<std::int64_t>(size - tailLength));
  if (!stream.readExact(tail)) return false;
  for (std::size_t i = tailLength - kEndRecordFixedSize + 1; i-- > 0;) {
    if (tail[i] != 'P' || get32(&tail[i]) != kEndRecordSignature) continue;
    const std::uint8_t* r = &tail[i];
    zipComment_.reset();
    Signature = kEndRecordSignature;
    ThisDisk = get16(r + 4);
    CentralStartDisk = get16(r + 6);
    EntriesThisDisk = get16(r + 8);
    TotalEntries = get16(r + 10);
    CentralDirSize = get32(r + 12);
    CentralDirOffset = get32(r + 16);
    ZipCommentLength = get16(r + 20);
    ZipCommentOffset = static_cast<std::int32_t>(static_cast<std::int64_t>(size) - ZipCommentLength);
    return true;
  }
  return false;
}

}  // namespace tx::zip
