/*
 * Tests that BuildConfigBlock turns a TSFXConfig into one byte block: a 10-byte header (MPU, a
 * flag byte, string lengths), then the strings, then the block's total size in two bytes, low byte
 * first. A string or block that outgrows its length field raises ERangeError and leaves the
 * previous block in place.
 */
#include "package/sfx_config.h"

#include <gtest/gtest.h>

namespace tx::package {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Each int is cut to its low byte, so character literals and plain numbers can share one list.
Bytes bytesOf(std::initializer_list<int> values) {
  Bytes out;
  for (int v : values) out.push_back(static_cast<std::uint8_t>(v));
  return out;
}

TEST(SfxConfig, ThePuzzleBlock) {
  TSFXConfig config;
  config.AutoExtract = true;
  config.Caption = "";
  config.CmdLine = "puzzle.exe";
  config.BuildConfigBlock();
  // Only the command line is set, so byte 6 holds its length 10 and the other length bytes stay
  // zero; 0x4C is the default flags 0x0C plus 0x40 from AutoExtract.
  Bytes expected = bytesOf({0x4D, 0x50, 0x55, 0x4C, 0x00, 0x00, 0x0A, 0x00, 0x00, 0x00});
  for (char c : std::string("puzzle.exe")) expected.push_back(static_cast<std::uint8_t>(c));
  // Total size 22 = 10 header bytes + 10 string bytes + these 2 size bytes.
  expected.push_back(0x16);
  expected.push_back(0x00);
  EXPECT_EQ(config.ConfigBlock(), expected);
  EXPECT_EQ(config.ConfigBlockSize(), 22);
  EXPECT_EQ(config.Header(), Bytes(expected.begin(), expected.begin() + 10));
  // Building again gives the same bytes.
  config.BuildConfigBlock();
  EXPECT_EQ(config.ConfigBlock(), expected);
}

TEST(SfxConfig, DefaultsAndTheEmptyBlock) {
  TSFXConfig config;
  EXPECT_EQ(config.Caption, "ZADEva Self Extracting Archive");
  EXPECT_EQ(config.OverwriteMode, TsfxOverwriteMode::omAlways);
  EXPECT_EQ(config.ConfigBlockSize(), 0);
  config.Caption = "";
  config.OverwriteMode = TsfxOverwriteMode::omPrompt;
  config.BuildConfigBlock();
  // With every string empty the block is only header and size: 12 bytes, 0x0C.
  EXPECT_EQ(config.ConfigBlock(), bytesOf({'M', 'P', 'U', 0x04, 0, 0, 0, 0, 0, 0, 0x0C, 0x00}));
}

TEST(SfxConfig, FlagBits) {
  struct Case {
    std::function<void(TSFXConfig&)> set;
    std::uint8_t flags;
  };
  const Case cases[] = {
      {[](TSFXConfig& c) { c.OverwriteMode = TsfxOverwriteMode::omPrompt; }, 0x04},
      {[](TSFXConfig& c) { c.OverwriteMode = TsfxOverwriteMode::omPrompt; c.UserCanChangeOverwrite = true; }, 0x00},
      {[](TSFXConfig& c) { c.OverwriteMode = TsfxOverwriteMode::omNever; c.AutoExtract = true; }, 0x54},
      {[](TSFXConfig& c) { c.UserCanDisableCmdLine = true; c.UserCanChooseFiles = true; }, 0x0F},
      {[](TSFXConfig&) {}, 0x0C},
  };
  for (const auto& c : cases) {
    TSFXConfig config;
    c.set(config);
    config.BuildConfigBlock();
    EXPECT_EQ(config.ConfigBlock()[3], c.flags);
  }
}

TEST(SfxConfig, LengthsAndRangeErrors) {
  TSFXConfig config;
  config.Caption = "";
  config.InfoText = std::string(300, 'i');
  config.BuildConfigBlock();
  // 300 = 0x012C, stored low byte first in bytes 7 and 8, so the info text has a two-byte length.
  EXPECT_EQ(config.ConfigBlock()[7], 0x2C);
  EXPECT_EQ(config.ConfigBlock()[8], 0x01);
  EXPECT_EQ(config.ConfigBlockSize(), 312);
  const Bytes previous = config.ConfigBlock();

  config.Caption = std::string(256, 'c');
  EXPECT_THROW(config.BuildConfigBlock(), ERangeError);
  EXPECT_EQ(config.ConfigBlock(), previous);  // the previous block stays
  config.Caption = std::string(255, 'c');
  config.DefaultPath = std::string(255, 'd');
  config.CmdLine = std::string(255, 'e');
  config.InfoTitle = std::string(255, 'f');
  // 12 fixed bytes and four 255-byte strings leave exactly this much text for a 65535-byte block.
  config.InfoText = std::string(65535 - 12 - 4 * 255, 't');
  EXPECT_NO_THROW(config.BuildConfigBlock());
  EXPECT_EQ(config.ConfigBlockSize(), 65535);
  config.InfoText += "t";
  EXPECT_THROW(config.BuildConfigBlock(), ERangeError);
  config.InfoText = std::string(65536, 't');
  EXPECT_THROW(config.BuildConfigBlock(), ERangeError);
}

}  // namespace
}  // namespace tx::package
