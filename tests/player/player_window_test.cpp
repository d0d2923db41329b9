// The real player program in a real window of its own X server: a puzzle
// program is made by appending a page, pictures and a member table to the
// built runtime.dll, then played with real mouse drags and keys.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "image.h"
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

// The share of the window's pixels that differ from the picture.
double differenceFromPicture(const Screenshot& shot, const Report& r) {
  long differing = 0;
  for (int y = 0; y < r.height; ++y)
    for (int x = 0; x < r.width; ++x) {
      Color c = testPattern(x, y);
      const std::uint8_t* p = shot.pixel(r.windowX + x, r.windowY + y);
      differing += p[0] != c.r || p[1] != c.g || p[2] != c.b;
    }
  return static_cast<double>(differing) / (static_cast<double>(r.width) * r.height);
}

// The same, once the window has caught up: the report is written when the
// event is handled, the window draws a moment later.
double settledDifferenceFromPicture(const XServer& x, const std::string& folder, const Report& r) {
  double difference = 1;
  for (int attempt = 0; attempt < 40 && difference > 0; ++attempt) {
    if (attempt) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    difference = differenceFromPicture(takeScreenshot(x, folder), r);
  }
  return difference;
}

std::string at(int v) { return std::to_string(v); }

// Drags with the real mouse: press, a few steps, release.
void dragWithMouse(const XServer& x, int fromX, int fromY, int toX, int toY) {
  std::vector<std::string> argv = {"xdotool", "mousemove", at(fromX), at(fromY), "mousedown", "1"};
  for (int step = 1; step <= 3; ++step) {
    argv.insert(argv.end(), {"mousemove", at(fromX + (toX - fromX) * step / 3),
                             at(fromY + (toY - fromY) * step / 3)});
  }
  argv.insert(argv.end(), {"mouseup", "1"});
  ASSERT_EQ(x.run(argv), 0);
}

// Drags the topmost piece from the middle of its cell to its home, one
// after another, until the report says the puzzle is complete.
Report solveWithMouse(const XServer& x, const std::string& report, Report r) {
  for (int placed = r.placed + 1; placed <= r.total; ++placed) {
    const Report::Piece& top = r.pieces.front();
    EXPECT_FALSE(top.placed);
    dragWithMouse(x, r.windowX + top.x + top.w / 2, r.windowY + top.y + top.h / 2,
                  r.windowX + top.homeX + top.w / 2 + 1, r.windowY + top.homeY + top.h / 2 - 1);
    r = waitForReport(report, [placed](const Report& r) { return r.placed == placed; });
  }
  return r;
}

class PlayerWindowTest : public ::testing::Test {
 protected:
  TempDir dir;
  XServer x;
  std::string report = dir.file("report.txt");
  std::string errors = dir.file("stderr.txt");

  Spawned start(const std::string& program, std::map<std::string, std::string> env = {}) {
    env["DISPLAY"] = x.display();
    env["TX_PLAYER_REPORT"] = report;
    return spawnProgram({program}, env, dir.file("stdout.txt"), errors);
  }
};

TEST_F(PlayerWindowTest, ShowsThePictureScattersAtTheClickAndIsSolvedWithRealDrags) {
  PageFields page;
  page.width = 400;
  page.height = 300;
  page.picture = "Pattern.BMP";
  page.columns = "4";
  page.rows = "3";
  page.title = "Window Test - Click to Begin";
  // Run from another folder under another name, as the self-extractor and Test Puzzle do.
  std::filesystem::create_directory(dir.file("elsewhere"));
  std::string program = makePuzzleProgram(dir,
                                          {{"C:\\out\\pattern.html", puzzlePage(page)},
                                           {"C:\\My Pictures\\pattern.bmp", pictureBmp(400, 300)},
                                           {"C:\\Program Files\\Tessellix\\puzzle.class", "applet"}},
                                          "elsewhere/Game Name.exe");
  Spawned player = start(program);

  Report r = waitForReport(report, [](const Report& r) { return r.phase == "preview"; });
  ASSERT_EQ(r.width, 400);
  ASSERT_EQ(r.height, 300);
  ASSERT_EQ(x.run({"xdotool", "search", "--name", "^Window Test - Click to Begin$"}), 0) << "the window's title";
  Screenshot before = takeScreenshot(x, dir.folder());
  EXPECT_EQ(differenceFromPicture(before, r), 0.0) << "the whole picture, pixel for pixel";

  ASSERT_EQ(x.run({"xdotool", "mousemove", at(r.windowX + 200), at(r.windowY + 150), "click", "1"}), 0);
  r = waitForReport(report, [](const Report& r) { return r.phase == "playing"; });
  Screenshot after = takeScreenshot(x, dir.folder());
  EXPECT_GT(differenceFromPicture(after, r), 0.4) << "the pieces are scattered";
  EXPECT_EQ(r.placed, 0);
  ASSERT_EQ(r.pieces.size(), 12u);

  // The thumbnail shows while its key is held.
  ASSERT_EQ(x.run({"xdotool", "keydown", "t"}), 0);
  r = waitForReport(report, [](const Report& r) { return r.thumbnail; });
  ASSERT_EQ(x.run({"xdotool", "keyup", "t"}), 0);
  r = waitForReport(report, [](const Report& r) { return !r.thumbnail; });

  r = solveWithMouse(x, report, r);
  EXPECT_EQ(r.phase, "complete");
  Screenshot solved = takeScreenshot(x, dir.folder());
  EXPECT_EQ(differenceFromPicture(solved, r), 0.0);

  ASSERT_EQ(x.run({"xdotool", "mousemove", at(r.windowX + 10), at(r.windowY + 10), "key", "Escape"}), 0);
  EXPECT_EQ(waitForExit(player.pid, 10s), 0);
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

  Report r = waitForReport(report, [](const Report& r) { return r.phase == "opening"; });
  Screenshot shot = takeScreenshot(x, dir.folder());
  const std::uint8_t* middle = shot.pixel(r.windowX + 100, r.windowY + 75);
  EXPECT_EQ(middle[0], 250);
  EXPECT_EQ(middle[1], 20);
  EXPECT_EQ(r.buttonW, 0) << "no thumbnail button when thumbnails are off";

  ASSERT_EQ(x.run({"xdotool", "mousemove", at(r.windowX + 100), at(r.windowY + 75), "click", "1"}), 0);
  r = waitForReport(report, [](const Report& r) { return r.phase == "playing"; });
  ASSERT_EQ(r.pieces.size(), 1u);
  const Report::Piece& piece = r.pieces.front();
  // The one piece may lie half outside the window: take it by a visible point.
  int grabX = std::clamp(piece.x + piece.w / 2, 5, r.width - 5), grabY = std::clamp(piece.y + piece.h / 2, 5, r.height - 5);
  dragWithMouse(x, r.windowX + grabX, r.windowY + grabY, r.windowX + grabX - piece.x, r.windowY + grabY - piece.y);
  r = waitForReport(report, [](const Report& r) { return r.phase == "complete"; });

  auto deadline = Clock::now() + 10s;
  while (readText(opened).empty() && Clock::now() < deadline) std::this_thread::sleep_for(20ms);
  EXPECT_EQ(readText(opened), "http://www.example.org/done\n");

  ASSERT_EQ(x.run({"xdotool", "key", "Escape"}), 0);
  EXPECT_EQ(waitForExit(player.pid, 10s), 0);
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
  Report r = waitForReport(report, [](const Report& r) { return r.phase == "preview"; });
  // The screen is 1024 x 768; the window keeps a margin and the picture's shape.
  EXPECT_EQ(r.width, 976);
  EXPECT_EQ(r.height, 610);
  EXPECT_TRUE(r.windowX >= 0 && r.windowY >= 0 && r.windowX + r.width <= 1024 && r.windowY + r.height <= 768);
  Image expected = resized(decodePicture(std::vector<std::uint8_t>(bmp.begin(), bmp.end())), r.width, r.height);
  Screenshot shot = takeScreenshot(x, dir.folder());
  long differing = 0;
  for (int y = 0; y < r.height; ++y)
    for (int x0 = 0; x0 < r.width; ++x0)
      differing += std::memcmp(shot.pixel(r.windowX + x0, r.windowY + y), expected.pixel(x0, y), 3) != 0;
  EXPECT_EQ(differing, 0);
  ASSERT_EQ(x.run({"xdotool", "mousemove", at(r.windowX + 10), at(r.windowY + 10), "key", "Escape"}), 0);
  EXPECT_EQ(waitForExit(player.pid, 10s), 0);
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
  for (const auto& [name, bytes] : pictures) {
    const std::string picture = dir.file("pics/" + name + (name == "Pattern" ? ".bmp" : ".png"));
    SCOPED_TRACE(picture);
    writeFile(picture, bytes);
    Spawned make = spawnProgram({dir.file("program/tessellix-cli"), "make", "--picture", picture, "--build", "windows",
                                 "--for", "linux", "--columns", "3", "--rows", "2", "--title", "Made By The Tool"},
                                sandbox, dir.file("make.txt"), dir.file("make-errors.txt"));
    ASSERT_EQ(waitForExit(make.pid, 60s), 0) << readText(dir.file("make-errors.txt"));
    ASSERT_TRUE(fs::exists(dir.file("pics/" + name + ".exe"))) << readText(dir.file("make.txt"));

    Spawned program = start(dir.file("pics/" + name + ".exe"), sandbox);
    Report r = waitForReport(report, [](const Report& r) { return r.phase == "preview"; });
    ASSERT_EQ(r.width, 300);
    ASSERT_EQ(x.run({"xdotool", "search", "--name", "^Made By The Tool$"}), 0);
    EXPECT_EQ(differenceFromPicture(takeScreenshot(x, dir.folder()), r), 0.0);

    ASSERT_EQ(x.run({"xdotool", "mousemove", at(r.windowX + 150), at(r.windowY + 100), "click", "1"}), 0);
    r = waitForReport(report, [](const Report& r) { return r.phase == "playing"; });
    EXPECT_GT(differenceFromPicture(takeScreenshot(x, dir.folder()), r), 0.4);
    ASSERT_EQ(r.total, 6);
    r = solveWithMouse(x, report, r);
    EXPECT_EQ(r.phase, "complete");
    EXPECT_EQ(settledDifferenceFromPicture(x, dir.folder(), r), 0.0);

    ASSERT_EQ(x.run({"xdotool", "mousemove", at(r.windowX + 10), at(r.windowY + 10), "key", "Escape"}), 0);
    EXPECT_EQ(waitForExit(program.pid, 10s), 0);
    EXPECT_TRUE(fs::is_empty(dir.file("tmp"))) << "the unpacked puzzle was left in the temporary folder";
  }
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
    const size_t wanted = loop ? raw.size() * 3 : raw.size();
    auto deadline = Clock::now() + 10s;
    while (readText(played).size() < wanted && Clock::now() < deadline) std::this_thread::sleep_for(20ms);
    if (!loop) std::this_thread::sleep_for(300ms);  // nothing more may come
    std::string output = readText(played);
    if (loop) {
      ASSERT_GE(output.size(), wanted);
      EXPECT_EQ(output.substr(0, raw.size()), raw);
      EXPECT_EQ(output.substr(raw.size(), raw.size()), raw);
    } else {
      EXPECT_EQ(output, raw);
    }
    auto closing = Clock::now();
    ASSERT_EQ(x.run({"xdotool", "mousemove", at(r.windowX + 50), at(r.windowY + 50), "key", "Escape"}), 0);
    EXPECT_EQ(waitForExit(player.pid, 10s), 0);
    EXPECT_LT(Clock::now() - closing, 2s) << "the repeating sound stops with the window";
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
