// Windows puzzles made by the console front end, run under Wine in a real
// window of the test's own X server: Cat.exe unpacks and starts the Windows
// player, whose window carries the title and shows the picture pixel for
// pixel; real drags solve it; after it closes, the extraction folder is
// gone. Pictures of other kinds show in their colours: a JPEG read through
// WIC, a metafile and an icon through GDI+. A game closed is taken up
// again by the next run.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "player/grid_steps.h"
#include "player/jpeg_writer.h"
#include "support/app_fixture.h"
#include "player/puzzle_files.h"
#include "player/x_session.h"
#include "support/temp_dir.h"
#include "windows/wine.h"
#include "zip/zlib_zip_reader.h"

namespace tx::player {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace testing;
using tx::testing::TempDir;
using tx::testing::winePath;
using tx::testing::writeFile;

std::string at(int v) { return std::to_string(v); }

std::vector<std::string> tempEntries() {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(tx::testing::wineTempFolder()))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// An enhanced metafile of 100 x 50 device pixels: a red rectangle with the
// default black pen around it.
std::string redRectangleEmf() {
  std::string records;
  const auto u32 = [&](std::uint32_t v) { appendInt32(records, static_cast<std::int32_t>(v)); };
  u32(39), u32(24), u32(1), u32(0), u32(0x000000FF), u32(0);  // a solid red brush as object 1
  u32(37), u32(12), u32(1);                                   // selected
  u32(43), u32(24), u32(0), u32(0), u32(99), u32(49);         // the rectangle
  u32(14), u32(20), u32(0), u32(16), u32(20);                 // end of file
  std::string header;
  const std::uint32_t total = 88 + static_cast<std::uint32_t>(records.size());
  for (std::uint32_t v : {1u, 88u, 0u, 0u, 99u, 49u, 0u, 0u, 2645u, 1322u, 0x464D4520u, 0x10000u, total, 5u})
    appendInt32(header, static_cast<std::int32_t>(v));
  header += std::string("\x02\x00\x00\x00", 4);  // two handles, reserved
  for (std::uint32_t v : {0u, 0u, 0u, 1920u, 1080u, 508u, 286u}) appendInt32(header, static_cast<std::int32_t>(v));
  return header + records;
}

// A 64 x 64 icon of 32-bit pixels: blue on the left, yellow on the right.
std::string twoColourIcon() {
  const int size = 64;
  std::string image;
  for (std::uint32_t v : {40u, 64u, 128u}) appendInt32(image, static_cast<std::int32_t>(v));  // height doubled
  image += std::string("\x01\x00\x20\x00", 4);
  for (int i = 0; i < 6; ++i) appendInt32(image, 0);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) image += x < size / 2 ? std::string("\xFF\x00\x00\xFF", 4) : std::string("\x00\xFF\xFF\xFF", 4);
  image += std::string(size * size / 8, '\0');  // the AND mask: all shown
  std::string icon = std::string("\x00\x00\x01\x00\x01\x00", 6);
  icon += static_cast<char>(size);
  icon += static_cast<char>(size);
  icon += std::string("\x00\x00\x01\x00\x20\x00", 6);
  appendInt32(icon, static_cast<std::int32_t>(image.size()));
  appendInt32(icon, 22);
  return icon + image;
}

// A bitmap of 32-bit pixels with alpha bit fields (red, green, blue and
// alpha masks after the info header), which GDI+ under Wine does not read.
std::string alphaBitfieldBitmap(int width, int height, const PixelFunction& pixel) {
  tx::testing::BmpLayout layout{.width = width, .height = height, .bitCount = 32, .compression = 6,
                                .masks = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000}};
  for (int y = height - 1; y >= 0; --y)
    for (int x = 0; x < width; ++x) {
      const Color c = pixel(x, y);
      layout.pixels.insert(layout.pixels.end(), {c.b, c.g, c.r, 0x80});  // the alpha is not shown
    }
  const auto bytes = tx::testing::bmpBytes(layout);
  return std::string(bytes.begin(), bytes.end());
}

class WindowsPlayerTest : public ::testing::Test {
 protected:
  // Whatever a test started (a maker from a puzzle's M outlives the puzzle)
  // ends with the Wine server, before this test's display goes.
  void TearDown() override { tx::testing::endWineServer(); }

  void SetUp() override {
    tx::testing::endWineServer();
    fs::copy(TX_PROGRAM_DIR, dir.file("program"), fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    for (const char* folder : {"pics", "cache", "tmp"}) fs::create_directories(dir.file(folder));
    // Games kept by earlier runs (%LOCALAPPDATA%\Tessellix) would be
    // restored and skip the picture shown first.
    for (const auto& user : fs::directory_iterator(fs::path(TX_WINEPREFIX) / "drive_c" / "users"))
      fs::remove_all(user.path() / "AppData" / "Local" / "Tessellix");
    tempBefore_ = tempEntries();
  }

  // Makes a Windows puzzle from `picture` with the console front end.
  std::string make(const std::string& picture, const std::string& title, const std::string& grid = "2",
                   const std::string& rows = "2") {
    const std::map<std::string, std::string> sandbox = {{"XDG_CACHE_HOME", dir.file("cache")}, {"TMPDIR", dir.file("tmp")}};
    Spawned maker = spawnProgram({dir.file("program/tessellix-cli"), "make", "--picture", picture, "--build", "windows",
                                  "--columns", grid, "--rows", rows, "--title", title},
                                 sandbox, dir.file("make.txt"), dir.file("make-errors.txt"));
    EXPECT_EQ(waitForExit(maker.pid, 60s), 0) << readText(dir.file("make-errors.txt"));
    return fs::path(picture).replace_extension(".exe").string();
  }

  // Runs the made program under Wine on the test's display, with `extra`
  // added to its environment.
  Spawned run(const std::string& program, const std::map<std::string, std::string>& extra = {}) {
    std::map<std::string, std::string> environment = {{"DISPLAY", x.display()},
                                                      {"WINEPREFIX", TX_WINEPREFIX},
                                                      {"WINEDEBUG", "-all"},
                                                      {"TX_PLAYER_REPORT", winePath(report)},
                                                      {"TX_PLAYER_MESSAGES", winePath(dir.file("messages.txt"))}};
    environment.insert(extra.begin(), extra.end());
    return spawnProgram({"wine", program}, environment, dir.file("stdout.txt"), dir.file("stderr.txt"));
  }

  void closeAndCheckTheFolderIsGone(const Report& r, const Spawned& program) {
    ASSERT_EQ(x.run({"xdotool", "mousemove", at(r.windowX + 5), at(r.windowY + 5), "click", "1", "key", "Escape"}), 0);
    EXPECT_EQ(waitForExit(program.pid, 30s), 0);
    EXPECT_EQ(tempEntries(), tempBefore_) << "the extraction folder was left behind";
  }

  TempDir dir;
  XServer x{"1024x768x24"};
  std::string report = dir.file("report.txt");
  std::vector<std::string> tempBefore_;
};

// The share of the board's pixels on screen that differ from `expected`.
double differenceFrom(const Screenshot& shot, const Report& r, const PixelFunction& expected) {
  return boardDifferenceFrom(shot, r, expected);
}

// The share of the board's pixels differing from `expected` on the screen
// as it is now; wait for the player's "painted" report (waitForScreen) first.
double screenDifferenceFrom(const XServer& x, const std::string& folder, const Report& r, const PixelFunction& expected) {
  return differenceFrom(takeScreenshot(x, folder), r, expected);
}

TEST_F(WindowsPlayerTest, CatExeOpensItsTitledWindowShowsThePictureIsSolvedAndLeavesNothingBehind) {
  writeFile(dir.file("pics/Cat.bmp"), bmp24(300, 200, testPattern));
  const std::string cat = make(dir.file("pics/Cat.bmp"), "Cat Puzzle", "3");
  ASSERT_TRUE(fs::exists(cat));
  ASSERT_EQ(readText(cat).substr(0, 2), "MZ") << "Cat.exe is a Windows program";

  const auto started = Clock::now();
  Spawned program = run(cat);
  Report r = waitForReport(report, [](const Report& r) { return r.phase == "preview"; }, 60s);
  std::printf("Cat.exe under Wine: window shown %.0f ms after the start\n",
              std::chrono::duration<double, std::milli>(Clock::now() - started).count());
  ASSERT_EQ(r.boardWidth, 300);
  ASSERT_EQ(r.boardHeight, 200);
  ASSERT_EQ(x.run({"xdotool", "search", "--name", "^Cat Puzzle$"}), 0) << "the window's title";
  r = waitForScreen(report, [](const Report& r) { return r.phase == "preview"; }, 60s);
  EXPECT_EQ(screenDifferenceFrom(x, dir.folder(), r, testPattern), 0.0) << "the picture, pixel for pixel";

  const auto [middleX, middleY] = onScreen(r, 150, 100);
  ASSERT_EQ(x.run({"xdotool", "mousemove", at(middleX), at(middleY), "click", "1"}), 0);
  r = waitForScreen(report, [](const Report& r) { return r.phase == "playing"; });
  EXPECT_GT(screenDifferenceFrom(x, dir.folder(), r, testPattern), 0.4)
      << "the pieces are scattered";
  ASSERT_EQ(r.total, 6);
  for (int placed = r.placed + 1; placed <= r.total; ++placed) {
    const Report::Piece& top = r.pieces.front();
    const auto [fromX, fromY] = onScreen(r, top.x + top.w / 2.0, top.y + top.h / 2.0);
    const auto [homeX, homeY] = onScreen(r, top.homeX + top.w / 2.0, top.homeY + top.h / 2.0);
    const int toX = homeX + 1, toY = homeY - 1;
    ASSERT_EQ(x.run({"xdotool", "mousemove", at(fromX), at(fromY), "mousedown", "1", "mousemove", at((fromX + toX) / 2),
                     at((fromY + toY) / 2), "mousemove", at(toX), at(toY), "mouseup", "1"}),
              0);
    r = waitForReport(report, [placed](const Report& r) { return r.placed == placed; });
    // The title follows the game (xdotool waits for it, within x.run's 20 seconds).
    if (placed == 1) {
      EXPECT_EQ(x.run({"xdotool", "search", "--sync", "--name", "^Cat Puzzle - placed 1 of 6$"}), 0) << "the title in play";
    }
  }
  // The finished picture stays a moment with the time it took, then the puzzle is complete.
  EXPECT_EQ(r.phase, "solved");
  EXPECT_EQ(x.run({"xdotool", "search", "--sync", "--name", "^Cat Puzzle - Solved in 0:[0-9][0-9]$"}), 0)
      << "the title solved";
  r = waitForReport(report, [](const Report& r) { return r.phase == "complete"; });
  closeAndCheckTheFolderIsGone(r, program);
}

// The game is kept in %LOCALAPPDATA%\Tessellix when the window closes and
// taken up again by the next run of the same puzzle.
TEST_F(WindowsPlayerTest, ClosingAndRunningTheSamePuzzleAgainRestoresTheArrangement) {
  writeFile(dir.file("pics/Kept.bmp"), bmp24(300, 200, testPattern));
  const std::string kept = make(dir.file("pics/Kept.bmp"), "Kept", "3");
  Spawned first = run(kept);
  Report r = waitForReport(report, [](const Report& r) { return r.phase == "preview"; }, 60s);
  const auto [middleX, middleY] = onScreen(r, 150, 100);
  ASSERT_EQ(x.run({"xdotool", "mousemove", at(middleX), at(middleY), "click", "1"}), 0);
  r = waitForReport(report, [](const Report& r) { return r.phase == "playing"; });
  const Report::Piece top = r.pieces.front();
  const auto [fromX, fromY] = onScreen(r, top.x + top.w / 2.0, top.y + top.h / 2.0);
  const auto [homeX, homeY] = onScreen(r, top.homeX + top.w / 2.0, top.homeY + top.h / 2.0);
  ASSERT_EQ(x.run({"xdotool", "mousemove", at(fromX), at(fromY), "mousedown", "1", "mousemove", at((fromX + homeX) / 2),
                   at((fromY + homeY) / 2), "mousemove", at(homeX), at(homeY), "mouseup", "1"}),
            0);
  r = waitForReport(report, [](const Report& r) { return r.placed == 1; });
  ASSERT_EQ(x.run({"xdotool", "key", "Escape"}), 0);
  ASSERT_EQ(waitForExit(first.pid, 30s), 0);
  int saves = 0;
  for (const auto& user : fs::directory_iterator(fs::path(TX_WINEPREFIX) / "drive_c" / "users"))
    if (fs::is_directory(user.path() / "AppData" / "Local" / "Tessellix"))
      for (const auto& entry : fs::directory_iterator(user.path() / "AppData" / "Local" / "Tessellix"))
        saves += entry.path().extension() == ".save";
  ASSERT_EQ(saves, 1) << "one save file";

  fs::remove(report);
  Spawned second = run(kept);
  const Report again = waitForReport(report, [](const Report& r) { return r.phase == "playing" && r.restored; }, 60s);
  EXPECT_EQ(again.placed, 1);
  ASSERT_EQ(again.pieces.size(), r.pieces.size());
  for (const Report::Piece& p : r.pieces) {
    const auto q = std::find_if(again.pieces.begin(), again.pieces.end(),
                                [&](const Report::Piece& q) { return q.index == p.index; });
    ASSERT_NE(q, again.pieces.end()) << p.index;
    EXPECT_EQ(q->x, p.x) << p.index;
    EXPECT_EQ(q->y, p.y) << p.index;
    EXPECT_EQ(q->placed, p.placed) << p.index;
  }
  closeAndCheckTheFolderIsGone(again, second);
}

// At the deepest zoom of a 50 x 40 puzzle a board pixel is several screen
// pixels wide: a piece of a picture of one colour shows only its outline,
// bevel and shadow, and they follow the curve from one screen pixel to the
// next instead of the board's grid.
TEST_F(WindowsPlayerTest, AtTheDeepestZoomAPiecesOutlineIsAsFineAsTheScreen) {
  writeFile(dir.file("pics/Plain.bmp"), bmp24(1000, 800, [](int, int) { return Color{200, 150, 90}; }));
  const std::string plain = make(dir.file("pics/Plain.bmp"), "Plain", "50", "40");
  Spawned program = run(plain);
  Report r = waitForReport(report, [](const Report& r) { return r.phase == "preview"; }, 60s);
  const auto [middleX, middleY] = onScreen(r, r.boardWidth / 2.0, r.boardHeight / 2.0);
  ASSERT_EQ(x.run({"xdotool", "mousemove", at(middleX), at(middleY), "click", "1"}), 0);
  r = waitForReport(report, [](const Report& r) { return r.phase == "playing"; });

  // The topmost piece to the board's middle, then "+" until the zoom goes no deeper.
  const Report::Piece moved = r.pieces.front();
  const auto [fromX, fromY] = onScreen(r, moved.x + moved.w / 2.0, moved.y + moved.h / 2.0);
  ASSERT_EQ(x.run({"xdotool", "mousemove", at(fromX), at(fromY), "mousedown", "1", "mousemove",
                   at((fromX + middleX) / 2), at((fromY + middleY) / 2), "mousemove", at(middleX), at(middleY),
                   "mouseup", "1"}),
            0);
  r = waitForScreen(report, [&](const Report& r) {
    return r.pieces.front().index == moved.index && r.pieces.front().x != moved.x;
  });
  // The deepest zoom makes a cell 160 screen pixels wide (a scale of 4 at
  // least). The report after a press may be the status line's clock rather
  // than the press, so the presses go on until the scale is reached, not
  // until one of them seems to change nothing.
  const double deepest = std::max(4.0, 160.0 / moved.w);
  for (int press = 0; press < 60 && r.scale < deepest * (1 - 1e-9); ++press) {
    const long sequence = r.sequence;
    ASSERT_EQ(x.run({"xdotool", "key", "plus"}), 0);
    r = waitForScreen(report, [sequence](const Report& r) { return r.sequence > sequence; });
  }
  ASSERT_NEAR(r.scale, deepest, 1e-9 * deepest) << "the deepest zoom";
  ASSERT_GT(r.scale, 6) << "a board pixel at the deepest zoom";
  const Report::Piece top = r.pieces.front();
  ASSERT_EQ(top.index, moved.index);

  // The piece's cell with room for its tabs and shadow, inside the view.
  const auto [left, upper] = onScreen(r, top.x - top.w * 0.5, top.y - top.h * 0.5);
  const auto [right, lower] = onScreen(r, top.x + top.w * 1.5, top.y + top.h * 1.5);
  // The frame of the deepest zoom is on the screen (waitForScreen above).
  const Screenshot shot = takeScreenshot(x, dir.folder());
  const GridSteps steps =
      stepsOnTheBoardGrid([&](int wx, int wy) { return shot.pixel(r.windowX + wx, r.windowY + wy); },
                          std::max(0, left - r.windowX), std::max(0, upper - r.windowY),
                          std::min(r.viewWidth, right - r.windowX), std::min(r.viewHeight, lower - r.windowY), r.scale,
                          r.offsetX, r.offsetY);
  std::printf("Windows player at scale %.2f: %ld steps on the board's grid, %ld elsewhere (share on the grid %.3f)\n",
              r.scale, steps.onGrid, steps.elsewhere, steps.share());
  EXPECT_GT(steps.onGrid + steps.elsewhere, 500) << "the outline is on the screen";
  EXPECT_LT(steps.share(), 2 / r.scale) << "steps on the grid: " << steps.onGrid << ", elsewhere: " << steps.elsewhere;
  closeAndCheckTheFolderIsGone(r, program);
}

// Whether the maker's painted report (TX_UI_PAINTED) has that line within
// the limit: "window Tessellix" once its main window has drawn.
bool drawn(const std::string& paintedReport, const std::string& line, std::chrono::seconds limit) {
  const auto deadline = Clock::now() + limit;
  do {
    std::istringstream lines(readText(paintedReport));
    for (std::string l; std::getline(lines, l);)
      if (l == line) return true;
    std::this_thread::sleep_for(10ms);
  } while (Clock::now() < deadline);
  return false;
}

// The PE header's subsystem: 2 for a window program, 3 for a console one.
int peSubsystem(const std::string& program) {
  if (program.size() < 64 || program.substr(0, 2) != "MZ") return -1;
  const std::size_t pe = static_cast<unsigned char>(program[60]) | static_cast<unsigned char>(program[61]) << 8;
  if (program.size() < pe + 0x5E || program.substr(pe, 4) != std::string("PE\0\0", 4)) return -1;
  return static_cast<unsigned char>(program[pe + 0x5C]);
}

// The Windows maker itself, run under Wine, makes a Both puzzle laid out as
// the Linux maker lays it out (the stub, the 22-byte block, an archive of
// the one puzzle.exe holding the Windows player and its members), and the
// Cat.exe it made plays. Its tx.exe member is the Windows maker, which starts.
TEST_F(WindowsPlayerTest, TheWindowsMakerMakesAPuzzleThatPlaysAndCarriesItself) {
  fs::create_directories(dir.file("win"));
  writeFile(dir.file("win/Cat.bmp"), bmp24(300, 200, testPattern));
  writeFile(dir.file("pics/Cat.bmp"), bmp24(300, 200, testPattern));
  Spawned maker = spawnProgram({"wine", dir.file("program/tessellix-cli.exe"), "make", "--picture",
                                winePath(dir.file("win/Cat.bmp")), "--build", "both", "--columns", "3", "--rows", "2",
                                "--title", "Made On Windows"},
                               {{"WINEPREFIX", TX_WINEPREFIX}, {"WINEDEBUG", "-all"}}, dir.file("make.txt"),
                               dir.file("make-errors.txt"));
  ASSERT_EQ(waitForExit(maker.pid, 120s), 0) << readText(dir.file("make-errors.txt"));
  EXPECT_NE(readText(dir.file("make.txt")).find("A Windows puzzle program, and a puzzle web page have been created."),
            std::string::npos)
      << readText(dir.file("make.txt"));
  std::vector<std::string> made;
  for (const auto& entry : fs::directory_iterator(dir.file("win"))) made.push_back(entry.path().filename().string());
  std::sort(made.begin(), made.end());
  EXPECT_EQ(made, (std::vector<std::string>{"Cat.bmp", "Cat.exe", "Cat.html", "Cat.puzzle.html", "puzzle.class", "puzzle.js"}));

  // Beside it, the same picture made into a Windows puzzle by the Linux maker.
  const std::string windowsMade = readText(dir.file("win/Cat.exe"));
  const std::string linuxMade = readText(make(dir.file("pics/Cat.bmp"), "Made On Windows", "3"));
  const std::string stub = readText(dir.file("program/RozURI32.bin"));
  for (const std::string* program : {&windowsMade, &linuxMade}) {
    ASSERT_GT(program->size(), stub.size() + 22 + 4);
    EXPECT_EQ(program->substr(0, stub.size()), stub) << "the Windows stub comes first";
    EXPECT_EQ(program->substr(stub.size() + 22, 4), "PK\x03\x04") << "the archive follows the 22-byte block";
  }
  EXPECT_EQ(windowsMade.substr(stub.size(), 22), linuxMade.substr(stub.size(), 22)) << "the same self-extractor block";
  EXPECT_EQ(windowsMade.substr(stub.size(), 22), std::string("MPU\x4C\0\0\x0A\0\0\0puzzle.exe\x16\0", 22));
  // One member, puzzle.exe, at the same place with offsets that count the
  // stub; inside it the Windows player with the puzzle's members, the
  // Windows maker tx.exe among them.
  const auto windowsArchive = tx::testing::readWithZlib(dir.file("win/Cat.exe"));
  const auto linuxArchive = tx::testing::readWithZlib(dir.file("pics/Cat.exe"));
  const std::string player = readText(dir.file("program/runtime.dll"));
  const std::string maker64 = readText(dir.file("program/tx.exe"));
  for (const auto* reading : {&windowsArchive, &linuxArchive}) {
    ASSERT_TRUE(reading->ok) << reading->error;
    EXPECT_EQ(reading->unaccountedPrefix, 0u);
    ASSERT_EQ(reading->members.size(), 1u);
    EXPECT_EQ(reading->members[0].name, "puzzle.exe");
    EXPECT_EQ(reading->members[0].headerOffset, stub.size() + 22);
    EXPECT_EQ(reading->members[0].data.substr(0, player.size()), player);
    EXPECT_NE(reading->members[0].data.find(maker64), std::string::npos) << "tx.exe is in the puzzle";
  }
  EXPECT_EQ(windowsArchive.members[0].method, linuxArchive.members[0].method);

  // It plays.
  Spawned program = run(dir.file("win/Cat.exe"));
  Report r = waitForScreen(report, [](const Report& r) { return r.phase == "preview"; }, 60s);
  EXPECT_EQ(r.boardWidth, 300);
  EXPECT_EQ(r.boardHeight, 200);
  EXPECT_EQ(x.run({"xdotool", "search", "--name", "^Made On Windows$"}), 0) << "the window's title";
  EXPECT_EQ(screenDifferenceFrom(x, dir.folder(), r, testPattern), 0.0) << "the picture, pixel for pixel";
  closeAndCheckTheFolderIsGone(r, program);

  // Its maker: the program folder's tx.exe, a 64-bit Windows program, which starts.
  EXPECT_EQ(peSubsystem(maker64), 2) << "tx.exe is no Windows window program";
  EXPECT_EQ(maker64.substr(static_cast<unsigned char>(maker64[60]) | static_cast<unsigned char>(maker64[61]) << 8, 6),
            std::string("PE\0\0\x64\x86", 6))
      << "an x86-64 program";
  // It starts: its window comes up captioned "Tessellix", and Escape closes it.
  const std::string painted = dir.file("tx-painted.txt");
  Spawned tx = spawnProgram({"wine", dir.file("program/tx.exe")},
                            {{"DISPLAY", x.display()},
                             {"WINEPREFIX", TX_WINEPREFIX},
                             {"WINEDEBUG", "-all"},
                             {"TX_UI_PAINTED", winePath(painted)}},
                            dir.file("tx.txt"), dir.file("tx-errors.txt"));
  EXPECT_TRUE(drawn(painted, "window Tessellix", 30s)) << "tx.exe showed no window captioned Tessellix";
  x.run({"xdotool", "search", "--onlyvisible", "--name", "^Tessellix$", "key", "Escape"});
  EXPECT_EQ(waitForExit(tx.pid, 30s), 0);
}

// The folder that "Make your own puzzle" lays the maker out in: the
// prefix's %LOCALAPPDATA%\Tessellix\maker.
fs::path wineMakerFolder() {
  for (const auto& user : fs::directory_iterator(fs::path(TX_WINEPREFIX) / "drive_c" / "users"))
    if (fs::is_directory(user.path() / "AppData" / "Local")) return user.path() / "AppData" / "Local" / "Tessellix" / "maker";
  return {};
}

// Where the maker window's controls are: the forms themselves, built on
// test faces.
forms::Rect controlRect(const char* name) {
  static const tx::testing::AppFixture model;
  return model.app->pfmain.absoluteRect(model.app->pfmain.control(name));
}

// The client area's place on the screen of the visible window of that exact
// title (without a window manager the X window is the client area); nothing
// after `limit`. A window that has drawn is found at the first look, but
// xdotool's search fails outright when a window goes while it walks the
// tree (BadWindow), as the puzzle's windows may just then: it looks again.
std::optional<std::pair<int, int>> windowAt(const XServer& x, const std::string& folder, const std::string& title,
                                            std::chrono::seconds limit) {
  const std::string found = folder + "/window.txt";
  const auto deadline = Clock::now() + limit;
  do {
    const Spawned search = spawnProgram({"xdotool", "search", "--onlyvisible", "--name", "^" + title + "$",
                                         "getwindowgeometry", "--shell"},
                                        {{"DISPLAY", x.display()}}, found, "/dev/null");
    if (!waitForExit(search.pid, 20s)) stopProgram(search.pid);
    std::istringstream lines(readText(found));
    std::optional<int> left, top;
    for (std::string line; std::getline(lines, line);) {
      if (line.rfind("X=", 0) == 0) left = std::stoi(line.substr(2));
      if (line.rfind("Y=", 0) == 0) top = std::stoi(line.substr(2));
    }
    if (left && top) return std::pair{*left, *top};
    std::this_thread::sleep_for(200ms);
  } while (Clock::now() < deadline);
  return std::nullopt;
}

// "Make your own puzzle" in a Windows puzzle: M lays out the Windows maker
// it carries, with the player part of Cat.exe as runtime.dll, and starts its
// window; the maker outlives the puzzle (out of the stub's job) and its
// window makes a Windows puzzle of the example picture that came with it.
TEST_F(WindowsPlayerTest, MakeYourOwnPuzzleStartsTheCarriedMakerWhichOutlivesThePuzzleAndMakesOne) {
  writeFile(dir.file("pics/Cat.bmp"), bmp24(300, 200, testPattern));
  const std::string cat = make(dir.file("pics/Cat.bmp"), "Cat Puzzle");
  Spawned program = spawnProgram({"wine", cat},
                                 {{"DISPLAY", x.display()},
                                  {"WINEPREFIX", TX_WINEPREFIX},
                                  {"WINEDEBUG", "-all"},
                                  {"TX_PLAYER_REPORT", winePath(report)},
                                  {"TX_PLAYER_MESSAGES", winePath(dir.file("messages.txt"))},
                                  {"TX_UI_REPORT", winePath(dir.file("boxes.txt"))},
                                  {"TX_UI_PAINTED", winePath(dir.file("painted.txt"))}},
                                 dir.file("stdout.txt"), dir.file("stderr.txt"));
  Report r = waitForReport(report, [](const Report& r) { return r.phase == "preview" && r.painted == r.sequence; }, 60s);
  const auto started = Clock::now();
  ASSERT_EQ(x.run({"xdotool", "mousemove", at(r.windowX + 5), at(r.windowY + 5), "click", "1", "key", "m"}), 0);
  r = waitForReport(report, [](const Report& r) { return !r.maker.empty(); }, 60s);
  const fs::path folder = wineMakerFolder();
  ASSERT_EQ(r.maker.rfind("laid out (7 files written) and started: ", 0), 0u)
      << r.maker << "\n" << readText(dir.file("messages.txt"));
  // The maker is started with the puzzle's environment, its painted report included.
  ASSERT_TRUE(drawn(dir.file("painted.txt"), "window Tessellix", 60s)) << "the maker showed no window captioned Tessellix";
  std::printf("M to the maker's window under Wine: %.0f ms\n",
              std::chrono::duration<double, std::milli>(Clock::now() - started).count());
  EXPECT_EQ(readText((folder / "tx.exe").string()), readText(dir.file("program/tx.exe")));
  EXPECT_EQ(readText((folder / "runtime.dll").string()), readText(dir.file("program/runtime.dll")));
  EXPECT_EQ(readText((folder / "RozURI32.bin").string()), readText(dir.file("program/RozURI32.bin")));
  for (const char* name : {"puzzle.class", "puzzle.js", "puzinstruct.html", "example.jpg"})
    EXPECT_EQ(readText((folder / name).string()), readText(dir.file(std::string("program/") + name))) << name;
  EXPECT_EQ(readText((folder / "maker.version").string()).substr(0, 2), "0.");
  EXPECT_EQ(readText(dir.file("messages.txt")), "") << "nothing the maker needs is missing";

  // The puzzle ends and its folder goes; the maker's window stays.
  closeAndCheckTheFolderIsGone(r, program);
  EXPECT_EQ(x.run({"xdotool", "search", "--onlyvisible", "--name", "^Tessellix$"}), 0) << "the maker ended with the puzzle";

  // The maker's window makes a Windows puzzle of the example picture it
  // came with, as its user would: the picture typed into the picture box,
  // Build For Windows, Make Puzzle.
  fs::copy_file(folder / "example.jpg", dir.file("pics/Dog.jpg"));
  const auto maker = windowAt(x, dir.folder(), "Tessellix", 30s);
  ASSERT_TRUE(maker) << "no maker window to type into";
  const auto click = [&](const char* control) {
    const forms::Rect c = controlRect(control);
    ASSERT_EQ(x.run({"xdotool", "mousemove", at(maker->first + c.left + c.width / 2),
                     at(maker->second + c.top + c.height / 2), "click", "1"}),
              0)
        << control;
  };
  click("mainpicturebox");
  ASSERT_EQ(x.run({"xdotool", "type", "--delay", "20", winePath(dir.file("pics/Dog.jpg"))}), 0);
  click("windowsbutton");
  click("compilebutton");
  const std::string boxes = dir.file("boxes.txt");
  const std::string summary = "Puzzle has been created.  " + winePath(dir.file("pics/Dog.exe")) + " is";
  for (int i = 0; i < 1800 && readText(boxes).find(summary) == std::string::npos; ++i)
    std::this_thread::sleep_for(100ms);
  ASSERT_NE(readText(boxes).find(summary), std::string::npos) << "the maker's boxes:\n" << readText(boxes);
  ASSERT_EQ(x.run({"xdotool", "key", "Return"}), 0);  // the summary box has the focus
  const auto dog = tx::testing::readWithZlib(dir.file("pics/Dog.exe"));
  ASSERT_TRUE(dog.ok) << dog.error;
  ASSERT_EQ(dog.members.size(), 1u);
  EXPECT_EQ(dog.members[0].data.substr(0, readText(dir.file("program/runtime.dll")).size()),
            readText(dir.file("program/runtime.dll")));
  x.run({"xdotool", "search", "--onlyvisible", "--name", "^Tessellix$", "key", "Escape"});
}

TEST_F(WindowsPlayerTest, JpegMetafileIconAndBitmapPicturesShowInTheirColours) {
  struct Case {
    const char* file;
    std::string bytes;
    PixelFunction expected;  // at points well inside the picture, x in 64ths of its width
    int tolerance;           // per channel: a JPEG's colours come back within a few steps
  };
  // Red, green and blue bands (a blue or red swapped shows at once).
  const auto bands = [](int x, int) { return x < 24 ? Color{220, 40, 40} : x < 40 ? Color{40, 200, 40} : Color{40, 40, 220}; };
  const Case cases[] = {
      {"Red.emf", redRectangleEmf(), [](int, int) { return Color{255, 0, 0}; }, 0},
      {"Halves.ico", twoColourIcon(), [](int x, int) { return x < 32 ? Color{0, 0, 255} : Color{255, 255, 0}; }, 0},
      {"Bands.jpg", jpegOf(320, 240, false, [&](int x, int y) { return bands(x * 64 / 320, y); }, 95), bands, 8},
      {"Stripes.bmp", alphaBitfieldBitmap(128, 96, [&](int x, int y) { return bands(x * 64 / 128, y); }), bands, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    writeFile(dir.file(std::string("pics/") + c.file), c.bytes);
    const std::string program = make(dir.file(std::string("pics/") + c.file), c.file);
    fs::remove(report);
    Spawned player = run(program);
    // The player reports "painted" once the display has the frame.
    const Report r = waitForScreen(report, [](const Report& r) { return r.phase == "preview"; }, 60s);
    ASSERT_GT(r.boardWidth, 8);
    std::vector<std::vector<int>> got, wanted;
    const auto agree = [&] {
      for (size_t i = 0; i < got.size(); ++i)
        for (size_t k = 0; k < 3; ++k)
          if (std::abs(got[i][k] - wanted[i][k]) > c.tolerance) return false;
      return !got.empty();
    };
    const Screenshot shot = takeScreenshot(x, dir.folder());
    for (const auto& [fx, fy] : {std::pair{0.25, 0.5}, std::pair{0.75, 0.5}, std::pair{0.5, 0.25}, std::pair{0.3, 0.7}}) {
      const int px = static_cast<int>(r.boardWidth * fx), py = static_cast<int>(r.boardHeight * fy);
      const Color want = c.expected(px * 64 / r.boardWidth, py);
      const auto [sx, sy] = onScreen(r, px + 0.5, py + 0.5);
      const std::uint8_t* pixel = shot.pixel(sx, sy);
      got.push_back({pixel[0], pixel[1], pixel[2]});
      wanted.push_back({want.r, want.g, want.b});
    }
    EXPECT_TRUE(agree()) << "the colours at a quarter across, three quarters across, a quarter down, and (0.3, 0.7): "
                         << ::testing::PrintToString(got) << " for " << ::testing::PrintToString(wanted);
    closeAndCheckTheFolderIsGone(r, player);
  }
}

TEST_F(WindowsPlayerTest, APictureWindowsCannotDecodeGivesThePlayersErrorNotACrash) {
  PageFields page;
  page.picture = "Broken.bmp";
  std::string broken = bmp24(40, 30, testPattern);
  broken.resize(60);  // the header promises rows that are not there
  const std::string program = dir.file("puzzle.exe");
  writeFile(program, puzzleProgram(readText(dir.file("program/runtime.dll")),
                                   {{"C:\\out\\broken.html", puzzlePage(page)}, {"C:\\pics\\Broken.bmp", broken}}));
  Spawned player = run(program);
  EXPECT_EQ(waitForExit(player.pid, 60s), 5);
  const std::string messages = readText(dir.file("messages.txt"));
  EXPECT_EQ(messages.rfind("error: ", 0), 0u) << messages;
  EXPECT_NE(messages.find("Broken.bmp"), std::string::npos) << messages;
  EXPECT_FALSE(fs::exists(report)) << "no window was shown";
}

// Without WIC's library (switched off here, as in a Wine prefix that lacks
// it) neither the pictures read through WIC (JPEG) nor those read through
// GDI+ (icons: Wine's GDI+ decodes through WIC) can be shown: the puzzle says
// so and ends, leaving nothing behind, instead of waiting on Wine's crash
// dialog. (Bitmaps are read by the player itself.)
TEST_F(WindowsPlayerTest, WithoutTheSystemsPictureDecodersThePuzzleSaysItCannotShowThePictureAndEnds) {
  const std::pair<const char*, std::string> pictures[] = {
      {"Cat.jpg", jpegOf(64, 48, false, testPattern, 90)},
      {"Dog.ico", twoColourIcon()},
  };
  for (const auto& [name, bytes] : pictures) {
    SCOPED_TRACE(name);
    writeFile(dir.file(std::string("pics/") + name), bytes);
    const std::string program = make(dir.file(std::string("pics/") + name), "No Decoders");
    fs::remove(dir.file("messages.txt"));
    Spawned player = run(program, {{"WINEDLLOVERRIDES", "windowscodecs=d"}});
    const std::optional<int> status = waitForExit(player.pid, 60s);
    if (!status) stopProgram(player.pid);
    EXPECT_EQ(status, 5) << "the puzzle did not end (status 5) within a minute";
    EXPECT_EQ(readText(dir.file("messages.txt")), "error: the picture \"" + std::string(name) +
                                                      "\" cannot be shown: the system's picture decoders cannot start\n");
    EXPECT_FALSE(fs::exists(report)) << "no window was shown";
    tx::testing::endWineServer();  // ends a crash dialog the player may have left
    EXPECT_EQ(tempEntries(), tempBefore_) << "the extraction folder was left behind";
  }
}

}  // namespace
}  // namespace tx::player
