/*
 * Unpacks a zip archive held inside a self-extracting file. Names are all checked with
 * safeRelativePath before anything is written; then each member gets its folders, an overwrite
 * decision, its data start from the local header, and a copy or raw inflate into a scratch file
 * beside the target, which is put in place only after the byte count and CRC-32 match. The central
 * directory's offset serves as the end of member data.
 */
#include "extract.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cctype>

#include "sfx_error.h"
#include "stub_files.h"

namespace tx::sfxstub {

namespace {

constexpr std::uint32_t kLocalSignature = 0x04034B50;
constexpr std::size_t kLocalHeaderSize = 30;
// Read and inflate buffers are at most this size, so memory stays bounded whatever the member's
// size.
constexpr std::size_t kChunk = 64 * 1024;

std::string quoted(const std::string& name) { return "\"" + name + "\""; }

#ifdef _WIN32
constexpr bool kWindowsNames = true;
#else
constexpr bool kWindowsNames = false;
#endif

std::vector<std::string> splitParts(const std::string& name) {
  std::vector<std::string> parts;
  std::string part;
  // The appended "/" flushes the last part. Empty and "." parts are dropped, so "./a//b\c/" gives
  // a, b, c.
  for (const char c : name + "/") {
    if (c != '/' && c != '\\') {
      part += c;
      continue;
    }
    if (!part.empty() && part != ".") parts.push_back(part);
    part.clear();
  }
  return parts;
}

// Creates the folders between `root` and the member's file; a part that
// exists must be a real folder, never a link that could lead elsewhere.
void makeMemberFolders(const std::string& root, const std::vector<std::string>& parts) {
  std::string path = root;
  for (const auto& part : parts) {
    // The path grows one part at a time, so each level is made before the one below it.
    path = joinPath(path, part);
    makeFolder(path);
  }
}

// Where the member's data starts, after its local header.
std::uint64_t dataStart(const ByteSource& source, const ZipMember& member, std::uint32_t archiveEnd) {
  const auto header = readBytes(source, member.localHeaderOffset, kLocalHeaderSize,
                                ("the local header of " + quoted(member.name)).c_str());
  if (le32(header, 0) != kLocalSignature)
    throw damagedFile("the local header of " + quoted(member.name) + " is damaged (bad signature)");
  // The local header's own name and extra lengths (at 26 and 28) are used, as they may differ from
  // the central directory's. Example: header at 100, name 8, extra 4 gives data at 100 + 30 + 8 +
  // 4 = 142.
  const std::uint64_t start =
      std::uint64_t{member.localHeaderOffset} + kLocalHeaderSize + le16(header, 26) + le16(header, 28);
  // Start is checked first so that archiveEnd - start cannot wrap.
  if (start > archiveEnd || member.compressedSize > archiveEnd - start)
    throw damagedFile("the data of " + quoted(member.name) + " runs past the end of the archive");
  return start;
}

class DataReader {
 public:
  DataReader(const ByteSource& source, std::uint64_t start, std::uint32_t length, const std::string& name)
      : source_(source), position_(start), left_(length), name_(name), buffer_(std::min<std::size_t>(length, kChunk)) {}

  bool done() const { return left_ == 0; }
  // The next piece of the member's stored bytes.
  std::span<std::uint8_t> next() {
    // The returned span points into buffer_ and stays valid only until the next call.
    const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(left_, buffer_.size()));
    std::span<std::uint8_t> piece(buffer_.data(), count);
    if (!source_.readAt(position_, piece)) throw damagedFile("the data of " + quoted(name_) + " is cut off");
    position_ += count;
    left_ -= count;
    return piece;
  }

 private:
  const ByteSource& source_;
  std::uint64_t position_;
  std::uint64_t left_;
  // A reference: the name passed in must outlive the reader, as member.name does in unpackData.
  const std::string& name_;
  std::vector<std::uint8_t> buffer_;
};

// Copies or inflates the member's data into `out`; returns the CRC-32 of
// what was written. Never writes more than the stated size.
std::uint32_t unpackData(const ByteSource& source, const ZipMember& member, std::uint64_t start, ScratchFile& out) {
  DataReader reader(source, start, member.compressedSize, member.name);
  uLong crc = crc32(0, nullptr, 0);
  // An empty member writes nothing and returns the CRC-32 of no bytes.
  if (member.uncompressedSize == 0 && member.compressedSize == 0) return static_cast<std::uint32_t>(crc);

  if (member.method == 0) {
    if (member.compressedSize != member.uncompressedSize)
      throw damagedFile("member " + quoted(member.name) + " is damaged (stored with two different sizes)");
    while (!reader.done()) {
      const auto piece = reader.next();
      crc = crc32(crc, piece.data(), static_cast<uInt>(piece.size()));
      out.write(piece);
    }
    return static_cast<std::uint32_t>(crc);
  }

  z_stream stream{};
  // Negative window bits select raw deflate, which is how zip members are stored, with no zlib
  // header or trailer.
  if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) throw SfxError("cannot start the inflater");
  // Ends the inflater on every path out, including each throw below.
  struct InflateEnd {
    z_stream& s;
    ~InflateEnd() { inflateEnd(&s); }
  } cleanup{stream};

  std::vector<std::uint8_t> output(kChunk);
  std::uint64_t produced = 0;
  int status = Z_OK;
  while (status != Z_STREAM_END) {
    // New input is read only after inflate has used all of the last piece, because next() reuses
    // the buffer that next_in points into.
    if (stream.avail_in == 0) {
      if (reader.done()) throw damagedFile("the compressed data of " + quoted(member.name) + " ends early");
      const auto piece = reader.next();
      stream.next_in = piece.data();
      stream.avail_in = static_cast<uInt>(piece.size());
    }
    stream.next_out = output.data();
    stream.avail_out = static_cast<uInt>(output.size());
    status = inflate(&stream, Z_NO_FLUSH);
    // Z_BUF_ERROR only means this call could make no progress; the loop goes on and feeds more
    // input.
    if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR)
      throw damagedFile("the compressed data of " + quoted(member.name) + " is damaged");
    const std::size_t got = output.size() - stream.avail_out;
    produced += got;
    // Checked before the write, so a member that unpacks to more than its stated size never writes
    // past that size.
    if (produced > member.uncompressedSize)
      throw damagedFile("member " + quoted(member.name) + " is damaged (it unpacks to more than its stated size)");
    crc = crc32(crc, output.data(), static_cast<uInt>(got));
    out.write({output.data(), got});
  }
  if (produced != member.uncompressedSize)
    throw damagedFile("member " + quoted(member.name) + " is damaged (it unpacks to less than its stated size)");
  return static_cast<std::uint32_t>(crc);
}

enum class Existing { None, File };

Existing lookUp(const std::string& target) {
  switch (entryKind(target)) {
    case EntryKind::Missing: return Existing::None;
    case EntryKind::Folder: throw SfxError("cannot write " + target + ": a folder of that name is in the way");
    // Any existing entry other than a folder is treated as a file that may be replaced.
    default: return Existing::File;
  }
}

bool mayReplace(const std::string& target, OverwriteMode mode, Prompter& prompter) {
  switch (mode) {
    case OverwriteMode::Always: return true;
    case OverwriteMode::Never: return false;
    case OverwriteMode::Prompt: return prompter.confirm("Replace the existing file " + target + "? [y/N] ");
  }
  // Reached only for a mode value outside the enum; keeping the file loses nothing.
  return false;
}

// Names that Windows takes for devices, whatever extension follows them.
bool isDeviceName(const std::string& part) {
  static constexpr std::array<const char*, 22> kDevices{
      "CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7",
      "COM8", "COM9", "LPT1", "LPT2", "LPT3", "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9"};
  // Only the text before the first dot counts, with trailing blanks removed and letters
  // upper-cased, so "nul .txt" and "com1.log" both match.
  std::string stem = part.substr(0, part.find('.'));
  while (!stem.empty() && stem.back() == ' ') stem.pop_back();
  for (char& c : stem) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return std::find(kDevices.begin(), kDevices.end(), stem) != kDevices.end();
}

}  // namespace

std::string safeRelativePath(const std::string& memberName) {
  // Builds the error for the caller to throw, so each check below reads as one throw.
  const auto refuse = [&](const std::string& why) { return SfxError("refused member " + quoted(memberName) + ": " + why); };
  if (memberName.find('\0') != std::string::npos) throw refuse("its name holds a zero byte");
  if (!memberName.empty() && (memberName.front() == '/' || memberName.front() == '\\'))
    throw refuse("its name is an absolute path");
  // "C:x" and "C:\x" name a drive; "a:b" is a stream of "a" on Windows.
  if (memberName.find(':') != std::string::npos) throw refuse("its name holds a drive or stream colon");
  const auto parts = splitParts(memberName);
  if (parts.empty()) throw refuse("it has no name");
  std::string path;
  for (const auto& part : parts) {
    if (part == "..") throw refuse("its name leads out of the folder");
    // Windows drops trailing dots and blanks, which would make ".. " lead out too.
    if (kWindowsNames && (part.back() == '.' || part.back() == ' ')) throw refuse("a part of its name ends in a dot or blank");
    if (kWindowsNames && isDeviceName(part)) throw refuse("its name is a device");
    // Example: "./a\b/" gives "a/b".
    path += (path.empty() ? "" : "/") + part;
  }
  return path;
}

ExtractResult extractAll(const ByteSource& source, const SfxLayout& layout, const std::string& folder,
                         OverwriteMode mode, Prompter& prompter) {
  std::vector<std::string> paths;
  paths.reserve(layout.members.size());
  // Every name is checked before any member is written, so a refused name later in the archive
  // leaves nothing behind from earlier ones.
  for (const auto& member : layout.members) paths.push_back(safeRelativePath(member.name));

  ExtractResult result;
  for (std::size_t i = 0; i < layout.members.size(); ++i) {
    const ZipMember& member = layout.members[i];
    auto parts = splitParts(paths[i]);
    if (member.isDirectory()) {
      makeMemberFolders(folder, parts);
      continue;
    }
    // Drops the file's own name so that only its folders are made; paths[i] was never empty, so
    // parts is not empty here.
    parts.pop_back();
    makeMemberFolders(folder, parts);
    const std::string target = joinPath(folder, paths[i]);
    // The prompt comes before any data is read, so a kept file costs no unpacking.
    if (lookUp(target) == Existing::File && !mayReplace(target, mode, prompter)) {
      result.kept.push_back(paths[i]);
      continue;
    }
    const std::uint64_t start = dataStart(source, member, layout.centralDirOffset);
    // The scratch file is made in the target's own folder, the text before the last separator.
    ScratchFile scratch(target.substr(0, target.rfind(kSeparator)));
    // On a CRC mismatch the throw comes before putInPlace, so the target is not replaced.
    if (unpackData(source, member, start, scratch) != member.crc32)
      throw damagedFile("member " + quoted(member.name) + " is damaged (CRC mismatch)");
    scratch.putInPlace(target);
    result.written.push_back(paths[i]);
  }
  return result;
}

}  // namespace tx::sfxstub
