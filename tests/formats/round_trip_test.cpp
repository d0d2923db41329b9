// What the maker writes, read back by the companions' own readers: the
// container by the player, the configuration block by the stub, and the
// pictures the maker accepts by the player's decoders.
#include <gtest/gtest.h>

#include <filesystem>

#include "byte_source.h"
#include "puzzle/container.h"
#include "image/image.h"
#include "make/make_puzzle.h"
#include "package/container_builder.h"
#include "package/sfx_config.h"
#include "picture/picture.h"
#include "pictures/picture_fixtures.h"
#include "sfx_layout.h"
#include "support/platform_fixture.h"

namespace tx {
namespace {

using testing::TempDir;
using testing::readFile;
using testing::writeFile;
namespace pictures = testing::pictures;

TEST(RoundTrip, TheContainerTheMakerBuildsIsTheOneThePlayerReads) {
  testing::PlatformFixture f;
  const auto& root = f.root;
  const std::string program = f.programFolder;

  // The first member is later expected to start at 777, the length of this runtime, so the runtime
  // comes ahead of the members in the built file without being a member itself.
  writeFile(program + "runtime.dll", std::string(777, 'R'));
  // Each companion holds its own name, so a member read back from the wrong file shows up in the
  // comparison of contents.
  for (const char* companion : {"puzzle.class", "tx.exe", "rozuri32.bin"}) writeFile(program + companion, companion);
  const std::string page = root.file("Cat.html");
  const std::string picture = root.file("Cat.bmp");
  // Members in a deep folder are named by file name alone, and the player
  // finds each by its file name whatever folder the page names.
  const std::string longFolder = root.folder() + std::string(200, 'f') + "/";
  // A 200-character folder and a 100-character file name make the sound's full path long. Its
  // member must still carry the bare file name.
  std::filesystem::create_directories(longFolder);
  const std::string sound = longFolder + std::string(100, 's') + ".wav";
  writeFile(page, "<html>page</html>");
  writeFile(picture, std::string(5000, 'P'));
  writeFile(sound, "RIFF");
  const package::ContainerInputs inputs{root.file("puzzle.exe"), picture, "", "http://x.org/", sound, program};
  // On failure, shows the text of the first message box the build raised, or nothing if there was
  // none.
  ASSERT_TRUE(package::buildcontainer(f.platform, inputs, {page, readFile(page)})) << (f.ui.boxes().empty() ? "" : f.ui.boxes()[0].text);

  const player::Container container(inputs.tempexefile);
  // The expected members in container order: the page, the picture, the sound, then the three
  // companions.
  const std::vector<std::string> paths{page, picture, sound, program + "puzzle.class", program + "tx.exe",
                                       program + "rozuri32.bin"};
  ASSERT_EQ(container.members().size(), paths.size());
  for (std::size_t i = 0; i < paths.size(); ++i) {
    SCOPED_TRACE(paths[i]);
    const auto& member = container.members()[i];
    const std::string name = std::filesystem::path(paths[i]).filename().string();
    EXPECT_EQ(member.name, name);
    // The page is found as the first member, not by name.
    if (i > 0) {
      // Looks the member up under a path in another folder; getting this very member back shows
      // the lookup uses the file name alone.
      EXPECT_EQ(player::findMemberByFileName(container.members(), "C:\\Users\\ann\\" + name), &member);
    }
    const auto bytes = container.read(member);
    // Each member's bytes must match the file it came from, byte for byte.
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), readFile(paths[i]));
  }
  // The page is the first member, and its data starts right after the 777-byte runtime.
  EXPECT_EQ(container.members().front().start, 777);
}

TEST(RoundTrip, TheBlockTheMakerBuildsIsTheOneTheStubReads) {
  struct Case {
    const char* name;
    void (*set)(package::TSFXConfig&);
  };
  // The first case sets only what every puzzle's block sets. The second sets every field and flag,
  // with long strings, to show that long values survive. The third checks the prompt overwrite
  // mode by itself.
  const Case cases[] = {
      {"every puzzle's block",
       [](package::TSFXConfig& c) {
         c.OverwriteMode = package::TsfxOverwriteMode::omAlways;
         c.AutoExtract = true;
         c.Caption = "";
         c.CmdLine = "puzzle.exe";
       }},
      {"every field and flag",
       [](package::TSFXConfig& c) {
         c.UserCanDisableCmdLine = c.UserCanChooseFiles = c.UserCanChangeOverwrite = true;
         c.OverwriteMode = package::TsfxOverwriteMode::omNever;
         c.Caption = std::string(255, 'c');
         c.DefaultPath = "C:\\Games";
         c.CmdLine = "run me.exe";
         c.InfoText = std::string(300, 'i');
         c.InfoTitle = "Title";
       }},
      {"asking before overwriting", [](package::TSFXConfig& c) { c.OverwriteMode = package::TsfxOverwriteMode::omPrompt; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    package::TSFXConfig config;
    c.set(config);
    config.BuildConfigBlock();
    const auto& block = config.ConfigBlock();
    // 1000 filler bytes stand for the stub, with the block at the very end. The reader is given
    // the file's size, so it must find the block by counting back from the end.
    std::vector<std::uint8_t> file(1000 + block.size(), 'S');  // a stub, then the block
    std::copy(block.begin(), block.end(), file.begin() + 1000);
    const sfxstub::BufferSource source(file);
    const sfxstub::SfxConfig read = sfxstub::readConfigBlock(source, file.size());
    EXPECT_EQ(read.flags, config.flags());
    EXPECT_EQ(read.blockLength, config.ConfigBlockSize());
    EXPECT_EQ(read.caption, config.Caption);
    EXPECT_EQ(read.defaultPath, config.DefaultPath);
    EXPECT_EQ(read.cmdLine, config.CmdLine);
    EXPECT_EQ(read.infoText, config.InfoText);
    EXPECT_EQ(read.infoTitle, config.InfoTitle);
    // The stub's reading of the bits is the maker's writing of them.
    EXPECT_EQ(bool(read.flags & sfxstub::SfxConfig::kAutoExtract), config.AutoExtract);
    // The stub sees the overwrite mode as fixed exactly when the maker forbade the user to change
    // it.
    EXPECT_EQ(bool(read.flags & sfxstub::SfxConfig::kOverwriteFixed), !config.UserCanChangeOverwrite);
    EXPECT_EQ(bool(read.flags & sfxstub::SfxConfig::kOverwriteNever),
              config.OverwriteMode == package::TsfxOverwriteMode::omNever);
  }
}

// The maker must load every case. Then tooLargeToPlay splits the cases: each it refuses must carry
// the size and make the player throw, and each it passes must decode at the loaded size.
TEST(RoundTrip, EveryPictureTheMakerAcceptsThePlayerShows) {
  using pictures::Bytes;
  struct Case {
    const char* name;
    Bytes bytes;
    bool playable;
  };
  const Case cases[] = {
      {"tiny.bmp", pictures::makeBmp({.width = 1, .height = 1}), true},
      {"widest.bmp", pictures::makeBmp({.width = 65535, .height = 1}), true},
      {"top-down.bmp", pictures::makeBmp({.width = 5, .height = -3}), true},
      {"paletted.bmp", pictures::makeBmp({.width = 9, .height = 4, .bitCount = 8}), true},
      {"photo.jpg", pictures::makeJpeg(40, 30, false), true},
      {"progressive.jpg", pictures::makeJpeg(17, 9, true), true},
      {"frames.gif", pictures::makeGif(20, 10, {{0, 0, 20, 10}}, true), true},
      {"too-wide.bmp", pictures::makeBmp({.width = 65536, .height = 1}), false},
      // 192 MiB of coefficients at 4:2:0, whatever size it is shown at.
      {"progressive-8192.jpg", pictures::withJpegSize(pictures::makeJpeg(16, 16, true), 8192, 8192), false},
      {"too-many-pixels.gif", pictures::makeGif(65535, 65535, {{0, 0, 2, 2}}, false), false},
  };
  TempDir dir;
  platform::NativeFiles files;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.file(c.name);
    writeFile(path, c.bytes);
    const auto load = picture::loadPicture(files, path);
    // Even the pictures too large to play must load, since the refusal comes from a separate check
    // on the loaded info.
    ASSERT_TRUE(load) << load.detail();
    const int width = load.info().width, height = load.info().height;
    const auto refusal = make::tooLargeToPlay(path, load.info());
    // No refusal means playable. Of the BMP widths, 65535 passes and 65536 is refused.
    EXPECT_EQ(!refusal, c.playable);
    if (!c.playable) {
      EXPECT_EQ(refusal->caption, "Picture Too Large");
      // The refusal text must name the picture's size as width x height, for example "65536 x 1".
      EXPECT_NE(refusal->text.find(std::to_string(width) + " x " + std::to_string(height)), std::string::npos);
      EXPECT_THROW(player::decodePicture(c.bytes), player::DecodeError);
      continue;
    }
    const player::Image image = player::decodePicture(c.bytes);
    EXPECT_EQ(image.width, width);
    EXPECT_EQ(image.height, height);
  }
}

}  // namespace
}  // namespace tx
