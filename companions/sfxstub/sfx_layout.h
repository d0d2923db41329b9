#pragma once
// What a self-extracting file holds: the program itself, then the
// configuration block, then a zip archive whose offsets count from the first
// byte of the whole file. The archive is found from its end record; the block
// ends right before the archive's first local header and names its own length
// in its last two bytes.
#include <cstdint>
#include <string>
#include <vector>

#include "byte_source.h"
#include "formats/sfx_block.h"

namespace tx::sfxstub {

enum class OverwriteMode { Prompt, Always, Never };

// The configuration block: "MPU", a flags byte, five lengths, five strings,
// and the block's own 16-bit length at its end.
struct SfxConfig {
  static constexpr std::uint8_t kUserCanDisableCmdLine = formats::sfx::kUserCanDisableCmdLine;
  static constexpr std::uint8_t kUserCanChooseFiles = formats::sfx::kUserCanChooseFiles;
  static constexpr std::uint8_t kOverwriteFixed = formats::sfx::kUserCannotChangeOverwrite;  // the user may not change the mode
  static constexpr std::uint8_t kOverwriteAlways = formats::sfx::kOverwriteAlways;
  static constexpr std::uint8_t kOverwriteNever = formats::sfx::kOverwriteNever;
  static constexpr std::uint8_t kAutoExtract = formats::sfx::kAutoExtract;

  std::uint8_t flags = 0;
  std::string caption;
  std::string defaultPath;
  std::string cmdLine;
  std::string infoText;
  std::string infoTitle;
  std::size_t blockLength = 0;  // the whole block, its length bytes included

  bool autoExtract() const { return (flags & kAutoExtract) != 0; }
  OverwriteMode overwriteMode() const;
};

// One member as its central directory record describes it.
struct ZipMember {
  std::string name;  // as stored, forward slashes
  std::uint16_t flags = 0;
  std::uint16_t method = 0;
  std::uint32_t crc32 = 0;
  std::uint32_t compressedSize = 0;
  std::uint32_t uncompressedSize = 0;
  std::uint32_t localHeaderOffset = 0;

  bool isDirectory() const { return !name.empty() && (name.back() == '/' || name.back() == '\\'); }
};

struct EndRecord {
  std::uint64_t position = 0;
  std::uint16_t entries = 0;
  std::uint32_t centralDirSize = 0;
  std::uint32_t centralDirOffset = 0;
};

struct SfxLayout {
  SfxConfig config;
  std::vector<ZipMember> members;  // central directory order
  std::uint64_t archiveStart = 0;  // first local header = end of the block
  std::uint64_t blockStart = 0;    // = the size of the program in front of the block
  std::uint32_t centralDirOffset = 0;
};

// The end record nearest the end of the source (a comment may follow it).
EndRecord findEndRecord(const ByteSource& source);
// Every central directory record; refuses encrypted members and methods
// other than stored and deflated before anything is extracted.
std::vector<ZipMember> readCentralDirectory(const ByteSource& source, const EndRecord& end);
// The configuration block that ends at `archiveStart`.
SfxConfig readConfigBlock(const ByteSource& source, std::uint64_t archiveStart);
// All of the above; throws SfxError saying what is damaged.
SfxLayout readSfxLayout(const ByteSource& source);

}  // namespace tx::sfxstub
