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

TEST(PlayerBench, FiftyByFortyPieces) {
  TempDir dir;
  XServer x("1280x1024x24");
  PageFields page;
  page.width = 1000;
  page.height = 750;
  page.picture = "photo.jpg";
  page.columns = "50";
  page.rows = "40";
  std::string program = dir.file("puzzle.exe");
  writeFile(program, puzzleProgram(readText(kPlayer), {{"C:\\out\\photo.html", puzzlePage(page)},
                                                       {"C:\\pics\\photo.jpg", jpegOf(1000, 750, false, photo)}}));
  chmod(program.c_str(), 0755);

  struct stat info {};
  ASSERT_EQ(stat(kPlayer.c_str(), &info), 0);
  std::printf("runtime.dll: %lld bytes\n", static_cast<long long>(info.st_size));

  const std::string report = dir.file("report.txt"), output = dir.file("stdout.txt");
  auto spawned = Clock::now();
  Spawned player = spawnProgram({program},
                                {{"DISPLAY", x.display()}, {"TX_PLAYER_REPORT", report}, {"TX_PLAYER_BENCH", "400"}},
                                output, dir.file("stderr.txt"));
  Report shown = waitForReport(report, [](const Report& r) { return r.sequence >= 1; }, 30s);
  double startup = std::chrono::duration<double, std::milli>(Clock::now() - spawned).count();
  std::printf("start-up to window shown: %.1f ms (from the start of the process, 1000 x 750 JPEG, 2000 pieces)\n",
              startup);

  EXPECT_EQ(waitForExit(player.pid, 60s), 0);
  std::string printed = readText(output);
  std::printf("%s", printed.c_str());
  EXPECT_EQ(shown.width, 1000);
  EXPECT_NE(printed.find("dragging at 50 x 40 pieces"), std::string::npos);
  EXPECT_NE(printed.find("400 frames drawn"), std::string::npos) << "every frame reached the screen";
}

}  // namespace
}  // namespace tx::player
