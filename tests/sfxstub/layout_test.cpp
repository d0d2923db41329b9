// Finding the configuration block and the archive inside a self-extracting
// file, and refusing every kind of damage with a clear message.
#include <gtest/gtest.h>

#include <functional>

#include "sfx_error.h"
#include "sfx_fixture.h"
#include "sfx_layout.h"

namespace tx::sfxstub {
namespace {

using testing::BlockFields;
using testing::bytesOf;
using testing::FixtureMember;
using testing::sfxFile;

// A thousand program bytes put the block at offset 1000; the default block is 22 bytes, so the
// archive starts at 1022, which the offsets in the tests below rely on.
const std::string kProgram(1000, '\x7f');

// The byte vector stays alive until readSfxLayout has returned, because the BufferSource only
// reads from it.
SfxLayout layoutOf(const std::string& file) {
  const auto bytes = bytesOf(file);
  return readSfxLayout(BufferSource(bytes));
}

TEST(SfxLayout, TheBlockOfEveryPuzzleHasItsExactBytes) {
  // After "MPU" and the flags 0x4C come the one-byte caption, path and command-line lengths (0, 0,
  // 10), the two-byte info length, the title length, the ten bytes of "puzzle.exe" and the block's
  // own length 22 = 20 + 2, low byte first.
  const std::string expected("MPUL\x00\x00\x0A\x00\x00\x00puzzle.exe\x16\x00", 22);
  EXPECT_EQ(testing::sfxBlock(BlockFields{}), expected);
}

TEST(SfxLayout, FindsTheBlockAndTheArchiveBehindTheProgram) {
  const auto layout = layoutOf(sfxFile(kProgram, BlockFields{}, {{"puzzle.exe", "#!/bin/sh\n"}, {"b.txt", "bee"}}));
  EXPECT_EQ(layout.blockStart, 1000u);
  // 1022 = 1000 + 22: the archive and its first local header begin right after the block.
  EXPECT_EQ(layout.archiveStart, 1022u);
  ASSERT_EQ(layout.members.size(), 2u);
  EXPECT_EQ(layout.members[0].name, "puzzle.exe");
  EXPECT_EQ(layout.members[0].localHeaderOffset, 1022u);
  EXPECT_EQ(layout.members[1].name, "b.txt");
  EXPECT_EQ(layout.config.flags, 0x4C);
  EXPECT_EQ(layout.config.cmdLine, "puzzle.exe");
  EXPECT_TRUE(layout.config.autoExtract());
  EXPECT_EQ(layout.config.overwriteMode(), OverwriteMode::Always);
}

TEST(SfxLayout, ReadsEveryFieldOfTheBlock) {
  struct Case {
    const char* what;
    BlockFields block;
    std::string comment;
    OverwriteMode mode;
    bool autoExtract;
  };
  const std::string longInfo(300, 'i');
  // From these cases: 0x40 turns on auto extract, 0x08 gives Always, 0x10 gives Never even with
  // 0x08 beside it, and neither gives Prompt. A 300-byte info text needs the 16-bit length, and
  // 65535 is the largest comment the end record's length can state.
  const Case cases[] = {
      {"all empty, prompt", {0x04, "", "", "", "", ""}, "", OverwriteMode::Prompt, false},
      {"never, auto", {0x54, "", "", "puzzle.exe", "", ""}, "", OverwriteMode::Never, true},
      {"both overwrite bits keep files", {0x18, "", "", "", "", ""}, "", OverwriteMode::Never, false},
      {"every string, 300-byte info", {0x08, "Cap", "/tmp/x", "puzzle.exe -a", longInfo, "Title"}, "", OverwriteMode::Always, false},
      {"longest archive comment", {0x4C, "", "", "puzzle.exe", "", ""}, std::string(65535, 'c'), OverwriteMode::Always, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto layout = layoutOf(sfxFile(kProgram, c.block, {{"puzzle.exe", "data"}}, c.comment));
    const SfxConfig& config = layout.config;
    EXPECT_EQ(config.flags, c.block.flags);
    EXPECT_EQ(config.caption, c.block.caption);
    EXPECT_EQ(config.defaultPath, c.block.defaultPath);
    EXPECT_EQ(config.cmdLine, c.block.cmdLine);
    EXPECT_EQ(config.infoText, c.block.infoText);
    EXPECT_EQ(config.infoTitle, c.block.infoTitle);
    EXPECT_EQ(config.overwriteMode(), c.mode);
    EXPECT_EQ(config.autoExtract(), c.autoExtract);
    // The block is found at the same offset whatever the comment's length, so the end record is
    // found even behind a 65535-byte comment.
    EXPECT_EQ(layout.blockStart, kProgram.size());
  }
}

TEST(SfxLayout, AnEndRecordLookalikeInsideTheCommentIsPassedOver) {
  // The comment holds the end record signature with a comment length that
  // would run past the end of the file.
  const std::string comment = std::string("PK\x05\x06", 4) + std::string(16, '\0') + "\xff\xff" + "tail";
  // The real end record lies before the comment. The lookalike's stated comment length 0xFFFF runs
  // past the file's end, so the reader has to pass it by and keep searching.
  const auto layout = layoutOf(sfxFile(kProgram, BlockFields{}, {{"puzzle.exe", "data"}}, comment));
  ASSERT_EQ(layout.members.size(), 1u);
  EXPECT_EQ(layout.members[0].name, "puzzle.exe");
}

// Little-endian: the low byte goes first. patch32 writes two 16-bit halves, the low half first, so
// 0xFFFFFF00 becomes 00 FF FF FF.
void patch16(std::string& file, std::size_t at, unsigned value) {
  file[at] = static_cast<char>(value & 0xFF);
  file[at + 1] = static_cast<char>(value >> 8);
}
void patch32(std::string& file, std::size_t at, std::uint32_t value) {
  patch16(file, at, value & 0xFFFF);
  patch16(file, at + 2, value >> 16);
}

TEST(SfxLayout, DamageIsRefusedWithAMessageThatSaysWhat) {
  // One member "puzzle.exe": block at 1000, local header at 1022, central
  // record after the data, end record in the last 22 bytes.
  const std::string good = sfxFile(kProgram, BlockFields{}, {{"puzzle.exe", std::string(500, 'z')}});
  // With no comment, the end record fills the last 22 bytes, so its fields sit at fixed distances
  // from `end`: the disk number at +4, the entry counts at +8 and +10, the directory size at +12
  // and the directory offset at +16.
  const std::size_t end = good.size() - 22;
  // The file has only one member, so the last central signature marks its single record. The cases
  // patch its flags at +8, its method at +10, its name length at +28 and its local header offset
  // at +42.
  const std::size_t central = good.rfind(std::string("PK\x01\x02", 4));
  struct Case {
    const char* what;
    std::function<void(std::string&)> spoil;
    const char* message;
  };
  const Case cases[] = {
      {"shorter than an end record", [](std::string& f) { f.resize(21); }, "too short"},
      {"no archive at all", [](std::string& f) { f.resize(1022); }, "end record is missing"},
      {"last byte lost", [](std::string& f) { f.pop_back(); }, "end record is missing"},
      {"spanned", [&](std::string& f) { patch16(f, end + 4, 1); }, "several disks"},
      {"directory past the end", [&](std::string& f) { patch32(f, end + 16, 0xFFFFFF00); }, "central directory lies outside"},
      {"directory size past the end", [&](std::string& f) { patch32(f, end + 12, 0x7FFFFFFF); }, "central directory lies outside"},
      {"too many entries", [&](std::string& f) { patch16(f, end + 8, 200); patch16(f, end + 10, 200); }, "too short for its 200 entries"},
      {"bad central signature", [&](std::string& f) { f[central + 1] = 'X'; }, "bad signature"},
      {"name longer than the directory", [&](std::string& f) { patch16(f, central + 28, 60000); }, "is cut off"},
      {"encrypted", [&](std::string& f) { patch16(f, central + 8, 1); }, "encrypted"},
      {"unknown method", [&](std::string& f) { patch16(f, central + 10, 12); }, "compression method 12"},
      {"local header inside the directory", [&](std::string& f) { patch32(f, central + 42, static_cast<std::uint32_t>(central)); }, "starts outside"},
      {"local header in front of the block", [&](std::string& f) { patch32(f, central + 42, 5); }, "no self-extractor block"},
      {"no MPU", [](std::string& f) { f[1000] = 'X'; }, "\"MPU\""},
      {"block length 0xFFFF", [](std::string& f) { patch16(f, 1020, 0xFFFF); }, "block is missing or damaged (length 65535)"},
      {"block length below 12", [](std::string& f) { patch16(f, 1020, 3); }, "block is missing or damaged (length 3)"},
      {"block lengths do not add up", [](std::string& f) { f[1006] = 9; }, "do not add up"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Every case spoils a fresh copy, so no damage carries over into the next case.
    std::string file = good;
    c.spoil(file);
    try {
      layoutOf(file);
      ADD_FAILURE() << "accepted";
    } catch (const SfxError& error) {
      EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
      // Each message must fit on one line.
      EXPECT_EQ(std::string(error.what()).find('\n'), std::string::npos);
    }
  }
}

TEST(SfxLayout, EveryTruncationIsRefused) {
  const std::string good = sfxFile(kProgram.substr(0, 40), BlockFields{}, {{"puzzle.exe", "abc"}, {"d/e.txt", "de"}});
  // Every proper prefix, down to the empty file, has to be refused with an SfxError and must not
  // be read past its end.
  for (std::size_t length = 0; length < good.size(); ++length) {
    SCOPED_TRACE(length);
    EXPECT_THROW(layoutOf(good.substr(0, length)), SfxError);
  }
}

TEST(ByteSource, ReadsWithinTheBufferOnlyAlsoWhenItIsEmpty) {
  const std::vector<std::uint8_t> three = {1, 2, 3};
  const struct {
    std::span<const std::uint8_t> bytes;
    std::uint64_t offset;
    std::size_t count;
    bool read;
  } cases[] = {
      {{}, 0, 0, true},  // no storage behind the buffer at all
      {{}, 0, 1, false},
      {{}, 1, 0, false},
      {three, 3, 0, true},
      {three, 1, 2, true},
      {three, 2, 2, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.bytes.size() << " bytes, " << c.count << " at " << c.offset);
    // Filled with 0xEE so that a read which claims success but copies nothing fails the byte
    // check.
    std::vector<std::uint8_t> out(c.count, 0xEE);
    EXPECT_EQ(BufferSource(c.bytes).readAt(c.offset, out), c.read);
    // Only a successful read of at least one byte is checked; its first byte must be the source
    // byte at the offset. A count of zero never indexes `three`, so the empty-buffer cases are
    // safe here.
    if (c.read && c.count) {
      EXPECT_EQ(out[0], three[c.offset]);
    }
  }
}

}  // namespace
}  // namespace tx::sfxstub
