#pragma once
// The self-extractor's configuration block: "MPU", a flags byte, the
// lengths of five strings, the strings, and the block's own 16-bit length
// at its end. The stub reads it right before the archive to learn how to
// extract and what to run afterwards.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace tx::package {

enum class TsfxOverwriteMode : std::uint8_t { omPrompt = 0, omAlways = 1, omNever = 2 };

// A string or the whole block is longer than its length field holds.
class ERangeError : public std::range_error {
 public:
  using std::range_error::range_error;
};

class TSFXConfig {
 public:
  bool UserCanDisableCmdLine = false;
  bool UserCanChooseFiles = false;
  bool UserCanChangeOverwrite = false;
  bool AutoExtract = false;
  TsfxOverwriteMode OverwriteMode = TsfxOverwriteMode::omAlways;
  std::string Caption = "ZADEva Self Extracting Archive";
  std::string DefaultPath;
  std::string CmdLine;
  std::string InfoText;
  std::string InfoTitle;

  // Packs the properties into a new block; throws ERangeError and keeps the
  // previous block when a length does not fit.
  void BuildConfigBlock();

  const std::vector<std::uint8_t>& ConfigBlock() const { return block_; }
  std::uint16_t ConfigBlockSize() const { return static_cast<std::uint16_t>(block_.size()); }
  // The first ten bytes of the last block built.
  const std::vector<std::uint8_t>& Header() const { return header_; }

  std::uint8_t flags() const;

 private:
  std::vector<std::uint8_t> header_;
  std::vector<std::uint8_t> block_;
};

}  // namespace tx::package
