/*
 * Finds a zip archive at the end of a self-extracting file and the configuration block in front of
 * it. readSfxLayout first searches the tail for the end record, then reads and checks the central
 * directory it points to, takes the lowest local header offset as the archive's start, and reads
 * the block that ends right there through the length in its last two bytes. Every offset and
 * length read from the file is checked against the file or against the archive's bounds before
 * use.
 */
#include "sfx_layout.h"

#include <algorithm>
#include <array>

#include "formats/sfx_block.h"
#include "sfx_error.h"

namespace tx::sfxstub {

namespace {

constexpr std::uint32_t kEndRecordSignature = 0x06054B50;
constexpr std::uint32_t kCentralSignature = 0x02014B50;
constexpr std::size_t kEndRecordSize = 22;
constexpr std::size_t kCentralHeaderSize = 46;
constexpr std::size_t kLongestComment = 65535;
constexpr std::size_t kBlockHeaderSize = formats::sfx::kHeaderSize;
constexpr std::size_t kBlockMinimumSize = formats::sfx::kMinBlockSize;  // header + trailing length

std::string quoted(const std::string& name) { return "\"" + name + "\""; }

}  // namespace

OverwriteMode SfxConfig::overwriteMode() const {
  // Both bits set cannot come from a block writer; keeping existing files is
  // the choice that loses nothing.
  if (flags & kOverwriteNever) return OverwriteMode::Never;
  if (flags & kOverwriteAlways) return OverwriteMode::Always;
  return OverwriteMode::Prompt;
}

EndRecord findEndRecord(const ByteSource& source) {
  const std::uint64_t size = source.size();
  if (size < kEndRecordSize) throw damagedFile("no archive found: the file is too short");
  // A zip comment holds at most 65535 bytes, so the end record lies within the last 65535 + 22
  // bytes.
  const std::uint64_t tailLength = std::min<std::uint64_t>(size, kLongestComment + kEndRecordSize);
  const std::uint64_t tailStart = size - tailLength;
  const auto tail = readBytes(source, tailStart, tailLength, "the end of the file");

  // Nearest the end first; a candidate whose comment would run past the end
  // of the file is a chance match inside the data and is passed over.
  for (std::size_t at = tail.size() - kEndRecordSize + 1; at-- > 0;) {
    if (le32(tail, at) != kEndRecordSignature) continue;
    const std::uint16_t commentLength = le16(tail, at + 20);
    if (at + kEndRecordSize + commentLength > tail.size()) continue;
    const std::uint16_t thisDisk = le16(tail, at + 4);
    const std::uint16_t centralDisk = le16(tail, at + 6);
    const std::uint16_t entriesThisDisk = le16(tail, at + 8);
    EndRecord end;
    end.position = tailStart + at;
    // Fields of the end record: disk numbers at 4 and 6, entry counts at 8 and 10, directory size
    // at 12 and offset at 16, comment length at 20.
    end.entries = le16(tail, at + 10);
    end.centralDirSize = le32(tail, at + 12);
    end.centralDirOffset = le32(tail, at + 16);
    // Any disk number other than 0, or entry counts that differ, means a split archive.
    if (thisDisk != 0 || centralDisk != 0 || entriesThisDisk != end.entries)
      throw SfxError("the archive spans several disks, which is not supported");
    return end;
  }
  throw damagedFile("no archive found: the zip end record is missing");
}

std::vector<ZipMember> readCentralDirectory(const ByteSource& source, const EndRecord& end) {
  // The directory must end at or before the end record; the offset is checked first so the
  // subtraction cannot wrap.
  if (end.centralDirOffset > end.position || end.centralDirSize > end.position - end.centralDirOffset)
    throw damagedFile("the central directory lies outside the archive");
  // Each entry takes at least 46 bytes, so an entry count too large for the directory is refused
  // before anything is read or reserved.
  if (static_cast<std::uint64_t>(end.entries) * kCentralHeaderSize > end.centralDirSize)
    throw damagedFile("the central directory is too short for its " + std::to_string(end.entries) +
                   " entries");
  const auto directory = readBytes(source, end.centralDirOffset, end.centralDirSize, "the central directory");
  const std::span<const std::uint8_t> bytes(directory);

  std::vector<ZipMember> members;
  members.reserve(end.entries);
  std::size_t at = 0;
  for (std::size_t index = 0; index < end.entries; ++index) {
    const std::string where = "central directory entry " + std::to_string(index + 1);
    // at never passes bytes.size(), since each record's full length is checked before at moves
    // past it, so this subtraction cannot wrap.
    if (bytes.size() - at < kCentralHeaderSize) throw damagedFile(where + " is cut off");
    if (le32(bytes, at) != kCentralSignature) throw damagedFile(where + " is damaged (bad signature)");
    const std::size_t nameLength = le16(bytes, at + 28);
    const std::size_t extraLength = le16(bytes, at + 30);
    const std::size_t commentLength = le16(bytes, at + 32);
    // A record is the 46-byte fixed part followed by its name, extra field and comment; only the
    // name is kept.
    const std::size_t recordLength = kCentralHeaderSize + nameLength + extraLength + commentLength;
    if (bytes.size() - at < recordLength) throw damagedFile(where + " is cut off");

    ZipMember member;
    member.flags = le16(bytes, at + 8);
    member.method = le16(bytes, at + 10);
    member.crc32 = le32(bytes, at + 16);
    member.compressedSize = le32(bytes, at + 20);
    member.uncompressedSize = le32(bytes, at + 24);
    member.localHeaderOffset = le32(bytes, at + 42);
    const auto name = bytes.subspan(at + kCentralHeaderSize, nameLength);
    member.name.assign(name.begin(), name.end());

    // Bit 0 of the general-purpose flags marks an encrypted member.
    if (member.flags & 0x0001) throw SfxError("member " + quoted(member.name) + " is encrypted, which is not supported");
    // Only method 0 (stored) and 8 (deflate) can be unpacked.
    if (member.method != 0 && member.method != 8)
      throw SfxError("member " + quoted(member.name) + " uses compression method " +
                     std::to_string(member.method) + ", which is not supported");
    // Member data has to lie before the central directory, which extraction uses as the end of the
    // archive.
    if (member.localHeaderOffset >= end.centralDirOffset)
      throw damagedFile("member " + quoted(member.name) + " starts outside the archive");
    members.push_back(std::move(member));
    at += recordLength;
  }
  return members;
}

SfxConfig readConfigBlock(const ByteSource& source, std::uint64_t archiveStart) {
  if (archiveStart < kBlockMinimumSize) throw damagedFile("no self-extractor block in front of the archive");
  // The block's last two bytes hold its whole length, header and this field included, so it can be
  // found backwards from the archive's start.
  const auto lengthBytes = readBytes(source, archiveStart - 2, 2, "the self-extractor block");
  const std::uint64_t blockLength = le16(lengthBytes, 0);
  // A length no larger than archiveStart keeps archiveStart - blockLength from wrapping.
  if (blockLength < kBlockMinimumSize || blockLength > archiveStart)
    throw damagedFile("the self-extractor block is missing or damaged (length " + std::to_string(blockLength) + ")");
  const auto block = readBytes(source, archiveStart - blockLength, blockLength, "the self-extractor block");
  const std::span<const std::uint8_t> bytes(block);
  if (!std::equal(formats::sfx::kSignature.begin(), formats::sfx::kSignature.end(), bytes.begin()))
    throw damagedFile("the self-extractor block is missing (no \"MPU\" signature)");

  // Header bytes 4, 5, 6 and 9 hold the lengths of the caption, default path, command and info
  // title, and a 16-bit value at 7 the info text's length.
  const std::array<std::size_t, 5> lengths{bytes[4], bytes[5], bytes[6], le16(bytes, 7), bytes[9]};
  std::size_t total = kBlockMinimumSize;
  for (const std::size_t length : lengths) total += length;
  // The minimum size plus the five text lengths must equal the stored length, so each text below
  // is taken inside the block.
  if (total != blockLength) throw damagedFile("the self-extractor block is damaged (its lengths do not add up)");

  SfxConfig config;
  config.flags = bytes[3];
  config.blockLength = static_cast<std::size_t>(blockLength);
  std::size_t at = kBlockHeaderSize;
  // Takes the next length bytes into a field and moves past them; the texts lie one after another
  // in the order read below.
  const auto take = [&](std::string& field, std::size_t length) {
    field.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                 bytes.begin() + static_cast<std::ptrdiff_t>(at + length));
    at += length;
  };
  take(config.caption, lengths[0]);
  take(config.defaultPath, lengths[1]);
  take(config.cmdLine, lengths[2]);
  take(config.infoText, lengths[3]);
  take(config.infoTitle, lengths[4]);
  return config;
}

SfxLayout readSfxLayout(const ByteSource& source) {
  const EndRecord end = findEndRecord(source);
  SfxLayout layout;
  layout.members = readCentralDirectory(source, end);
  layout.centralDirOffset = end.centralDirOffset;
  // The archive starts at its lowest local header; an archive without
  // members starts with its central directory.
  layout.archiveStart = end.centralDirOffset;
  // The lowest local header offset marks the first byte of the archive.
  for (const auto& member : layout.members)
    layout.archiveStart = std::min<std::uint64_t>(layout.archiveStart, member.localHeaderOffset);
  layout.config = readConfigBlock(source, layout.archiveStart);
  // Cannot wrap: readConfigBlock accepted a block length only if it was no larger than
  // archiveStart.
  layout.blockStart = layout.archiveStart - layout.config.blockLength;
  return layout;
}

}  // namespace tx::sfxstub
