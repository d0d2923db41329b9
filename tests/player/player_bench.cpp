// Measures the player program: its size, its start-up to the window shown
// and its peak memory with a 24-megapixel photograph (beside decoding that
// photograph at full size in this process, measured in the same run), and
// the time of one frame while a group of 100 pieces is dragged over a puzzle
// of 50 x 40 pieces. With the photograph, the player that refines its
// picture after the first frame runs beside the same player kept to the
// window's size (the reference), and the pieces' sharpness at four times
// the board's size is measured against the picture's own pixels. The
// figures are printed; only the runs and the sharpness bound are checked.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "image/detail.h"
#include "image/image.h"
#include "jpeg_writer.h"
#include "puzzle_files.h"
#include "play/session.h"
#include "sharpness.h"
#include "support/temp_dir.h"
#include "x_session.h"

namespace tx::player {
namespace {

using namespace std::chrono_literals;
using namespace testing;
using tx::testing::TempDir;
using tx::testing::writeFile;

const std::string kPlayer = TX_PLAYER_PATH;

// A photograph-like picture: smooth shading with some texture, and the
// grain of a sharp photograph (each pixel a little lighter or darker), which
// is what blurs when a picture is shown larger than it was decoded.
Color photo(int x, int y) {
  const int grain = static_cast<int>((static_cast<unsigned>(x) * 73856093u ^ static_cast<unsigned>(y) * 19349663u) >> 26) - 32;
  auto byte = [](double v) { return static_cast<std::uint8_t>(std::clamp(v, 0.0, 255.0)); };
  return {byte(128 + 100 * std::sin(x / 37.0) * std::cos(y / 53.0) + grain), byte((x + y) / 8 % 256 + grain),
          byte(((x ^ y) & 0x3F) + 96 + grain)};
}

struct BenchRun {
  Report shown;
  double startup = 0;
  std::string printed;  // the player's own figures, peak memory among them
  std::optional<int> status;
};

// Makes a puzzle of a photograph-like JPEG and runs the player in bench mode.
BenchRun benchRun(const std::string& jpeg, int width, int height, int columns, int rows, int frames,
                  bool fittedOnly = false) {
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
       {"TX_PLAYER_FITTED_ONLY", fittedOnly ? "1" : "0"},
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

// The number printed after `label` in the player's figures; -1 when absent.
double figure(const std::string& printed, const std::string& label) {
  const size_t at = printed.find(label);
  return at == std::string::npos ? -1 : std::atof(printed.c_str() + at + label.size());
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

  // Each player five times, in turns, each first in every other round, so
  // that both meet the same machine.
  BenchRun fitted, refined;
  double fittedStartup = 1e18, refinedStartup = 1e18, fittedCpu = 1e18, refinedCpu = 1e18;
  for (int round = 0; round < 5; ++round) {
    if (round % 2) refined = benchRun(jpeg, 6000, 4000, 50, 40, 200);
    fitted = benchRun(jpeg, 6000, 4000, 50, 40, 200, true);
    if (round % 2 == 0) refined = benchRun(jpeg, 6000, 4000, 50, 40, 200);
    fittedStartup = std::min(fittedStartup, fitted.startup);
    refinedStartup = std::min(refinedStartup, refined.startup);
    fittedCpu = std::min(fittedCpu, figure(fitted.printed, "(from the player's start), "));
    refinedCpu = std::min(refinedCpu, figure(refined.printed, "(from the player's start), "));
    for (const BenchRun* run : {&fitted, &refined}) {
      EXPECT_EQ(run->status, 0);
      EXPECT_EQ(run->shown.boardWidth, 1232);
      EXPECT_NE(run->printed.find("200 frames drawn"), std::string::npos);
    }
  }
  std::printf("\nthe player kept to the window's size (the reference), last of five runs:\n%s", fitted.printed.c_str());
  std::printf("\nthe player refining its picture after the first frame, last of five runs:\n%s", refined.printed.c_str());
  const double fittedPeak = figure(fitted.printed, "peak memory after dragging: ");
  const double refinedPeak = figure(refined.printed, "peak memory after dragging: ");
  const double inPlace = figure(refined.printed, "in place: ");
  std::printf("\nfirst frame (start of the process to the window shown, best of five): %.1f ms refining, %.1f ms "
              "kept to the window's size: %.2f times (goal 1.2 at most); the player's CPU time to it %.1f ms and "
              "%.1f ms: %.2f times\n",
              refinedStartup, fittedStartup, refinedStartup / fittedStartup, refinedCpu, fittedCpu,
              refinedCpu / fittedCpu);
  std::printf("refined frame (the player's start to the detail copy in place, last run): %.1f ms\n", inPlace);
  std::printf("peak memory (the player's own, last run): %.1f MB refining, %.1f MB kept to the window's size "
              "(goal 60 MB)\n",
              refinedPeak, fittedPeak);
  EXPECT_GT(inPlace, 0) << "the detail copy was made";
  EXPECT_LT(figure(fitted.printed, "in place: "), 0) << "the reference never refines";

  // Sharpness: the player's own model in this process, set up as the
  // program sets it up on this screen (a window of 1232 x 976), the pieces
  // in the board's middle put home, zoomed to four screen pixels a board
  // pixel. The picture's own pixels at that scale: the full decode shrunk
  // by area to the detail copy's size.
  const Image reducedPicture = decodePicture(bytes, {1232, 976});
  const Size board = fitInto(reducedPicture.width, reducedPicture.height, 1232, 976, false);
  const std::optional<Size> detail = detailSize({6000, 4000}, board);
  ASSERT_TRUE(detail);
  const Image own = resized(decodePicture(bytes), detail->width, detail->height);
  auto sharpness = [&](bool refine) {
    SessionSetup setup;
    setup.picture = resized(reducedPicture, board.width, board.height);
    setup.viewWidth = 1232;
    setup.viewHeight = 976;
    setup.columns = 50;
    setup.rows = 40;
    Session session(std::move(setup));
    if (refine) session.refine(decodeDetail(bytes, *detail));
    testing::placeMiddleAndZoom(session, 0.25, kDetailScale);
    return testing::differenceInPieceMiddles(session, own);
  };
  const double sharp = sharpness(true), blurred = sharpness(false);
  constexpr double kBound = 4;
  std::printf("sharpness at 4 x zoom (mean absolute difference, 0 to 255, of the pieces' middles from the picture's "
              "own pixels at %d x %d): %.2f with the detail copy, %.2f kept to the window's size (bound %.0f)\n",
              detail->width, detail->height, sharp, blurred, kBound);
  EXPECT_LT(sharp, kBound);
  EXPECT_GT(blurred, kBound);
}

}  // namespace
}  // namespace tx::player
