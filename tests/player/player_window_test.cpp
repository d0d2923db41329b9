// The real player program in a real window of its own X server: a puzzle
// program is made by appending a page, pictures and a member table to the
// built runtime.dll, then played with real mouse drags and keys.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "formats/damaged_puzzle.h"
#include "formats/puzzle_rules.h"
#include "image/image.h"
#include "render/overlays.h"
#include "grid_steps.h"
#include "puzzle_files.h"
#include "support/png_writer.h"
#include "support/temp_dir.h"
#include "x_session.h"

namespace tx::player {
namespace {

using namespace std::chrono_literals;
using namespace testing;
using tx::testing::TempDir;
using tx::testing::writeFile;

const std::string kPlayer = TX_PLAYER_PATH;

std::string makePuzzleProgram(const TempDir& dir, const std::vector<MemberFile>& members,
                              const std::string& name = "puzzle.exe") {
  std::string path = dir.file(name);
  writeFile(path, puzzleProgram(readText(kPlayer), members));
  chmod(path.c_str(), 0755);
  return path;
}

std::string pictureBmp(int width, int height) { return bmp24(width, height, testPattern); }

std::string at(int v) { return std::to_string(v); }

// The board's part of the window against the picture as the view shows it
// (each screen pixel takes the picture's pixel under its centre): the share
// of pixels that differ.
double boardDifference(const Screenshot& shot, const Report& r, const Image& picture) {
  long differing = 0, total = 0;
  for (int by = 0; by < r.height; ++by)
    for (int bx = 0; bx < r.width; ++bx) {
      const double x = (bx + 0.5 - r.offsetX) / r.scale, y = (by + 0.5 - r.offsetY) / r.scale;
      if (x < 0 || y < 0 || x >= r.boardWidth || y >= r.boardHeight) continue;
      const std::uint8_t* want = picture.pixel(static_cast<int>(x), static_cast<int>(y));
      differing += std::memcmp(shot.pixel(r.windowX + bx, r.windowY + by), want, 3) != 0;
      ++total;
    }
  return total ? static_cast<double>(differing) / total : 1.0;
}

Image patternPicture(int width, int height) {
  const std::string bmp = pictureBmp(width, height);
  return decodePicture(std::vector<std::uint8_t>(bmp.begin(), bmp.end()));
}

// Drags with the real mouse: press, a few steps, release.
void dragWithMouse(const XServer& x, std::pair<int, int> from, std::pair<int, int> to) {
  std::vector<std::string> argv = {"xdotool", "mousemove", at(from.first), at(from.second), "mousedown", "1"};
  for (int step = 1; step <= 3; ++step) {
    argv.insert(argv.end(), {"mousemove", at(from.first + (to.first - from.first) * step / 3),
                             at(from.second + (to.second - from.second) * step / 3)});
  }
  argv.insert(argv.end(), {"mouseup", "1"});
  ASSERT_EQ(x.run(argv), 0);
}

std::pair<int, int> middleOnScreen(const Report& r, const Report::Piece& p) {
  return screenPoint(r, p.x + p.w / 2.0, p.y + p.h / 2.0);
}

const Report::Piece& pieceOf(const Report& r, int index) {
  for (const Report::Piece& p : r.pieces)
    if (p.index == index) return p;
  throw std::runtime_error("no piece " + std::to_string(index) + " in the report");
}

// Drags the topmost piece (its middle is never covered) from the middle of
// its cell to its home, until the report says every piece is placed.
Report solveWithMouse(const XServer& x, const std::string& report, Report r) {
  while (r.placed < r.total) {
    const Report::Piece& top = r.pieces.front();
    EXPECT_FALSE(top.placed);
    const int before = r.placed;
    dragWithMouse(x, middleOnScreen(r, top), screenPoint(r, top.homeX + top.w / 2.0 + 1, top.homeY + top.h / 2.0 - 1));
    r = waitForReport(report, [before](const Report& r) { return r.placed > before; });
  }
  return r;
}

class PlayerWindowTest : public ::testing::Test {
 protected:
  TempDir dir;
  XServer x;
  std::string report = dir.file("report.txt");
  std::string errors = dir.file("stderr.txt");
  std::string data = dir.file("data");

  // Games are kept in the test's own data folder.
  Spawned start(const std::string& program, std::map<std::string, std::string> env = {}) {
    env["DISPLAY"] = x.display();
    env["TX_PLAYER_REPORT"] = report;
    if (!env.count("XDG_DATA_HOME")) env["XDG_DATA_HOME"] = data;
    return spawnProgram({program}, env, dir.file("stdout.txt"), errors);
  }
  // Escape closes the window, with the pointer in it (away from any button).
  void close(const Spawned& player, const Report& r) {
    ASSERT_EQ(x.run({"xdotool", "mousemove", at(r.windowX + 3), at(r.windowY + r.height - 3), "key", "Escape"}), 0);
    EXPECT_EQ(waitForExit(player.pid, 10s), 0);
  }
};

PageFields patternPage(const std::string& columns, const std::string& rows) {
  PageFields page;
  page.width = 400;
  page.height = 300;
  page.picture = "Pattern.BMP";
  page.columns = columns;
  page.rows = rows;
  page.title = "Window Test - Click to Begin";
  return page;
}

// Two neighbours are joined on the table, away from home; the pair is moved
// home as one; the rest is solved piece by piece; the solved moment passes.
TEST_F(PlayerWindowTest, APuzzleIsSolvedPartlyByJoiningPiecesAwayFromHomeAndMovingTheGroup) {
  // Run from another folder under another name, as the self-extractor and Test Puzzle do.
  std::filesystem::create_directory(dir.file("elsewhere"));
  std::string program = makePuzzleProgram(dir,
                                          {{"C:\\out\\pattern.html", puzzlePage(patternPage("4", "3"))},
                                           {"C:\\My Pictures\\pattern.bmp", pictureBmp(400, 300)},
                                           {"C:\\Program Files\\Tessellix\\puzzle.class", "applet"}},
                                          "elsewhere/Game Name.exe");
  Spawned player = start(program);

  Report r = waitForScreen(report, [](const Report& r) { return r.phase == "preview"; });
  // The window takes the screen (1024 x 768) less a margin; the table fills it.
  EXPECT_EQ(r.width, 976);
  EXPECT_EQ(r.height, 720);
  ASSERT_EQ(r.boardWidth, 400);
  ASSERT_EQ(x.run({"xdotool", "search", "--name", "^Window Test - Click to Begin$"}), 0) << "the window's title";
  const Image picture = patternPicture(400, 300);
  EXPECT_EQ(boardDifference(takeScreenshot(x, dir.folder()), r, picture), 0.0) << "the whole picture on the board";

  ASSERT_EQ(x.run({"xdotool", "mousemove", at(r.windowX + 200), at(r.windowY + 150), "click", "1"}), 0);
  r = waitForScreen(report, [](const Report& r) { return r.phase == "playing"; });
  EXPECT_GT(boardDifference(takeScreenshot(x, dir.folder()), r, picture), 0.95) << "the board is empty";
  EXPECT_EQ(r.placed, 0);
  ASSERT_EQ(r.pieces.size(), 12u);
  for (const Report::Piece& p : r.pieces)
    EXPECT_TRUE(p.x + p.w <= 0 || p.y + p.h <= 0 || p.x >= 400 || p.y >= 300) << "piece " << p.index << " off the board";

  // The thumbnail shows while its key is held.
  ASSERT_EQ(x.run({"xdotool", "keydown", "t"}), 0);
  r = waitForReport(report, [](const Report& r) { return r.thumbnail; });
  ASSERT_EQ(x.run({"xdotool", "keyup", "t"}), 0);
  r = waitForReport(report, [](const Report& r) { return !r.thumbnail; });

  // The topmost piece is taken to a neighbour where there is room beside it, a few pixels off.
  const Report::Piece top = r.pieces.front();
  std::optional<Report::Piece> partner;
  std::pair<int, int> target;
  for (const Report::Piece& q : r.pieces) {
    if (std::abs(q.homeX - top.homeX) + std::abs(q.homeY - top.homeY) != 100) continue;
    target = screenPoint(r, q.x + (top.homeX - q.homeX) + top.w / 2.0 + 3, q.y + (top.homeY - q.homeY) + top.h / 2.0 + 2);
    if (target.first > r.windowX + 5 && target.first < r.windowX + r.width - 5 && target.second > r.windowY + 5 &&
        target.second < r.windowY + r.height - 5) {
      partner = q;
      break;
    }
  }
  ASSERT_TRUE(partner) << "a neighbour with room beside it";
  dragWithMouse(x, middleOnScreen(r, top), target);
  const int a = top.index, b = partner->index;
  r = waitForReport(report, [a, b](const Report& r) { return pieceOf(r, a).group == pieceOf(r, b).group; });
  const Report::Piece joined = pieceOf(r, a), still = pieceOf(r, b);
  EXPECT_EQ(joined.x - still.x, top.homeX - partner->homeX) << "exactly against its neighbour";
  EXPECT_EQ(joined.y - still.y, top.homeY - partner->homeY);
  EXPECT_EQ(still.x, partner->x) << "the neighbour lay still";
  EXPECT_EQ(r.placed, 0);

  // Taken by the moved piece, the pair goes home together.
  dragWithMouse(x, middleOnScreen(r, joined), screenPoint(r, top.homeX + top.w / 2.0 - 2, top.homeY + top.h / 2.0 + 1));
  r = waitForReport(report, [](const Report& r) { return r.placed == 2; });
  EXPECT_TRUE(pieceOf(r, a).placed && pieceOf(r, b).placed);
  // The title follows the game (xdotool waits for it, within x.run's 20 seconds).
  EXPECT_EQ(x.run({"xdotool", "search", "--sync", "--name", "^Window Test - placed 2 of 12$"}), 0) << "the title in play";

  r = solveWithMouse(x, report, r);
  EXPECT_EQ(r.phase, "solved");
  // The finished picture whole, with "Solved in m:ss" in the status line below it.
  r = waitForScreen(report, [](const Report& r) { return r.phase == "solved"; });
  EXPECT_EQ(r.status.rfind("Solved in 0:", 0), 0u) << r.status;
  EXPECT_EQ(x.run({"xdotool", "search", "--sync", "--name", "^Window Test - " + r.status + "$"}), 0) << "the title solved";
  EXPECT_EQ(boardDifference(takeScreenshot(x, dir.folder()), r, picture), 0.0);
  r = waitForReport(report, [](const Report& r) { return r.phase == "complete"; });
  close(player, r);
}

// The status line's pixels on the screen against its text drawn alone,
// from column `fromX` of the window on (the clock, at the left, moves on).
bool statusLineShows(const Screenshot& shot, const Report& r, int fromX) {
  const Rect strip{0, r.viewHeight, r.width, r.height - r.viewHeight};
  Image expected(r.width, r.height);
  drawStatusLine(expected, strip, r.status, strip);
  for (int y = strip.y; y < strip.bottom(); ++y)
    for (int wx = fromX; wx < r.width; ++wx)
      if (std::memcmp(shot.pixel(r.windowX + wx, r.windowY + y), expected.pixel(wx, y), 3) != 0) return false;
  return !strip.empty();
}

// A drop 8 screen pixels off home places the piece; the status line says
// so; the window is made smaller and larger, and the table is fitted to it
// each time with the status line along its new bottom.
TEST_F(PlayerWindowTest, ADropEightPixelsOffSnapsTheStatusLineCountsItAndTheWindowResizes) {
  std::string program =
      makePuzzleProgram(dir, {{"p.html", puzzlePage(patternPage("4", "3"))}, {"Pattern.bmp", pictureBmp(400, 300)}});
  Spawned player = start(program);
  Report r = waitForReport(report, [](const Report& r) { return r.phase == "preview"; });
  ASSERT_EQ(x.run({"xdotool", "mousemove", at(r.windowX + 200), at(r.windowY + 150), "click", "1"}), 0);
  r = waitForReport(report, [](const Report& r) { return r.phase == "playing"; });
  EXPECT_EQ(r.status.substr(r.status.find("placed")), "placed 0 of 12   F1 help");

  const Report::Piece top = r.pieces.front();
  dragWithMouse(x, middleOnScreen(r, top),
                screenPoint(r, top.homeX + top.w / 2.0 + 8 / r.scale, top.homeY + top.h / 2.0));
  r = waitForScreen(report, [](const Report& r) { return r.placed == 1; });
  EXPECT_EQ(r.status.substr(r.status.find("placed")), "placed 1 of 12   F1 help");
  // "m:ss   " is seven characters of 12 pixels.
  EXPECT_TRUE(statusLineShows(takeScreenshot(x, dir.folder()), r, 8 + 7 * 12));

  for (const auto& [width, height] : {std::pair{640, 400}, std::pair{1000, 740}}) {
    SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
    // The window by its title in play.
    ASSERT_EQ(x.run({"xdotool", "search", "--sync", "--name", "^Window Test - placed 1 of 12$", "windowsize",
                     at(width), at(height)}), 0);
    r = waitForScreen(report, [&](const Report& r) { return r.width == width && r.height == height; });
    EXPECT_EQ(r.viewWidth, width);
    EXPECT_LT(r.viewHeight, height);
    EXPECT_NEAR(r.scale, std::min(double(r.viewWidth) / r.tableW, double(r.viewHeight) / r.tableH), 1e-9)
        << "the whole table fitted";
    EXPECT_TRUE(statusLineShows(takeScreenshot(x, dir.folder()), r, 8 + 7 * 12));
  }
  EXPECT_EQ(r.placed, 1);
  close(player, r);
}

TEST_F(PlayerWindowTest, TheWheelZoomsAboutThePointerAndThePiecesGrowOnScreen) {
  std::string program =
      makePuzzleProgram(dir, {{"p.html", puzzlePage(patternPage("8", "6"))}, {"Pattern.bmp", pictureBmp(400, 300)}});
  Spawned player = start(program);
  Report r = waitForReport(report, [](const Report& r) { return r.phase == "preview"; });
  ASSERT_EQ(x.run({"xdotool", "mousemove", at(r.windowX + 200), at(r.windowY + 150), "click", "1"}), 0);
  r = waitForReport(report, [](const Report& r) { return r.phase == "playing"; });

  // How many pixels of the row through the piece's middle show the picture
  // as that piece carries it.
  auto pieceRun = [&](const Report& r, const Report::Piece& p) {
    const Screenshot shot = takeScreenshot(x, dir.folder());
    const int row = screenPoint(r, 0, p.y + p.h / 2.0).second - r.windowY;
    int run = 0;
    for (int column = 0; column < r.width; ++column) {
      const double bx = (column + 0.5 - r.offsetX) / r.scale, by = (row + 0.5 - r.offsetY) / r.scale;
      const int px = static_cast<int>(std::floor(bx)) - (p.x - p.homeX);
      const int py = static_cast<int>(std::floor(by)) - (p.y - p.homeY);
      if (px < p.homeX || px >= p.homeX + p.w || py < 0 || py >= 300) continue;
      const Color want = testPattern(px, py);
      const std::uint8_t* got = shot.pixel(r.windowX + column, r.windowY + row);
      run += got[0] == want.r && got[1] == want.g && got[2] == want.b;
    }
    return run;
  };
  // The topmost piece is brought to the middle of the board, where the view
  // can zoom about it freely (near the table's edges it keeps the table in view).
  const Report::Piece moved = r.pieces.front();
  const int index = moved.index;
  dragWithMouse(x, middleOnScreen(r, moved), screenPoint(r, 200, 150));
  // Dropped, not on its way: a report from the middle of the drag also shows
  // the piece moved, and the screen would show it elsewhere by the time it
  // is read. Where it lands it stays, or it joins a neighbour or its home.
  r = waitForScreen(report, [&](const Report& r) {
    if (r.pieces.empty() || r.pieces.front().index != index) return false;
    const Report::Piece& p = pieceOf(r, index);
    const bool atTheDrop = std::abs(p.x + p.w / 2.0 - 200) <= 2 && std::abs(p.y + p.h / 2.0 - 150) <= 2;
    const bool joined = p.placed || std::count_if(r.pieces.begin(), r.pieces.end(), [&p](const Report::Piece& q) {
                                      return q.group == p.group;
                                    }) > 1;
    return p.x != moved.x && (atTheDrop || joined);
  });
  const Report::Piece top = pieceOf(r, index);
  const int before = pieceRun(r, top);
  const double scale = r.scale;
  // Blanks cut into both sides of a piece take up to about half of the row.
  EXPECT_GT(before, 0.4 * top.w * scale) << "the row across the piece shows the picture";

  const auto pointer = middleOnScreen(r, top);
  ASSERT_EQ(x.run({"xdotool", "mousemove", at(pointer.first), at(pointer.second), "click", "4"}), 0);
  r = waitForReport(report, [scale](const Report& r) { return r.scale > scale * 1.2; });
  ASSERT_EQ(x.run({"xdotool", "click", "4"}), 0);
  r = waitForScreen(report, [scale](const Report& r) { return r.scale > scale * 1.5; });
  EXPECT_NEAR(r.scale, scale * 1.25 * 1.25, 1e-6);
  // The board point under the pointer stayed under it.
  const double underX = (pointer.first - r.windowX + 0.5 - r.offsetX) / r.scale;
  EXPECT_NEAR(underX, top.x + top.w / 2.0, 1.5);
  const int after = pieceRun(r, top);
  EXPECT_NEAR(static_cast<double>(after) / before, 1.5625, 0.12) << before << " then " << after << " pixels";

  // "0" fits the whole table again; "+" zooms in about the middle.
  ASSERT_EQ(x.run({"xdotool", "key", "0"}), 0);
  r = waitForReport(report, [scale](const Report& r) { return std::abs(r.scale - scale) < 1e-9; });
  ASSERT_EQ(x.run({"xdotool", "key", "plus"}), 0);
  r = waitForScreen(report, [scale](const Report& r) { return std::abs(r.scale - scale * 1.25) < 1e-9; });

  // F1 and "?" toggle the help; E the edge pieces only.
  const Screenshot withoutHelp = takeScreenshot(x, dir.folder());
  ASSERT_EQ(x.run({"xdotool", "key", "F1"}), 0);
  r = waitForScreen(report, [](const Report& r) { return r.help; });
  const Screenshot withHelp = takeScreenshot(x, dir.folder());
  long changed = 0;
  for (int y = 0; y < r.height; ++y)
    for (int column = 0; column < r.width; ++column)
      changed += std::memcmp(withHelp.pixel(r.windowX + column, r.windowY + y),
                             withoutHelp.pixel(r.windowX + column, r.windowY + y), 3) != 0;
  EXPECT_GT(changed, r.width * r.height / 10) << "the help's box over the table";
  ASSERT_EQ(x.run({"xdotool", "key", "question"}), 0);
  r = waitForReport(report, [](const Report& r) { return !r.help; });
  ASSERT_EQ(x.run({"xdotool", "key", "e"}), 0);
  r = waitForReport(report, [](const Report& r) { return r.edges; });
  close(player, r);
}

// The game is kept when the window closes and taken up again by the same
// program at its next run; a damaged save is passed over with a note.
TEST_F(PlayerWindowTest, ClosingAndRunningTheSameProgramAgainRestoresTheArrangement) {
  std::string program = makePuzzleProgram(
      dir, {{"cat.html", puzzlePage(patternPage("4", "3"))}, {"Pattern.bmp", pictureBmp(400, 300)}}, "Cat.exe");
  Spawned first = start(program);
  Report r = waitForReport(report, [](const Report& r) { return r.phase == "preview"; });
  ASSERT_EQ(x.run({"xdotool", "mousemove", at(r.windowX + 200), at(r.windowY + 150), "click", "1"}), 0);
  r = waitForReport(report, [](const Report& r) { return r.phase == "playing"; });
  const Report::Piece top = r.pieces.front();
  dragWithMouse(x, middleOnScreen(r, top), screenPoint(r, top.homeX + top.w / 2.0, top.homeY + top.h / 2.0));
  r = waitForReport(report, [](const Report& r) { return r.placed == 1; });
  close(first, r);
  ASSERT_EQ(std::distance(std::filesystem::directory_iterator(data + "/tessellix"), {}), 1) << "one save file";

  Spawned second = start(program);
  Report again = waitForReport(report, [](const Report& r) { return r.phase == "playing" && r.restored; });
  ASSERT_EQ(again.pieces.size(), r.pieces.size());
  for (const Report::Piece& p : r.pieces) {
    const Report::Piece& q = pieceOf(again, p.index);
    EXPECT_EQ(q.x, p.x) << p.index;
    EXPECT_EQ(q.y, p.y) << p.index;
    EXPECT_EQ(q.placed, p.placed) << p.index;
  }
  EXPECT_EQ(again.placed, 1);
  close(second, again);

  for (const auto& entry : std::filesystem::directory_iterator(data + "/tessellix")) writeFile(entry.path(), "junk");
  std::filesystem::remove(report);
  Spawned third = start(program);
  Report fresh = waitForReport(report, [](const Report& r) { return r.phase == "preview"; });
  EXPECT_FALSE(fresh.restored);
  close(third, fresh);
  EXPECT_NE(readText(errors).find("is ignored"), std::string::npos) << readText(errors);
}

TEST_F(PlayerWindowTest, OpeningPicturePrescrambleSoundAndAWebAddressAtCompletion) {
  PageFields page;
  page.width = 200;
  page.height = 150;
  page.picture = "p.bmp";
  page.columns = "1";
  page.rows = "1";
  page.prescramble = true;
  page.thumbnails = false;
  page.opening = "C:\\pics\\hello.bmp";
  page.completion = "www.example.org/done";
  page.sound = "C:\\snd\\tune.wav";
  page.loop = true;
  std::string program = makePuzzleProgram(
      dir, {{"C:\\out\\p.html", puzzlePage(page)},
            {"C:\\pics\\p.bmp", pictureBmp(200, 150)},
            {"C:\\pics\\hello.bmp", bmp24(40, 30, [](int, int) { return Color{250, 20, 20}; })},
            {"C:\\snd\\tune.wav", wav16(8000, std::vector<std::int16_t>(8000, 1000))}});
  // The opener records what it was given instead of starting a browser.
  std::string opener = dir.file("opener.sh"), opened = dir.file("opened.txt");
  writeFile(opener, "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + opened + "'\n");
  chmod(opener.c_str(), 0755);
  // A sound card that is not there.
  std::string noCard = dir.file("asound.conf");
  writeFile(noCard, "pcm.!default { type hw card 31 }\n");
  Spawned player = start(program, {{"TX_PLAYER_OPENER", opener}, {"ALSA_CONFIG_PATH", noCard}});

  Report r = waitForScreen(report, [](const Report& r) { return r.phase == "opening"; });
  Screenshot shot = takeScreenshot(x, dir.folder());
  const std::uint8_t* middle = shot.pixel(r.windowX + r.width / 2, r.windowY + r.height / 2);
  EXPECT_EQ(middle[0], 250);
  EXPECT_EQ(middle[1], 20);

  ASSERT_EQ(x.run({"xdotool", "mousemove", at(r.windowX + 100), at(r.windowY + 75), "click", "1"}), 0);
  r = waitForReport(report, [](const Report& r) { return r.phase == "playing"; });
  EXPECT_EQ(r.buttonW, 0) << "no preview button when thumbnails are off";
  ASSERT_EQ(r.pieces.size(), 1u);
  const Report::Piece piece = r.pieces.front();
  dragWithMouse(x, middleOnScreen(r, piece), screenPoint(r, piece.w / 2.0, piece.h / 2.0));
  r = waitForReport(report, [](const Report& r) { return r.phase == "complete"; });

  auto deadline = Clock::now() + 10s;
  while (readText(opened).empty() && Clock::now() < deadline) std::this_thread::sleep_for(20ms);
  EXPECT_EQ(readText(opened), "http://www.example.org/done\n");

  close(player, r);
  // Without a sound device the puzzle plays silently and says why.
  EXPECT_NE(readText(errors).find("playing silently"), std::string::npos) << readText(errors);
}

TEST_F(PlayerWindowTest, APuzzleThatCannotBePlayedShowsOneMessageAndEndsWithAnError) {
  PageFields page;
  page.width = 20;
  page.height = 20;
  page.picture = "cat.bmp";
  struct Case {
    const char* what;
    std::vector<MemberFile> members;  // empty: the bare player without a puzzle
    int status;
    const char* says;
  };
  const std::vector<Case> cases = {
      {"no puzzle appended", {}, 2, "trailer"},
      {"picture missing", {{"page.html", puzzlePage(page)}, {"C:\\dog.bmp", pictureBmp(20, 20)}}, 4, "cat.bmp"},
      {"picture broken", {{"page.html", puzzlePage(page)}, {"C:\\cat.bmp", "BM broken"}}, 5, "cat.bmp"},
  };
  for (const Case& c : cases) {
    std::string program = dir.file("bad.exe");
    if (c.members.empty()) {
      writeFile(program, readText(kPlayer));
      chmod(program.c_str(), 0755);
    } else {
      program = makePuzzleProgram(dir, c.members, "bad.exe");
    }
    Spawned player = start(program);
    // The message window comes up and waits for its button.
    ASSERT_EQ(x.run({"xdotool", "search", "--sync", "--name", "^Puzzle$"}), 0) << c.what;
    EXPECT_EQ(waitForExit(player.pid, 300ms), std::nullopt) << c.what << ": ended before the message was read";
    // The message comes up under the pointer, which gives it the keys.
    ASSERT_EQ(x.run({"xdotool", "key", "Return"}), 0);
    auto status = waitForExit(player.pid, 10s);
    if (!status) stopProgram(player.pid);
    EXPECT_EQ(status, c.status) << c.what;
    std::string said = readText(errors);
    EXPECT_NE(said.find(c.says), std::string::npos) << c.what << ": " << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  }
}


TEST_F(PlayerWindowTest, APictureLargerThanTheScreenIsScaledDownToFit) {
  PageFields page;
  page.width = 1600;
  page.height = 1000;
  page.picture = "big.bmp";
  page.columns = "20";
  page.rows = "10";
  const std::string bmp = pictureBmp(1600, 1000);
  std::string program = makePuzzleProgram(dir, {{"big.html", puzzlePage(page)}, {"big.bmp", bmp}});
  Spawned player = start(program);
  Report r = waitForScreen(report, [](const Report& r) { return r.phase == "preview"; });
  // The screen is 1024 x 768; the window keeps a margin, the board the picture's shape.
  EXPECT_EQ(r.width, 976);
  EXPECT_EQ(r.height, 720);
  EXPECT_EQ(r.boardWidth, 976);
  EXPECT_EQ(r.boardHeight, 610);
  EXPECT_TRUE(r.windowX >= 0 && r.windowY >= 0 && r.windowX + r.width <= 1024 && r.windowY + r.height <= 768);
  Image expected = resized(decodePicture(std::vector<std::uint8_t>(bmp.begin(), bmp.end())), 976, 610);
  EXPECT_EQ(boardDifference(takeScreenshot(x, dir.folder()), r, expected), 0.0);
  close(player, r);
}

// Once the window shows, the picture is decoded again for zooming in: at
// the deepest zoom a piece shows the picture's own pixels, here a
// checkerboard of single pixels that the board, smaller than the picture,
// can only show as an even colour.
TEST_F(PlayerWindowTest, APictureLargerThanTheWindowStaysSharpWhenZoomedIn) {
  PageFields page;
  page.width = 1600;
  page.height = 1000;
  page.picture = "fine.bmp";
  page.columns = "20";
  page.rows = "10";
  auto fine = [](int x, int y) { return (x + y) % 2 ? Color{255, 255, 255} : Color{20, 40, 60}; };
  std::string program = makePuzzleProgram(dir, {{"fine.html", puzzlePage(page)}, {"fine.bmp", bmp24(1600, 1000, fine)}});
  Spawned player = start(program);
  Report r = waitForReport(report, [](const Report& r) { return r.phase == "preview" && r.detailWidth > 0; });
  EXPECT_EQ(r.boardWidth, 976);
  EXPECT_EQ(r.detailWidth, 1600) << "the whole picture, less than four times the board";
  EXPECT_EQ(r.detailHeight, 1000);
  ASSERT_EQ(x.run({"xdotool", "mousemove", at(r.windowX + 10), at(r.windowY + 10), "click", "1"}), 0);
  r = waitForReport(report, [](const Report& r) { return r.phase == "playing"; });

  // The topmost piece to the board's middle, then "+" up to the deepest zoom.
  const Report::Piece moved = r.pieces.front();
  dragWithMouse(x, middleOnScreen(r, moved), screenPoint(r, 488, 305));
  r = waitForReport(report, [&](const Report& r) { return pieceOf(r, moved.index).x != moved.x; });
  while (r.scale < 4 - 1e-9) {
    const double before = r.scale;
    ASSERT_EQ(x.run({"xdotool", "key", "plus"}), 0);
    r = waitForScreen(report, [before](const Report& r) { return r.scale > before; });
  }
  const Report::Piece top = pieceOf(r, moved.index);
  ASSERT_EQ(r.pieces.front().index, top.index);

  // The middle third of the piece's cell each way, against the picture's
  // pixel under each screen pixel's centre.
  const Screenshot shot = takeScreenshot(x, dir.folder());
  double sum = 0;
  long count = 0;
  for (int row = 0; row < r.height; ++row)
    for (int column = 0; column < r.width; ++column) {
      const double bx = (column + 0.5 - r.offsetX) / r.scale - (top.x - top.homeX);
      const double by = (row + 0.5 - r.offsetY) / r.scale - (top.y - top.homeY);
      if (bx < top.homeX + top.w / 3.0 || bx >= top.homeX + top.w * 2 / 3.0 || by < top.homeY + top.h / 3.0 ||
          by >= top.homeY + top.h * 2 / 3.0)
        continue;
      const Color want = fine(static_cast<int>(std::floor(bx * 1600 / r.boardWidth)),
                              static_cast<int>(std::floor(by * 1000 / r.boardHeight)));
      const std::uint8_t* got = shot.pixel(r.windowX + column, r.windowY + row);
      sum += std::abs(got[0] - want.r) + std::abs(got[1] - want.g) + std::abs(got[2] - want.b);
      count += 3;
    }
  ASSERT_GT(count, 3 * 400) << "the piece's middle is on the screen";
  EXPECT_LT(sum / count, 2.0) << "mean difference per channel from the picture's own pixels";
  close(player, r);
}

// Solved, the finished picture fills the view whatever the zoom was,
// keeping its shape, centred; a new window size fits it again.
TEST_F(PlayerWindowTest, TheSolvedPictureFillsTheWindowKeepingItsShape) {
  std::string program =
      makePuzzleProgram(dir, {{"p.html", puzzlePage(patternPage("2", "2"))}, {"Pattern.bmp", pictureBmp(400, 300)}});
  Spawned player = start(program);
  Report r = waitForReport(report, [](const Report& r) { return r.phase == "preview"; });
  ASSERT_EQ(x.run({"xdotool", "mousemove", at(r.windowX + 200), at(r.windowY + 150), "click", "1"}), 0);
  r = waitForReport(report, [](const Report& r) { return r.phase == "playing"; });
  const double playScale = r.scale;
  r = solveWithMouse(x, report, r);
  const Image picture = patternPicture(400, 300);
  for (const auto& [width, height] : {std::pair{0, 0}, std::pair{500, 600}}) {
    if (width > 0) {
      ASSERT_EQ(x.run({"xdotool", "search", "--name", "^Window Test", "windowsize", at(width), at(height)}), 0);
      r = waitForScreen(report, [&](const Report& r) { return r.width == width && r.height == height; });
    } else {
      r = waitForScreen(report, [](const Report& r) { return r.phase == "solved"; });
    }
    SCOPED_TRACE(std::to_string(r.width) + " x " + std::to_string(r.height));
    const double fitted = std::min(double(r.viewWidth) / r.boardWidth, double(r.viewHeight) / r.boardHeight);
    EXPECT_NEAR(r.scale, fitted, 1e-9) << "the board fills the view (in play: " << playScale << ")";
    EXPECT_NEAR(r.offsetX, (r.viewWidth - r.boardWidth * r.scale) / 2, 1e-6);
    EXPECT_NEAR(r.offsetY, (r.viewHeight - r.boardHeight * r.scale) / 2, 1e-6);
    EXPECT_EQ(boardDifference(takeScreenshot(x, dir.folder()), r, picture), 0.0);
  }
  r = waitForReport(report, [](const Report& r) { return r.phase == "complete"; });
  EXPECT_NEAR(r.scale, std::min(double(r.viewWidth) / r.boardWidth, double(r.viewHeight) / r.boardHeight), 1e-9);
  close(player, r);
}

// At the deepest zoom of a 50 x 40 puzzle a board pixel is several screen
// pixels wide. A piece of a picture of one colour shows nothing but its
// outline, bevel and shadow: drawn at the screen's scale, their steps from
// one screen pixel to the next follow the curve, not the board's grid.
TEST_F(PlayerWindowTest, AtTheDeepestZoomAPiecesOutlineIsAsFineAsTheScreen) {
  PageFields page;
  page.width = 1000;
  page.height = 800;
  page.picture = "plain.bmp";
  page.columns = "50";
  page.rows = "40";
  const std::string bmp = bmp24(1000, 800, [](int, int) { return Color{200, 150, 90}; });
  std::string program = makePuzzleProgram(dir, {{"plain.html", puzzlePage(page)}, {"plain.bmp", bmp}});
  Spawned player = start(program);
  Report r = waitForReport(report, [](const Report& r) { return r.phase == "preview"; });
  ASSERT_EQ(x.run({"xdotool", "mousemove", at(r.windowX + 10), at(r.windowY + 10), "click", "1"}), 0);
  r = waitForReport(report, [](const Report& r) { return r.phase == "playing"; });

  // The topmost piece to the board's middle, then the wheel over it until the zoom goes no deeper.
  const Report::Piece moved = r.pieces.front();
  dragWithMouse(x, middleOnScreen(r, moved), screenPoint(r, r.boardWidth / 2.0, r.boardHeight / 2.0));
  r = waitForScreen(report, [&](const Report& r) { return pieceOf(r, moved.index).x != moved.x; });
  const auto pointer = middleOnScreen(r, pieceOf(r, moved.index));
  ASSERT_EQ(x.run({"xdotool", "mousemove", at(pointer.first), at(pointer.second)}), 0);
  // The report after a notch may be the status line's clock, written before
  // the notch is handled, so the notches go on until the deepest scale (a
  // cell kLargestCellOnScreen pixels wide, kLeastLargestScale at least), not until one of
  // them seems to change nothing.
  const double deepest = std::max(formats::kLeastLargestScale, formats::kLargestCellOnScreen / moved.w);
  for (int notch = 0; notch < 60 && r.scale < deepest * (1 - 1e-9); ++notch) {
    const long sequence = r.sequence;
    ASSERT_EQ(x.run({"xdotool", "click", "4"}), 0);
    r = waitForScreen(report, [sequence](const Report& r) { return r.sequence > sequence; });
  }
  ASSERT_NEAR(r.scale, deepest, 1e-9 * deepest) << "the deepest zoom";
  ASSERT_GT(r.scale, 6) << "a board pixel at the deepest zoom";
  const Report::Piece top = pieceOf(r, moved.index);
  ASSERT_EQ(r.pieces.front().index, top.index);

  // The piece's cell with room for its tabs and shadow, inside the view.
  const auto [left, upper] = screenPoint(r, top.x - top.w * 0.5, top.y - top.h * 0.5);
  const auto [right, lower] = screenPoint(r, top.x + top.w * 1.5, top.y + top.h * 1.5);
  const Rect area = intersection(Rect{left - r.windowX, upper - r.windowY, right - left, lower - upper},
                                 Rect{0, 0, r.viewWidth, r.viewHeight});
  const Screenshot shot = takeScreenshot(x, dir.folder());
  const GridSteps steps =
      stepsOnTheBoardGrid([&](int wx, int wy) { return shot.pixel(r.windowX + wx, r.windowY + wy); }, area.x, area.y,
                          area.right(), area.bottom(), r.scale, r.offsetX, r.offsetY);
  std::printf("scale %.2f: %ld steps on the board's grid, %ld elsewhere (share on the grid %.3f)\n", r.scale,
              steps.onGrid, steps.elsewhere, steps.share());
  EXPECT_GT(steps.onGrid + steps.elsewhere, 500) << "the outline is on the screen";
  EXPECT_LT(steps.share(), 2 / r.scale) << "steps on the grid: " << steps.onGrid << ", elsewhere: " << steps.elsewhere;
  close(player, r);
}

// The whole road: the console front end makes a Linux puzzle with the
// built player; the made program unpacks its puzzle program, runs it, and
// removes what it unpacked once the puzzle closes. A PNG picture
// (interlaced, as editors often save them) travels the same road as a
// bitmap, decoded pixel for pixel.
TEST_F(PlayerWindowTest, APuzzleMadeByTheToolIsUnpackedShownAndSolved) {
  namespace fs = std::filesystem;
  fs::copy(TX_PROGRAM_DIR, dir.file("program"), fs::copy_options::recursive | fs::copy_options::copy_symlinks);
  fs::create_directories(dir.file("pics"));
  fs::create_directories(dir.file("cache"));
  fs::create_directories(dir.file("tmp"));
  const auto png = tx::testing::pngOf({.width = 300, .height = 200, .interlaced = true}, [](int x, int y) {
    const Color c = testPattern(x, y);
    return tx::testing::Rgba{c.r, c.g, c.b};
  });
  const struct {
    std::string name, bytes;
  } pictures[] = {{"Pattern", pictureBmp(300, 200)}, {"Interlaced", std::string(png.begin(), png.end())}};
  const std::map<std::string, std::string> sandbox = {{"XDG_CACHE_HOME", dir.file("cache")},
                                                      {"TMPDIR", dir.file("tmp")}};
  const Image picture = patternPicture(300, 200);
  for (const auto& [name, bytes] : pictures) {
    const std::string file = dir.file("pics/" + name + (name == "Pattern" ? ".bmp" : ".png"));
    SCOPED_TRACE(file);
    writeFile(file, bytes);
    Spawned make = spawnProgram({dir.file("program/tessellix-cli"), "make", "--picture", file, "--build", "windows",
                                 "--for", "linux", "--columns", "3", "--rows", "2", "--title", "Made By The Tool"},
                                sandbox, dir.file("make.txt"), dir.file("make-errors.txt"));
    ASSERT_EQ(waitForExit(make.pid, 60s), 0) << readText(dir.file("make-errors.txt"));
    // A Linux puzzle program goes without ".exe".
    ASSERT_TRUE(fs::exists(dir.file("pics/" + name))) << readText(dir.file("make.txt"));

    Spawned program = start(dir.file("pics/" + name), sandbox);
    Report r = waitForReport(report, [](const Report& r) { return r.phase == "preview"; });
    ASSERT_EQ(r.boardWidth, 300);
    ASSERT_EQ(x.run({"xdotool", "search", "--name", "^Made By The Tool$"}), 0);
    r = waitForScreen(report, [](const Report& r) { return r.phase == "preview"; });
    EXPECT_EQ(boardDifference(takeScreenshot(x, dir.folder()), r, picture), 0.0);

    ASSERT_EQ(x.run({"xdotool", "mousemove", at(r.windowX + 150), at(r.windowY + 100), "click", "1"}), 0);
    r = waitForReport(report, [](const Report& r) { return r.phase == "playing"; });
    EXPECT_GT(boardDifference(takeScreenshot(x, dir.folder()), r, picture), 0.95);
    ASSERT_EQ(r.total, 6);
    r = solveWithMouse(x, report, r);
    r = waitForReport(report, [](const Report& r) { return r.phase == "complete"; });
    close(program, r);
    EXPECT_TRUE(fs::is_empty(dir.file("tmp"))) << "the unpacked puzzle was left in the temporary folder";
  }

  // The same puzzle cut short, as a copy that broke off: the friend reads
  // in plain words what happened and what to do, in a window and on the
  // terminal, with the detail on the line below.
  // A Linux puzzle program goes without ".exe".
  const std::string whole = readText(dir.file("pics/Pattern")), cut = dir.file("pics/Cut Short");
  ASSERT_FALSE(whole.empty()) << "the puzzle program to cut short";
  writeFile(cut, whole.substr(0, whole.size() * 3 / 5));
  chmod(cut.c_str(), 0755);
  Spawned broken = start(cut, sandbox);
  ASSERT_EQ(x.run({"xdotool", "search", "--sync", "--name", "^RozURI32$"}), 0) << "the message window";
  EXPECT_EQ(waitForExit(broken.pid, 300ms), std::nullopt) << "ended before the message was read";
  ASSERT_EQ(x.run({"xdotool", "mousemove", "512", "384", "key", "Return"}), 0);
  const auto status = waitForExit(broken.pid, 10s);
  if (!status) stopProgram(broken.pid);
  EXPECT_EQ(status, 1);
  const std::string said = readText(errors);
  EXPECT_EQ(said.rfind("RozURI32: " + std::string(formats::kDamagedPuzzleText) + "\nRozURI32: ", 0), 0u) << said;
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 2) << said;
  EXPECT_TRUE(fs::is_empty(dir.file("tmp"))) << "nothing was left behind";
}

// ALSA's file output stands in for a sound card: what the player plays is
// written to a file, once or over and over.
TEST_F(PlayerWindowTest, TheSoundIsPlayedOnceOrRepeatedUntilThePuzzleCloses) {
  std::vector<std::int16_t> samples;
  for (int i = 0; i < 2000; ++i) samples.push_back(static_cast<std::int16_t>((i * 97) % 30000 - 15000));
  const std::string sound = wav16(8000, samples);
  const std::string raw = sound.substr(44);  // the samples as they reach the device
  for (bool loop : {false, true}) {
    PageFields page;
    page.width = 100;
    page.height = 100;
    page.picture = "p.bmp";
    page.sound = "C:\\snd\\Tune.wav";
    page.loop = loop;
    std::string program = makePuzzleProgram(
        dir, {{"p.html", puzzlePage(page)}, {"p.bmp", pictureBmp(100, 100)}, {"D:\\tune.WAV", sound}});
    const std::string played = dir.file(loop ? "looped.raw" : "once.raw"), config = dir.file("asound.conf");
    writeFile(config, "pcm.!default { type file slave.pcm { type null } file \"" + played + "\" format raw }\n");
    Spawned player = start(program, {{"ALSA_CONFIG_PATH", config}});
    Report r = waitForReport(report, [](const Report& r) { return r.phase == "preview"; });
    // Played once: the whole sound; repeated: three times over while the window is open.
    const size_t wanted = loop ? raw.size() * 3 : raw.size();
    auto deadline = Clock::now() + 10s;
    while (readText(played).size() < wanted && Clock::now() < deadline) std::this_thread::sleep_for(20ms);
    ASSERT_EQ(x.run({"xdotool", "mousemove", at(r.windowX + 5), at(r.windowY + r.height - 5), "key", "Escape"}), 0);
    EXPECT_EQ(waitForExit(player.pid, 10s), 0) << "the repeating sound ends with the window";
    // Read once the program has ended, so the file holds all that was played.
    std::string output = readText(played);
    if (loop) {
      ASSERT_GE(output.size(), wanted);
      EXPECT_EQ(output.substr(0, raw.size()), raw);
      EXPECT_EQ(output.substr(raw.size(), raw.size()), raw);
    } else {
      EXPECT_EQ(output, raw) << "played once, nothing more";
    }
    EXPECT_EQ(readText(errors).find("silently"), std::string::npos) << readText(errors);
  }
}

TEST(PlayerWithoutDisplay, SaysSoAndEndsWithAnError) {
  TempDir dir;
  PageFields page;
  page.picture = "cat.bmp";
  std::string program = makePuzzleProgram(dir, {{"page.html", puzzlePage(page)}, {"cat.bmp", pictureBmp(20, 20)}});
  Spawned player = spawnProgram({program}, {{"DISPLAY", ""}, {"TX_PLAYER_REPORT", ""}}, {}, dir.file("err.txt"));
  EXPECT_EQ(waitForExit(player.pid, 10s), 1);
  EXPECT_NE(readText(dir.file("err.txt")).find("no display"), std::string::npos);
}

}  // namespace
}  // namespace tx::player
