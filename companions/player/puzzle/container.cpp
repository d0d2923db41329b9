/*
 * Opens a puzzle program file and finds its members by reading backwards from its end. It reads
 * the file's size, then the eight closing bytes (the table start followed by the trailer), then
 * the table bytes, which parseMemberTable turns into members lying back to back up to the table.
 * After construction, read and readPart fetch member bytes through readAt. readAt checks every
 * read against the size found at open and seeks before each read, so those calls need no order.
 * findMemberByFileName looks members up by name, skipping the first one.
 */
#include "puzzle/container.h"

#include <algorithm>

#ifdef _WIN32
#include <windows.h>
#endif

#include <cerrno>
#include <cstring>

#include "formats/picture_limits.h"
#include "puzzle/text.h"

namespace tx::player {

namespace {

// A table bigger than this cannot come from the maker (a few entries of at
// most 264 bytes each); refusing it keeps a damaged file from costing memory.
constexpr std::int64_t kMaxTableSize = 1 << 20;
// Members are read whole into memory; the maker packs none larger.
constexpr std::int64_t kMaxMemberSize = formats::kMaxMemberBytes;

// The four little-endian bytes are taken as signed, so an offset with its top bit set comes out
// negative and is refused by the callers' checks below zero.
std::int32_t int32At(std::span<const std::uint8_t> bytes, size_t at) {
  return static_cast<std::int32_t>(formats::readLE32(bytes, at));
}

ContainerError damaged(const std::string& detail) {
  return ContainerError(ContainerError::Kind::DamagedTable, "the member table is damaged: " + detail);
}

}  // namespace

std::vector<Member> parseMemberTable(std::span<const std::uint8_t> table, std::int64_t tableStart) {
  std::vector<Member> members;
  size_t at = 0;
  while (at < table.size()) {
    std::string entry = "entry " + std::to_string(members.size() + 1);
    size_t nameLength = table[at];
    // Written as a subtraction because the loop keeps `at` below the size, so it cannot wrap. For
    // example, 10 bytes left and a name length of 3 need 1 + 3 + 8 = 12 and are refused.
    if (table.size() - at < 1 + nameLength + 8) throw damaged(entry + " runs past the table's end");
    Member m;
    m.name.assign(reinterpret_cast<const char*>(table.data() + at + 1), nameLength);
    m.start = int32At(table, at + 1 + nameLength);
    m.end = int32At(table, at + 5 + nameLength);
    // For example, with the table at 5000 an entry of 100 to 6000 is refused: a member must end at
    // or before the table.
    if (m.start < 0 || m.end < m.start || m.end > tableStart)
      throw damaged(entry + " has the offsets " + std::to_string(m.start) + " to " + std::to_string(m.end));
    // Together with the check after the loop, this makes the members cover one unbroken run ending
    // exactly at the table start.
    if (!members.empty() && m.start != members.back().end)
      throw damaged(entry + " does not start where the member before it ends");
    members.push_back(std::move(m));
    at += 1 + nameLength + 8;
  }
  if (members.empty()) throw damaged("it has no entries");
  if (members.back().end != tableStart) throw damaged("the last member does not end where the table starts");
  return members;
}

namespace {

std::FILE* openForReading(const std::string& path) {
#ifdef _WIN32
  // The first call only measures the wide length; the second fills a buffer of that size.
  const int length = MultiByteToWideChar(CP_UTF8, 0, path.data(), static_cast<int>(path.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, path.data(), static_cast<int>(path.size()), wide.data(), length);
  return _wfopen(wide.c_str(), L"rb");
#else
  // The "e" is a glibc extension that opens the descriptor close-on-exec.
  return std::fopen(path.c_str(), "rbe");
#endif
}

// Seeks with 64-bit offsets on Windows and off_t elsewhere; true on success.
bool seekTo(std::FILE* file, std::int64_t offset, int whence) {
#ifdef _WIN32
  return _fseeki64(file, offset, whence) == 0;
#else
  return fseeko(file, static_cast<off_t>(offset), whence) == 0;
#endif
}

std::int64_t position(std::FILE* file) {
#ifdef _WIN32
  return _ftelli64(file);
#else
  return ftello(file);
#endif
}

}  // namespace

// The file is opened in the initializer list and checked first thing in the body.
Container::Container(const std::string& path) : path_(path), file_(openForReading(path)) {
  if (!file_)
    throw ContainerError(ContainerError::Kind::Unreadable,
                         "cannot open " + path + ": " + std::strerror(errno));
  // A constructor that throws never runs the destructor, so the handle is closed here before
  // rethrowing.
  try {
    readTable();
  } catch (...) {
    std::fclose(file_);
    throw;
  }
}

void Container::readTable() {
  // The size comes from seeking to the end and telling; either step failing gives -1.
  const std::int64_t size = seekTo(file_, 0, SEEK_END) ? position(file_) : -1;
  if (size < 0)
    throw ContainerError(ContainerError::Kind::Unreadable, "cannot read " + path_ + ": it has no size");
  fileSize_ = size;
  // The table-start field plus the trailer.
  const std::int64_t tailSize = kTrailerSize + 4;
  if (fileSize_ < tailSize)
    throw ContainerError(ContainerError::Kind::NoTrailer, "the file is too short to hold a puzzle");
  std::uint8_t tail[8];
  readAt(fileSize_ - tailSize, tail);
  for (size_t i = 4; i < 8; ++i)
    if (tail[i] != kTrailerByte)
      throw ContainerError(ContainerError::Kind::NoTrailer, "the file does not end with the puzzle trailer");
  std::int64_t tableStart = int32At(tail, 0);
  std::int64_t tableEnd = fileSize_ - static_cast<std::int64_t>(kTrailerSize);
  // The table must be non-empty and start inside the file.
  if (tableStart < 0 || tableStart >= tableEnd)
    throw damaged("its start " + std::to_string(tableStart) + " lies outside the file");
  // Bounds the allocation before any table bytes are read.
  if (tableEnd - tableStart > kMaxTableSize) throw damaged("it is too large");
  std::vector<std::uint8_t> table(static_cast<size_t>(tableEnd - tableStart));
  readAt(tableStart, table);
  members_ = parseMemberTable(table, tableStart);
}

Container::~Container() { std::fclose(file_); }

void Container::readAt(std::int64_t offset, std::span<std::uint8_t> into) const {
  // Compared by subtraction so that offset plus size cannot overflow. With a size of 100, reading
  // 8 bytes at 96 needs 8, but only 4 remain, so it is refused.
  if (offset < 0 || offset > fileSize_ || static_cast<std::int64_t>(into.size()) > fileSize_ - offset)
    throw ContainerError(ContainerError::Kind::Unreadable,
                         "cannot read " + path_ + " at offset " + std::to_string(offset) + ": the file is shorter");
  // A failed seek reads nothing and is reported as a short read.
  const std::size_t got = seekTo(file_, offset, SEEK_SET) ? std::fread(into.data(), 1, into.size(), file_) : 0;
  // The offset reported is that of the first byte not read, and strerror is added only when the
  // stream's error flag is set.
  if (got != into.size())
    throw ContainerError(ContainerError::Kind::Unreadable,
                         "cannot read " + path_ + " at offset " + std::to_string(offset + got) +
                             (std::ferror(file_) ? std::string(": ") + std::strerror(errno) : ": the file is shorter"));
}

std::vector<std::uint8_t> Container::read(const Member& member) const {
  // The size is bounded before allocating; the table checks already keep it at or above zero.
  if (member.size() > kMaxMemberSize)
    throw ContainerError(ContainerError::Kind::Unreadable, "the member " + member.name + " is too large");
  std::vector<std::uint8_t> bytes(static_cast<size_t>(member.size()));
  readAt(member.start, bytes);
  return bytes;
}

std::size_t Container::readPart(const Member& member, std::int64_t offset, std::span<std::uint8_t> into) const {
  // An offset outside the member reads nothing rather than throwing.
  if (offset < 0 || offset >= member.size()) return 0;
  // Clips the span to what is left. For example, member size 100, offset 90 and a 32-byte span
  // read and return 10.
  into = into.first(static_cast<size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(into.size()), member.size() - offset)));
  readAt(member.start + offset, into);
  return into.size();
}

const Member* findMemberByFileName(const std::vector<Member>& members, std::string_view wanted) {
  if (wanted.empty()) return nullptr;
  // The first pass compares whole names, with `wanted` cut to 255 bytes (the most a length byte
  // allows). Index 0 is skipped.
  for (size_t i = 1; i < members.size(); ++i)
    if (equalsIgnoringCaseAZ(members[i].name, wanted.substr(0, 255))) return &members[i];
  std::string_view wantedName = fileNamePart(wanted);
  if (wantedName.empty()) return nullptr;
  // Only if no whole name matched, a second pass compares the file-name parts alone.
  for (size_t i = 1; i < members.size(); ++i)
    if (equalsIgnoringCaseAZ(fileNamePart(members[i].name), wantedName)) return &members[i];
  return nullptr;
}

}  // namespace tx::player
