// The saved game's file: its text both ways, refusals, the folder, the rescale.
#include <gtest/gtest.h>

#include <utility>

#include "progress.h"
#include "small_files.h"
#include "support/temp_dir.h"

namespace tx::player {
namespace {

Progress sample() {
  Progress p;
  p.key = 0x0123456789ABCDEFull;
  p.columns = 3;
  p.rows = 2;
  p.boardWidth = 300;
  p.boardHeight = 200;
  p.elapsedMs = 83250;
  p.stack = {5, 0, 1, 2, 3, 4};
  p.pieces = {{0, {-120, 40}, false}, {0, {-20, 40}, false}, {2, {200, 0}, true},
              {3, {-90, 310}, false}, {4, {400, 250}, false}, {5, {200, 100}, true}};
  return p;
}

TEST(Progress, TheTextReadsBackAsItWasWritten) {
  const Progress p = sample();
  const std::string text = formatProgress(p);
  EXPECT_EQ(text.substr(0, text.find('\n')), "tessellix progress 1");
  EXPECT_NE(text.find("puzzle 0123456789abcdef\n"), std::string::npos);
  std::string why;
  auto back = parseProgress(text, why);
  ASSERT_TRUE(back) << why;
  EXPECT_EQ(back->key, p.key);
  EXPECT_EQ(back->columns, 3);
  EXPECT_EQ(back->rows, 2);
  EXPECT_EQ(back->boardWidth, 300);
  EXPECT_EQ(back->elapsedMs, 83250);
  EXPECT_EQ(back->stack, p.stack);
  EXPECT_EQ(back->pieces, p.pieces);
}

// Whatever is wrong with the file, it is refused with a reason, never misread.
TEST(Progress, ADamagedFileIsRefusedWithAReason) {
  const std::string good = formatProgress(sample());
  auto replaced = [&](const std::string& from, const std::string& to) {
    std::string text = good;
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  const std::pair<std::string, std::string> cases[] = {
      {"empty", ""},
      {"cut short", good.substr(0, good.size() / 2)},
      {"no end", good.substr(0, good.rfind("end"))},
      {"another format", replaced("progress 1", "progress 2")},
      {"short key", replaced("0123456789abcdef", "0123")},
      {"letters for a number", replaced("elapsed 83250", "elapsed 83x50")},
      {"negative time", replaced("elapsed 83250", "elapsed -5")},
      {"more pieces than lines", replaced("grid 3 2", "grid 3 3")},
      {"a piece twice in the order", replaced("order 5 0 1", "order 5 5 1")},
      {"pieces out of order", replaced("piece 1 ", "piece 7 ")},
      {"a group that is no piece", replaced("piece 4 4 ", "piece 4 9 ")},
      {"placed neither 0 nor 1", replaced("250 0\n", "250 2\n")},
      {"a number too large", replaced("400 250", "400 99999999999999999999")},
      {"a word too many", replaced("board 300 200", "board 300 200 7")},
      {"binary junk", std::string("\0\xFF\x01tessellix", 13)},
  };
  for (const auto& [what, text] : cases) {
    std::string why;
    EXPECT_FALSE(parseProgress(text, why)) << what;
    EXPECT_FALSE(why.empty()) << what;
  }
}

TEST(Progress, TheFolderFollowsTheEnvironment) {
  struct Case {
    ProgressEnvironment environment;
    std::string folder;
  };
  const Case cases[] = {
      {{false, "/data", "/home/ann", ""}, "/data/tessellix"},
      {{false, "/data/", "/home/ann", ""}, "/data/tessellix"},
      {{false, "", "/home/ann", ""}, "/home/ann/.local/share/tessellix"},
      {{false, "relative/data", "/home/ann", ""}, "/home/ann/.local/share/tessellix"},
      {{false, "", "", ""}, ""},
      {{true, "/data", "/home/ann", "C:\\Users\\ann\\AppData\\Local"}, "C:\\Users\\ann\\AppData\\Local\\Tessellix"},
      {{true, "", "", ""}, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(progressFolder(c.environment), c.folder);
  EXPECT_EQ(progressFileName(0xABCull), "0000000000000abc.save");
}

TEST(Progress, OnABoardOfAnotherSizeEveryGroupKeepsItsPlaceAndShape) {
  Progress p = sample();
  rescaleProgress(p, 600, 400);
  // Homes of the 3 x 2 grid on 600 x 400 are 200 x 200 cells; offsets double.
  EXPECT_EQ(p.pieces[0].position, (Point{-240, 80}));
  EXPECT_EQ(p.pieces[1].position, (Point{-40, 80})) << "still against piece 0, as at home";
  EXPECT_EQ(p.pieces[2].position, (Point{400, 0})) << "placed pieces stay home";
  EXPECT_EQ(p.boardWidth, 600);
}

TEST(Progress, TheFileIsReplacedWholeAndCanBeRemoved) {
  tx::testing::TempDir dir;
  const std::string path = dir.file("deep/folder") + "/k.save";
  std::string why;
  ASSERT_TRUE(writeProgressFile(path, "first", why)) << why;
  ASSERT_TRUE(writeProgressFile(path, "second", why)) << why;
  EXPECT_EQ(readProgressFile(path), "second");
  EXPECT_FALSE(std::filesystem::exists(path + ".new"));
  removeProgressFile(path);
  EXPECT_EQ(readProgressFile(path), std::nullopt);
  // A folder in the way is no file, and a folder cannot be written as one.
  std::filesystem::create_directories(path);
  EXPECT_EQ(readProgressFile(path), std::nullopt);
  EXPECT_FALSE(writeProgressFile(path, "third", why));
  EXPECT_FALSE(why.empty());
}

TEST(SmallFiles, PathsAreJoinedAndSplitAtOneSeparator) {
  const std::pair<std::string, std::string> parents[] = {
      {"/a/b/k.save", "/a/b"}, {"/a/b//k.save", "/a/b"}, {"/k.save", "/"}, {"k.save", ""}};
  for (const auto& [path, parent] : parents) EXPECT_EQ(parentFolder(path), parent) << path;
  EXPECT_EQ(joinPath("/a", "k.save", '/'), "/a/k.save");
  EXPECT_EQ(joinPath("/a/", "k.save", '/'), "/a/k.save");
  EXPECT_EQ(joinPath("", "k.save", '/'), "k.save");
}

TEST(SmallFiles, AFileLargerThanAllowedIsNotRead) {
  tx::testing::TempDir dir;
  const std::string path = dir.file("eleven");
  ASSERT_TRUE(writeWholeFile(path, "eleven byte"));
  EXPECT_EQ(readSmallFile(path, 10), std::nullopt);
  EXPECT_EQ(readSmallFile(path, 11), "eleven byte");
  EXPECT_TRUE(removeFile(path));
  EXPECT_FALSE(removeFile(path)) << "nothing left to remove";
}

}  // namespace
}  // namespace tx::player
