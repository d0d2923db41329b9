// Measures the player program: its size, its start-up to the window shown,
// and the time of one frame while a piece is dragged over a puzzle of
// 50 x 40 pieces. The figures are printed; only the run itself is checked.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <cstdio>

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
  std::string printed;
  std::optional<int> status;
};

// Makes a puzzle of a photograph-like JPEG and runs the player in bench mode.
BenchRun benchRun(int width, int height, int columns, int rows, int frames) {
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
                                                       {"C:\\pics\\photo.jpg", jpegOf(width, height, false, photo)}}));
  chmod(program.c_str(), 0755);

  const std::string report = dir.file("report.txt"), output = dir.file("stdout.txt");
  BenchRun run;
  auto spawned = Clock::now();
  Spawned player = spawnProgram(
      {program}, {{"DISPLAY", x.display()}, {"TX_PLAYER_REPORT", report}, {"TX_PLAYER_BENCH", std::to_string(frames)}},
      output, dir.file("stderr.txt"));
  run.shown = waitForReport(report, [](const Report& r) { return r.sequence >= 1; }, 30s);
  run.startup = std::chrono::duration<double, std::milli>(Clock::now() - spawned).count();
  run.status = waitForExit(player.pid, 60s);
  if (!run.status) stopProgram(player.pid);
  run.printed = readText(output);
  return run;
}

TEST(PlayerBench, FiftyByFortyPieces) {
  struct stat info {};
  ASSERT_EQ(stat(kPlayer.c_str(), &info), 0);
  std::printf("runtime.dll: %lld bytes\n", static_cast<long long>(info.st_size));

  BenchRun run = benchRun(1000, 750, 50, 40, 400);
  std::printf("start-up to window shown: %.1f ms (from the start of the process, 1000 x 750 JPEG, 2000 pieces)\n",
              run.startup);
  std::printf("%s", run.printed.c_str());
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.shown.width, 1000);
  EXPECT_NE(run.printed.find("dragging at 50 x 40 pieces"), std::string::npos);
  EXPECT_NE(run.printed.find("400 frames drawn"), std::string::npos) << "every frame reached the screen";
}

TEST(PlayerBench, ALargePhotographScaledToTheScreen) {
  BenchRun run = benchRun(3000, 2000, 50, 40, 200);
  std::printf("start-up to window shown: %.1f ms (from the start of the process, 3000 x 2000 JPEG shown at %d x %d, "
              "2000 pieces)\n",
              run.startup, run.shown.width, run.shown.height);
  std::printf("%s", run.printed.c_str());
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.shown.width, 1232);
  EXPECT_NE(run.printed.find("200 frames drawn"), std::string::npos);
}

}  // namespace
}  // namespace tx::player
