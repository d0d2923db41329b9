// Measures the player program: its size, its start-up to the window shown
// and its peak memory with a 24-megapixel photograph (beside decoding that
// photograph at full size in this process, measured in the same run), and
// the time of one frame while a group of 100 pieces is dragged over a puzzle
// of 50 x 40 pieces. The figures are printed; only the run itself is checked.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdio>

#include "image.h"
#include "jpeg_writer.h"
#include "puzzle_files.h"
#include "support/temp_dir.h"
#include "x_session.h"

namespace tx::player {
namespace {

using namespace std::chrono_literals;
using namespace testing;
using tx::testing::TempDir;
using tx::testing::writeFile;

const std::string kPlayer = TX_PLAYER_PATH;

// A photograph-like picture: smooth shading with some texture.
Color photo(int x, int y) {
  return {static_cast<std::uint8_t>(128 + 100 * std::sin(x / 37.0) * std::cos(y / 53.0)),
          static_cast<std::uint8_t>((x + y) / 8 % 256), static_cast<std::uint8_t>(((x ^ y) & 0x3F) + 96)};
}

struct BenchRun {
  Report shown;
  double startup = 0;
  std::string printed;  // the player's own figures, peak memory among them
  std::optional<int> status;
};

// Makes a puzzle of a photograph-like JPEG and runs the player in bench mode.
BenchRun benchRun(const std::string& jpeg, int width, int height, int columns, int rows, int frames) {
  TempDir dir;
  XServer x("1280x1024x24");
  PageFields page;
  page.width = width;
  page.height = height;
  page.picture = "photo.jpg";
  page.columns = std::to_string(columns);
  page.rows = std::to_string(rows);
  std::string program = dir.file("puzzle.exe");
  writeFile(program, puzzleProgram(readText(kPlayer), {{"C:\\out\\photo.html", puzzlePage(page)},
                                                       {"C:\\pics\\photo.jpg", jpeg}}));
  chmod(program.c_str(), 0755);

  const std::string report = dir.file("report.txt"), output = dir.file("stdout.txt");
  BenchRun run;
  auto spawned = Clock::now();
  Spawned player = spawnProgram(
      {program}, {{"DISPLAY", x.display()},
       {"TX_PLAYER_REPORT", report},
       {"TX_PLAYER_BENCH", std::to_string(frames)},
       {"XDG_DATA_HOME", dir.file("data")}},  // a game kept by the player stays in the test's folder
      output, dir.file("stderr.txt"));
  run.shown = waitForReport(report, [](const Report& r) { return r.sequence >= 1; }, 30s);
  run.startup = std::chrono::duration<double, std::milli>(Clock::now() - spawned).count();
  run.status = waitForExit(player.pid, 60s);
  if (!run.status) stopProgram(player.pid);
  run.printed = readText(output);
  return run;
}

TEST(PlayerBench, FiftyByFortyPiecesAndAGroupOfAHundredDragged) {
  struct stat info {};
  ASSERT_EQ(stat(kPlayer.c_str(), &info), 0);
  std::printf("runtime.dll: %lld bytes\n", static_cast<long long>(info.st_size));

  BenchRun run = benchRun(jpegOf(1000, 750, false, photo), 1000, 750, 50, 40, 400);
  std::printf("start-up to window shown: %.1f ms (from the start of the process, 1000 x 750 JPEG, 2000 pieces)\n",
              run.startup);
  std::printf("%s", run.printed.c_str());
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.shown.boardWidth, 1000);
  EXPECT_NE(run.printed.find("click to scatter"), std::string::npos) << "a fresh game, not one kept from elsewhere";
  EXPECT_NE(run.printed.find("dragging a group of 100 pieces at 50 x 40 pieces"), std::string::npos);
  EXPECT_NE(run.printed.find("dragging a group of 1 pieces at 50 x 40 pieces"), std::string::npos) << "the reference";
  EXPECT_NE(run.printed.find("400 frames drawn"), std::string::npos) << "every frame reached the screen";
}

// The best of a few runs of `work`, in milliseconds.
template <typename F>
double bestOf(int runs, F work) {
  double best = 1e18;
  for (int i = 0; i < runs; ++i) {
    auto start = Clock::now();
    work();
    best = std::min(best, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  return best;
}

long peakKilobytesOfThisProcess() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

TEST(PlayerBench, A24MegapixelPhotographScaledToTheScreen) {
  const std::string jpeg = jpegOf(6000, 4000, false, photo, 85);
  const std::vector<std::uint8_t> bytes(jpeg.begin(), jpeg.end());
  // The references, in this process: decoding at full size, and at the
  // scale the player's window needs (1232 x 976 on this screen).
  Image full, reduced;
  const long memoryBefore = peakKilobytesOfThisProcess();
  const double reducedTime = bestOf(3, [&] { reduced = decodePicture(bytes, {1232, 976}); });
  const long memoryReduced = peakKilobytesOfThisProcess();
  const double fullTime = bestOf(3, [&] { full = decodePicture(bytes); });
  std::printf("24 MP JPEG (%zu bytes): decoded at full size %d x %d in %.1f ms; at the window's scale %d x %d in "
              "%.1f ms (this process's peak memory %.1f MB before, %.1f MB after the reduced decode, %.1f MB after "
              "the full one)\n",
              jpeg.size(), full.width, full.height, fullTime, reduced.width, reduced.height, reducedTime,
              memoryBefore / 1024.0, memoryReduced / 1024.0, peakKilobytesOfThisProcess() / 1024.0);
  full = Image();

  BenchRun run = benchRun(jpeg, 6000, 4000, 50, 40, 200);
  std::printf("start-up to window shown: %.1f ms (from the start of the process, 6000 x 4000 JPEG shown at %d x %d, "
              "2000 pieces; goal 200 ms; peak memory goal 60 MB)\n",
              run.startup, run.shown.boardWidth, run.shown.boardHeight);
  std::printf("%s", run.printed.c_str());
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.shown.boardWidth, 1232);
  EXPECT_NE(run.printed.find("200 frames drawn"), std::string::npos);
}

}  // namespace
}  // namespace tx::player
