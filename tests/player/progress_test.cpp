// The saved game's file: its text both ways, refusals, the folder, the rescale.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <future>
#include <memory>
#include <thread>
#include <utility>

#include "puzzle/progress.h"
#include "system/small_files.h"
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

// A far piece on a tiny board, moved to a larger one: its offset grows
// with the board, yet what the player saves next must still read back.
TEST(Progress, AFarGroupMovedToALargerBoardStaysWithinWhatASaveHolds) {
  Progress p;
  p.columns = 2;
  p.rows = 1;
  p.boardWidth = p.boardHeight = 2;
  p.stack = {0, 1};
  const int far = 1 << 24;
  p.pieces = {{0, {far - 1, -far}, false}, {0, {far, -far}, false}};
  rescaleProgress(p, 4096, 3072);
  std::string why;
  const auto again = parseProgress(formatProgress(p), why);
  ASSERT_TRUE(again) << why;
  EXPECT_EQ(again->pieces, p.pieces);
  EXPECT_EQ(p.pieces[1].position.x - p.pieces[0].position.x, 2048) << "the group keeps its shape";
  EXPECT_EQ(p.pieces[0].position.y, -far) << "held at the far edge";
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
  std::string why;
  ASSERT_TRUE(replaceWholeFile(path, "eleven byte", why)) << why;
  EXPECT_EQ(readSmallFile(path, 10), std::nullopt);
  EXPECT_EQ(readSmallFile(path, 11), "eleven byte");
  EXPECT_TRUE(removeFile(path));
  EXPECT_FALSE(removeFile(path)) << "nothing left to remove";
}

}  // namespace
// Two copies of one puzzle save the same game at once: every save succeeds,
// a reader only ever sees one whole save, and no temporary file is left.
TEST(SmallFiles, TwoWritersAtOnceEachReplaceTheFileWhole) {
  tx::testing::TempDir dir;
  const std::string path = dir.file("0123456789abcdef.save");
  const std::string texts[] = {std::string(3000, 'a') + "end\n", std::string(5000, 'b') + "end\n"};
  std::atomic<int> failures{0}, torn{0}, readsDone{0};
  std::atomic<bool> writing{true};
  const auto writer = [&](const std::string& text) {
    for (int i = 0; i < 300; ++i) {
      std::string why;
      if (!writeProgressFile(path, text, why)) ++failures;
    }
  };
  std::thread reader([&] {
    while (writing) {
      if (const auto read = readProgressFile(path)) {
        if (*read != texts[0] && *read != texts[1]) ++torn;
        ++readsDone;
      }
    }
  });
  std::thread first(writer, texts[0]), second(writer, texts[1]);
  first.join();
  second.join();
  writing = false;
  reader.join();
  EXPECT_EQ(failures, 0);
  EXPECT_EQ(torn, 0) << "of " << readsDone << " reads";
  EXPECT_GT(readsDone, 0);
  EXPECT_EQ(tx::testing::folderNames(dir.folder()), std::vector<std::string>{"0123456789abcdef.save"});
}

#ifndef _WIN32
// A FIFO at the save path is no save, and reading it must not wait for a writer.
TEST(SmallFiles, AFifoIsNotReadAndNeverWaitedOn) {
  tx::testing::TempDir dir;
  const std::string path = dir.file("fifo.save");
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  // A thread of its own, left behind should the read hang, so the test fails rather than hangs.
  auto result = std::make_shared<std::promise<std::optional<std::string>>>();
  auto reading = result->get_future();
  std::thread([result, path] { result->set_value(readProgressFile(path)); }).detach();
  ASSERT_EQ(reading.wait_for(std::chrono::seconds(10)), std::future_status::ready) << "the read hangs on a FIFO";
  EXPECT_EQ(reading.get(), std::nullopt);
}
#endif

}  // namespace tx::player
