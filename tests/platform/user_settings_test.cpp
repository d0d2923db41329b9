#include "platform/user_settings.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"
#include "support/test_faces.h"

namespace tx::platform {
namespace {

using tx::testing::folderNames;
using tx::testing::readFile;
using tx::testing::TempDir;
using tx::testing::writeFile;

struct SettingsFixture {
  TempDir dir;
  SandboxFiles files{dir.file("program") + "/", dir.file("windows")};
  std::string folder = dir.file("config/tessellix");  // two levels that do not exist yet
  std::string file = folder + "/settings";
  SettingsFixture() { files.keepSettingsIn(folder); }
};

TEST(UserSettings, KeptBetweenReadsWithTheOthersUnchanged) {
  SettingsFixture f;
  EXPECT_EQ(readSetting(f.files, kPictureFolderSetting), "");
  ASSERT_TRUE(writeSetting(f.files, kPictureFolderSetting, "/pics/a b/"));
  ASSERT_TRUE(writeSetting(f.files, "other", "x=y"));
  ASSERT_TRUE(writeSetting(f.files, kPictureFolderSetting, "/pics/c/"));
  EXPECT_EQ(readSetting(f.files, kPictureFolderSetting), "/pics/c/");
  EXPECT_EQ(readSetting(f.files, "other"), "x=y");
  EXPECT_EQ(readFile(f.file), "other=x=y\npicture-folder=/pics/c/\n");
  // Written beside the file and renamed over it: nothing else is left.
  EXPECT_EQ(folderNames(f.folder), std::vector<std::string>{"settings"});
}

TEST(UserSettings, DamagedOrForeignFilesCountAsEmpty) {
  const struct {
    const char* name;
    std::string bytes;
    std::string read;  // what the picture folder reads as
  } cases[] = {
      {"binary", std::string("\0\377picture-folder\0=/x/\n", 22), ""},
      {"no equals sign", "picture-folder /x/\n", ""},
      {"CR LF lines and junk kept apart", "junk\r\npicture-folder=/x/\r\n=/y/\n", "/x/"},
      {"last line without its end", "picture-folder=/x/", "/x/"},
      {"too large to be ours", "picture-folder=/x/\n" + std::string(70000, 'z'), ""},
  };
  for (const auto& c : cases) {
    SettingsFixture f;
    ASSERT_TRUE(f.files.makeFolders(f.folder));
    writeFile(f.file, c.bytes);
    EXPECT_EQ(readSetting(f.files, kPictureFolderSetting), c.read) << c.name;
    // A new value replaces the damaged file with a sound one.
    ASSERT_TRUE(writeSetting(f.files, kPictureFolderSetting, "/new/")) << c.name;
    EXPECT_EQ(readSetting(f.files, kPictureFolderSetting), "/new/") << c.name;
  }
}

TEST(UserSettings, WhatCannotBeKeptIsRefused) {
  SettingsFixture f;
  // A line break in a value would make a second line of its own.
  EXPECT_FALSE(writeSetting(f.files, kPictureFolderSetting, "/a\nother=1"));
  EXPECT_FALSE(writeSetting(f.files, "a=b", "1"));
  EXPECT_EQ(readSetting(f.files, "other"), "");
  // A settings folder that cannot be made: a file stands in its place.
  writeFile(f.dir.file("config"), "");
  EXPECT_FALSE(writeSetting(f.files, kPictureFolderSetting, "/x/"));
  // No settings folder at all: nothing is kept or read.
  f.files.keepSettingsIn("");
  EXPECT_FALSE(writeSetting(f.files, kPictureFolderSetting, "/x/"));
  EXPECT_EQ(readSetting(f.files, kPictureFolderSetting), "");
}

}  // namespace
}  // namespace tx::platform
