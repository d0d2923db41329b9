/*
 * Reads and writes the fixed-layout, little-endian records of a zip archive: local headers,
 * central headers, and the end record with its zip64 end record and locator. TZipHeaderInfo holds
 * one member; reading splits the stored name and takes the values that 32-bit fields mark as being
 * in the zip64 extra field, remembering which ones and where that field sits. Writing assembles
 * each record in memory with RecordBytes and then writes it with a single call. A central record's
 * extra bytes are kept as read and written back with the zip64 values updated. TEndCentral finds
 * the end record by scanning back from the end of the file, follows the zip64 locator just before
 * it, and writes zip64 records only when a count, size or offset does not fit.
 */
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
  // Only the low 16 bits are kept, low byte first: 0x1234 gives the bytes 34 12.
  void u16(std::uint32_t v) {
    bytes_.push_back(static_cast<std::uint8_t>(v));
    bytes_.push_back(static_cast<std::uint8_t>(v >> 8));
  }
  // Low half first, so 0x12345678 gives 78 56 34 12.
  void u32(std::uint32_t v) {
    u16(v & 0xFFFF);
    u16(v >> 16);
  }
  void u64(std::uint64_t v) {
    u32(static_cast<std::uint32_t>(v));
    u32(static_cast<std::uint32_t>(v >> 32));
  }
  // A 32-bit field, or the zip64 marker when the value goes to a zip64 record.
  void u32or64(std::uint64_t v, bool inZip64) { u32(inZip64 ? kZip64Marker32 : static_cast<std::uint32_t>(v)); }
  void text(const std::string& s) { bytes_.insert(bytes_.end(), s.begin(), s.end()); }
  void append(const RecordBytes& other) { bytes_.insert(bytes_.end(), other.bytes_.begin(), other.bytes_.end()); }
  std::string text() const { return std::string(bytes_.begin(), bytes_.end()); }
  std::size_t size() const { return bytes_.size(); }
  void writeTo(BufferedStream& stream) const { stream.write(bytes_); }

 private:
  std::vector<std::uint8_t> bytes_;
};

// The readers undo the writers above; p must point at 2, 4 or 8 readable bytes.
std::uint16_t get16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t get32(const std::uint8_t* p) { return get16(p) | (static_cast<std::uint32_t>(get16(p + 2)) << 16); }
std::uint64_t get64(const std::uint8_t* p) { return get32(p) | (static_cast<std::uint64_t>(get32(p + 4)) << 32); }

// Bits of zip64Held_, marking which values the zip64 extra field carries.
constexpr std::uint8_t kHeldUncompressed = 1, kHeldCompressed = 2, kHeldOffset = 4;

// The marker value itself also goes to zip64, since a 32-bit field holding it would read as the
// marker.
bool needsZip64(std::uint64_t value) { return value >= kZip64Marker32; }

// The leading extra fields of `extra` that fit in `limit` bytes.
std::string wholeFieldsWithin(const std::string& extra, std::size_t limit) {
  // Extra bytes that already fit are returned whole, even when their last field is cut short.
  if (extra.size() <= limit) return extra;
  std::size_t end = 0;
  while (end + 4 <= extra.size()) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(extra.data() + end);
    // A field ends 4 header bytes plus its data length later: with fields of 4+10 and 4+20 bytes
    // and a limit of 20, the first ends at 14, the second would end at 38, so 14 bytes are kept.
    const std::size_t next = end + 4 + get16(p + 2);
    if (next > limit) break;
    end = next;
  }
  return extra.substr(0, end);
}

bool readText(BufferedStream& stream, std::size_t length, std::string& text) {
  text.assign(length, '\0');
  // The text is sized first; readExact fails when fewer bytes are there.
  return stream.readExact(std::span(reinterpret_cast<std::uint8_t*>(text.data()), length));
}

}  // namespace

std::string encodeStoredName(const std::string& storedName) {
  std::string name = storedName;
  // In memory, stored names use "\"; on disk they use "/" in CP437, so "a\b.txt" is written as
  // "a/b.txt" and decodeStoredName turns it back.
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
  // Defaults for a new member; zip64Complete_ stays true until a read finds a marker without its
  // value.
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
  readNameBytes_.clear();
  fileComment_.reset();
  centralExtra_.clear();
  zip64FieldAt_ = std::string::npos;
  zip64Held_ = 0;
  localZip64_ = false;
  zip64Complete_ = true;
}

void TZipHeaderInfo::SetLocalZip64(bool value) {
  localZip64_ = value;
  // The local zip64 field adds kLocalZip64ExtraSize bytes to the local header, and removing it
  // takes them away.
  LocalExtraFieldLength = value ? kLocalZip64ExtraSize : 0;
}

std::string TZipHeaderInfo::nameBytes() const {
  // Name bytes read from an archive are written back exactly as read, even when they would not
  // survive a trip through CP437; only the setters below clear them.
  if (!readNameBytes_.empty()) return readNameBytes_;
  return encodeStoredName(StoredName()).substr(0, FileNameLength);
}

void TZipHeaderInfo::SetFileName(const std::string& name) {
  if (name == fileName_) return;
  fileName_ = name;
  readNameBytes_.clear();
  // The length is that of the whole encoded stored name, folder included, kept in 16 bits.
  FileNameLength = static_cast<std::uint16_t>(encodeStoredName(StoredName()).size());
}

void TZipHeaderInfo::SetDirectory(const std::string& directory) {
  std::string value = directory;
  // A non-empty folder always ends in a backslash: "a\b" is kept as "a\b\".
  if (!value.empty() && value.back() != '\\') value += '\\';
  // An unchanged folder returns here, so the name bytes read from the archive stay.
  if (value == directory_) return;
  directory_ = value;
  readNameBytes_.clear();
  FileNameLength = static_cast<std::uint16_t>(encodeStoredName(StoredName()).size());
}

void TZipHeaderInfo::SetFileComment(std::optional<std::string> comment) {
  // Cut to 65,535 bytes so the length fits its 16-bit field; no comment at all gives a length of
  // 0.
  if (comment && comment->size() > 0xFFFF) comment->resize(0xFFFF);
  FileCommentLength = comment ? static_cast<std::uint16_t>(comment->size()) : 0;
  fileComment_ = std::move(comment);
}

void TZipHeaderInfo::WriteLocalHeader(BufferedStream& stream) {
  // The offset where this header starts is kept for the central record, cut to 32 bits.
  RelativeOffset = static_cast<std::uint32_t>(stream.position());
  RecordBytes r;
  r.u32(kLocalHeaderSignature);
  // A header with zip64 sizes asks for at least kVersionZip64.
  r.u16(localZip64_ ? std::max(VersionNeeded, kVersionZip64) : VersionNeeded);
  r.u16(GeneralPurposeFlags);
  r.u16(CompressionMethod);
  r.u32(LastModDateTime);
  r.u32(CRC32);
  // With local zip64 both size fields hold the marker, and the real sizes follow in the extra
  // field, uncompressed first.
  r.u32or64(CompressedSize, localZip64_);
  r.u32or64(UncompressedSize, localZip64_);
  r.u16(FileNameLength);
  r.u16(localZip64_ ? kLocalZip64ExtraSize : 0);
  r.text(nameBytes());
  if (localZip64_) {
    r.u16(kZip64ExtraTag);
    // The data length: two 8-byte sizes.
    r.u16(16);
    r.u64(UncompressedSize);
    r.u64(CompressedSize);
  }
  r.writeTo(stream);
}

void TZipHeaderInfo::WriteCentralHeader(BufferedStream& stream) const {
  // A comment length without its text would announce bytes that never
  // follow; such a record is written without a comment.
  const bool withComment = FileCommentLength != 0 && fileComment_.has_value();
  // A value goes to the zip64 field when it does not fit 32 bits, or when
  // it was held there already (so a carried record stays as it was); a
  // member whose local header has zip64 sizes has them here too.
  const std::uint8_t alreadyHeld = zip64Held_ | (localZip64_ ? kHeldUncompressed | kHeldCompressed : 0);
  // Values held before stay held, so a record that has been read and then written keeps its
  // layout, and values too big for 32 bits are added.
  std::uint8_t held = alreadyHeld;
  if (needsZip64(UncompressedSize)) held |= kHeldUncompressed;
  if (needsZip64(CompressedSize)) held |= kHeldCompressed;
  if (needsZip64(RelativeOffset)) held |= kHeldOffset;
  RecordBytes values;
  // The order of uncompressed size, compressed size and offset is the one takeZip64Values reads.
  if (held & kHeldUncompressed) values.u64(UncompressedSize);
  if (held & kHeldCompressed) values.u64(CompressedSize);
  if (held & kHeldOffset) values.u64(RelativeOffset);

  std::string extra = centralExtra_;
  // The old field is reused only when it held exactly these values and its data length has room; a
  // field read with both sizes that still holds both is overwritten in place.
  const bool fieldFits = zip64FieldAt_ != std::string::npos && held == zip64Held_ &&
                         values.size() <= static_cast<std::uint8_t>(extra[zip64FieldAt_ + 2]) +
                                              (static_cast<std::size_t>(static_cast<std::uint8_t>(extra[zip64FieldAt_ + 3])) << 8);
  if (fieldFits) {
    // The values are written over the old ones, in place.
    extra.replace(zip64FieldAt_ + 4, values.size(), values.text());
  } else if (held != 0) {
    // Otherwise the old zip64 field is cut out and a new one is put in front of the remaining
    // fields.
    if (zip64FieldAt_ != std::string::npos) {
      const std::size_t oldLength = 4 + (static_cast<std::uint8_t>(extra[zip64FieldAt_ + 2]) |
                                         (static_cast<std::size_t>(static_cast<std::uint8_t>(extra[zip64FieldAt_ + 3])) << 8));
      extra.erase(zip64FieldAt_, oldLength);
    }
    RecordBytes field;
    field.u16(kZip64ExtraTag);
    // The data length is 8, 16 or 24 by the number of values held.
    field.u16(static_cast<std::uint32_t>(values.size()));
    field.append(values);
    // The other fields were read from a 16-bit length: with the zip64 field
    // in front they fit unless the record was full already, and then the
    // last whole fields that no longer fit are left out.
    extra = field.text() + wholeFieldsWithin(extra, 0xFFFF - field.size());
  }

  RecordBytes r;
  r.u32(kCentralHeaderSignature);
  r.u16(VersionMadeBy);
  // Any zip64 value raises the version needed to at least kVersionZip64.
  r.u16(held ? std::max(VersionNeeded, kVersionZip64) : VersionNeeded);
  r.u16(GeneralPurposeFlags);
  r.u16(CompressionMethod);
  r.u32(LastModDateTime);
  r.u32(CRC32);
  r.u32or64(CompressedSize, held & kHeldCompressed);
  r.u32or64(UncompressedSize, held & kHeldUncompressed);
  r.u16(FileNameLength);
  r.u16(static_cast<std::uint32_t>(extra.size()));
  // Without the comment text the length written is 0, matching the bytes that follow.
  r.u16(withComment ? FileCommentLength : 0);
  r.u16(DiskNumberStart);
  r.u16(InternalAttributes);
  r.u32(ExternalAttributes);
  r.u32or64(RelativeOffset, held & kHeldOffset);
  r.text(nameBytes());
  r.text(extra);
  if (withComment) r.text(fileComment_->substr(0, FileCommentLength));
  r.writeTo(stream);
}

void TZipHeaderInfo::readName(const std::string& fileBytes) {
  const std::string name = decodeStoredName(fileBytes);
  // The split is at the last backslash or colon: "dir\sub\f.txt" gives "dir\sub\" and "f.txt", and
  // "a:b.txt" gives "a:" and "b.txt".
  const std::size_t cut = name.find_last_of("\\:");
  // The parts are taken as they are: SetDirectory would add a backslash
  // after a folder part that ends in a colon ("a:b.txt"), and the name
  // written back would no longer be the one stored.
  directory_ = cut == std::string::npos ? std::string() : name.substr(0, cut + 1);
  fileName_ = cut == std::string::npos ? name : name.substr(cut + 1);
  // The length counts the raw bytes read, not the decoded text.
  FileNameLength = static_cast<std::uint16_t>(fileBytes.size());
  readNameBytes_ = fileBytes;
}

// Walks the extra fields: the zip64 one gives the values whose 32-bit
// fields hold the marker, in the order uncompressed size, compressed size,
// offset. A central record keeps all its extra bytes as they are.
void TZipHeaderInfo::takeZip64Values(const std::string& extra, bool central) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(extra.data());
  // Only values whose 32-bit field holds the marker are taken from the zip64 field; the offset is
  // taken only in a central record.
  const bool wantUncompressed = UncompressedSize == kZip64Marker32;
  const bool wantCompressed = CompressedSize == kZip64Marker32;
  const bool wantOffset = central && RelativeOffset == kZip64Marker32;
  bool found = false;
  std::size_t at = 0;
  while (at + 4 <= extra.size()) {
    const std::uint16_t tag = get16(bytes + at);
    const std::size_t length = get16(bytes + at + 2);
    // A field running past the extra bytes ends the walk, and what follows it is ignored.
    if (at + 4 + length > extra.size()) break;
    // Only the first zip64 field is used; its position is kept so that writing can find it again.
    if (tag == kZip64ExtraTag && !found) {
      found = true;
      if (central) zip64FieldAt_ = at;
      const std::uint8_t* p = bytes + at + 4;
      std::size_t left = length;
      const auto take = [&](bool wanted, std::uint64_t& value, std::uint8_t bit) {
        // A wanted value that the field is too short to carry keeps the marker, and the check
        // below then sees it as missing.
        if (!wanted || left < 8) return;
        value = get64(p);
        p += 8;
        left -= 8;
        zip64Held_ |= bit;
      };
      take(wantUncompressed, UncompressedSize, kHeldUncompressed);
      take(wantCompressed, CompressedSize, kHeldCompressed);
      take(wantOffset, RelativeOffset, kHeldOffset);
      if (!central) localZip64_ = true;
    }
    at += 4 + length;
  }
  if (central) centralExtra_ = extra;
  const bool missing = (wantUncompressed && !(zip64Held_ & kHeldUncompressed)) ||
                       (wantCompressed && !(zip64Held_ & kHeldCompressed)) ||
                       (wantOffset && !(zip64Held_ & kHeldOffset));
  // A local header may leave the sizes to a data descriptor.
  if (missing && (central || !HasDataDescriptor())) zip64Complete_ = false;
}

bool TZipHeaderInfo::ReadCentralHeader(BufferedStream& stream, const NextDiskCallback& nextDisk) {
  const std::uint64_t start = stream.position();
  // On failure the stream goes back to where it started and the member keeps its old fields,
  // because Clear runs only after every read has succeeded.
  const auto giveUp = [&] {
    stream.seek(static_cast<std::int64_t>(start));
    return false;
  };
  std::array<std::uint8_t, kCentralHeaderFixedSize> h{};
  std::size_t got = stream.read(h);
  // A short read may be a disk ending: with nothing read, or with a central signature read,
  // nextDisk may supply the rest from the next disk.
  if (got < h.size() && nextDisk && (got == 0 || (got >= 4 && get32(h.data()) == kCentralHeaderSignature))) {
    if (nextDisk(stream)) got += stream.read(std::span(h).subspan(got));
  }
  if (got < h.size() || get32(h.data()) != kCentralHeaderSignature) return giveUp();

  std::string nameBytes;
  if (!readText(stream, get16(&h[28]), nameBytes)) return giveUp();
  const std::uint16_t extraLength = get16(&h[30]);
  const std::uint16_t commentLength = get16(&h[32]);
  std::string extra;
  if (!readText(stream, extraLength, extra)) return giveUp();
  // The comment is skipped over, not read.
  stream.seek(commentLength, SeekFrom::Current);

  Clear();
  VersionMadeBy = get16(&h[4]);
  VersionNeeded = get16(&h[6]);
  GeneralPurposeFlags = get16(&h[8]);
  CompressionMethod = get16(&h[10]);
  // The DOS time stamp passes through SanitizeDosDateTime before it is kept.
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
  // The record's own position is kept, apart from the member's local-header offset.
  CentralRecordOffset = start;
  readName(nameBytes);
  takeZip64Values(extra, true);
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
  std::string nameBytes, extra;
  if (!readText(stream, get16(&h[26]), nameBytes) || !readText(stream, get16(&h[28]), extra)) return giveUp();

  Clear();
  // A local header carries no made-by version and no attributes, so these are zeroed.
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
  // Here the offset is where this local header was found.
  RelativeOffset = start;
  readName(nameBytes);
  takeZip64Values(extra, false);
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
  HadZip64 = false;
  Zip64Damaged = false;
  zipComment_.reset();
}

void TEndCentral::SetZipComment(std::optional<std::string> comment) {
  // The comment is cut to kMaxZipCommentLength, which bounds the 16-bit length.
  if (comment && comment->size() > kMaxZipCommentLength) comment->resize(kMaxZipCommentLength);
  ZipCommentLength = comment ? static_cast<std::uint16_t>(comment->size()) : 0;
  zipComment_ = std::move(comment);
}

void TEndCentral::LoadZipComment(BufferedStream& stream) {
  // Nothing is read when the comment is loaded already, absent, or has no known offset; the stream
  // position is restored after a read.
  if (zipComment_ || ZipCommentLength == 0 || ZipCommentOffset < 0) return;
  const std::uint64_t back = stream.position();
  stream.seek(ZipCommentOffset);
  std::string text;
  const bool complete = readText(stream, ZipCommentLength, text);
  stream.seek(static_cast<std::int64_t>(back));
  // A comment cut short by the end of the file is set empty, so its length becomes 0.
  if (!complete) text.clear();
  SetZipComment(std::move(text));
}

void TEndCentral::WriteEndRecord(BufferedStream& stream) const {
  const bool withComment = ZipCommentLength != 0 && zipComment_.has_value();
  // Counts of kZip64Marker16 or more, or a size or offset that needs zip64, make the zip64 end
  // record and locator come first.
  const bool manyEntries = EntriesThisDisk >= kZip64Marker16 || TotalEntries >= kZip64Marker16;
  const bool bigSize = needsZip64(CentralDirSize);
  const bool bigOffset = needsZip64(CentralDirOffset);
  RecordBytes r;
  if (manyEntries || bigSize || bigOffset) {
    // The zip64 end record starts at the current position, and the locator that follows points
    // back to it.
    const std::uint64_t zip64At = stream.position();
    r.u32(kZip64EndRecordSignature);
    // The size excludes the signature and this 8-byte size field, 12 bytes in all.
    r.u64(kZip64EndRecordSize - 12);  // the size of the rest of the record
    r.u16(kVersionZip64);  // made by
    r.u16(kVersionZip64);  // needed
    r.u32(ThisDisk);
    r.u32(CentralStartDisk);
    r.u64(EntriesThisDisk);
    r.u64(TotalEntries);
    r.u64(CentralDirSize);
    r.u64(CentralDirOffset);
    r.u32(kZip64LocatorSignature);
    r.u32(0);  // the disk holding the zip64 end record
    r.u64(zip64At);
    r.u32(1);  // disks in all
  }
  r.u32(Signature);
  r.u16(ThisDisk);
  r.u16(CentralStartDisk);
  // Counts too large for 16 bits are written as the marker, leaving the real values in the zip64
  // record.
  r.u16(manyEntries ? kZip64Marker16 : static_cast<std::uint16_t>(EntriesThisDisk));
  r.u16(manyEntries ? kZip64Marker16 : static_cast<std::uint16_t>(TotalEntries));
  r.u32or64(CentralDirSize, bigSize);
  r.u32or64(CentralDirOffset, bigOffset);
  r.u16(withComment ? ZipCommentLength : 0);
  if (withComment) r.text(zipComment_->substr(0, ZipCommentLength));
  r.writeTo(stream);
}

void TEndCentral::readZip64EndRecord(BufferedStream& stream, std::uint64_t endRecordAt) {
  // The locator must fit in front of the end record.
  if (endRecordAt < kZip64LocatorSize) return;
  std::array<std::uint8_t, kZip64LocatorSize> locator{};
  stream.seek(static_cast<std::int64_t>(endRecordAt - kZip64LocatorSize));
  if (!stream.readExact(locator) || get32(locator.data()) != kZip64LocatorSignature) return;
  std::array<std::uint8_t, kZip64EndRecordSize> record{};
  const std::uint64_t recordAt = get64(&locator[8]);
  // A zip64 record said to start after its own locator marks the archive as damaged.
  if (recordAt > endRecordAt - kZip64LocatorSize) {
    Zip64Damaged = true;
    return;
  }
  stream.seek(static_cast<std::int64_t>(recordAt));
  if (!stream.readExact(record) || get32(record.data()) != kZip64EndRecordSignature) {
    Zip64Damaged = true;
    return;
  }
  HadZip64 = true;
  // Disk numbers are clamped to 16 bits, so a large value stays nonzero.
  ThisDisk = static_cast<std::uint16_t>(std::min<std::uint32_t>(get32(&record[16]), 0xFFFF));
  CentralStartDisk = static_cast<std::uint16_t>(std::min<std::uint32_t>(get32(&record[20]), 0xFFFF));
  EntriesThisDisk = get64(&record[24]);
  TotalEntries = get64(&record[32]);
  CentralDirSize = get64(&record[40]);
  CentralDirOffset = get64(&record[48]);
}

bool TEndCentral::FindEndRecord(BufferedStream& stream) {
  const std::uint64_t size = stream.size();
  if (size < kEndRecordFixedSize) {
    // A file shorter than an end record is an empty archive only when it is empty; any other is
    // refused.
    if (size == 0) Clear();
    return size == 0;
  }
  // The end record lies at most a full comment plus its fixed size from the end, so only that tail
  // is read.
  const auto tailLength = static_cast<std::size_t>(std::min<std::uint64_t>(size, kMaxZipCommentLength + kEndRecordFixedSize));
  std::vector<std::uint8_t> tail(tailLength);
  stream.seek(static_cast<std::int64_t>(size - tailLength));
  if (!stream.readExact(tail)) return false;
  // Counting down from the last place a whole fixed record fits, the signature nearest the end
  // wins.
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
    // The comment is first assumed to run to the end of the file.
    ZipCommentOffset = static_cast<std::int64_t>(size) - ZipCommentLength;
    // A comment length that runs past the end of the file announces more
    // than is there: the comment is what follows the record. Read from the
    // end of the file instead, it would take in the record itself, and the
    // copy of an end record inside the comment would end the next reading.
    const std::uint64_t afterRecord = size - tailLength + i + kEndRecordFixedSize;
    // Example: size 100 with a record ending at 92 and a length of 20 gives 112 > 100, so the
    // comment becomes the 8 bytes at 92.
    if (afterRecord + ZipCommentLength > size) {
      ZipCommentLength = static_cast<std::uint16_t>(size - afterRecord);
      ZipCommentOffset = static_cast<std::int64_t>(afterRecord);
    }
    HadZip64 = Zip64Damaged = false;
    // The zip64 locator, when there is one, lies right before the end record.
    readZip64EndRecord(stream, size - tailLength + i);
    return true;
  }
  return false;
}

}  // namespace tx::zip
