// Picture bombs: files of a few bytes to a few hundred kilobytes whose
// headers claim pictures of tens of millions of pixels, in a puzzle played
// by the Linux player and by the Windows player under Wine, and given to the
// Windows maker under Wine. Each program's peak memory (its largest
// resident set, from /usr/bin/time) is printed in a table. A picture the
// maker refuses, the players refuse too, before decoding; one it accepts
// plays in at most 300 MB on both players, and a metafile of many
// full-frame records shows in bounded time. A 24-megapixel photograph ends
// the table, for comparison.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "pictures/picture_fixtures.h"
#include "player/puzzle_files.h"
#include "player/x_session.h"
#include "support/temp_dir.h"
#include "windows/wine.h"

namespace tx::player {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace testing;
using tx::testing::TempDir;
using tx::testing::winePath;
using tx::testing::writeFile;
namespace pictures = tx::testing::pictures;

constexpr double kPlayerGoalMb = 300;

std::string text(const pictures::Bytes& bytes) { return {bytes.begin(), bytes.end()}; }

void appendBe32(std::string& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>(v >> shift);
}

void appendChunk(std::string& png, const char* type, const std::string& data) {
  appendBe32(png, static_cast<std::uint32_t>(data.size()));
  const std::string typed = type + data;
  png += typed;
  appendBe32(png, static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(typed.data()), typed.size())));
}

// An RGB PNG of one colour: its rows of zeros compress a thousandfold, so
// 8192 x 8192 pixels take about 200 KB. Compressed a row at a time.
std::string plainPng(int width, int height) {
  std::string ihdr;
  appendBe32(ihdr, width);
  appendBe32(ihdr, height);
  ihdr += std::string("\x08\x02\x00\x00\x00", 5);
  z_stream z{};
  deflateInit(&z, 9);
  std::string row(1 + static_cast<std::size_t>(width) * 3, '\0'), idat;
  std::vector<unsigned char> out(1 << 16);
  for (int y = 0; y <= height; ++y) {
    z.next_in = reinterpret_cast<Bytef*>(row.data());
    z.avail_in = y < height ? static_cast<uInt>(row.size()) : 0;
    const int flush = y < height ? Z_NO_FLUSH : Z_FINISH;
    do {
      z.next_out = out.data();
      z.avail_out = static_cast<uInt>(out.size());
      deflate(&z, flush);
      idat.append(reinterpret_cast<char*>(out.data()), out.size() - z.avail_out);
    } while (z.avail_out == 0);
  }
  deflateEnd(&z);
  std::string png = "\x89PNG\r\n\x1A\n";
  appendChunk(png, "IHDR", ihdr);
  appendChunk(png, "IDAT", idat);
  appendChunk(png, "IEND", "");
  return png;
}

// An enhanced metafile of `side` x `side` pixels (its frame at 96 per inch)
// that fills the whole frame `records` times.
std::string fullFrameEmf(int side, int records) {
  std::string body;
  const auto u32 = [&](std::uint32_t v) { appendInt32(body, static_cast<std::int32_t>(v)); };
  for (int i = 0; i < records; ++i) u32(43), u32(24), u32(0), u32(0), u32(side - 1), u32(side - 1);
  u32(14), u32(20), u32(0), u32(16), u32(20);
  std::string header;
  const auto frame = static_cast<std::uint32_t>(side * 2540.0 / 96);
  const std::uint32_t total = 88 + static_cast<std::uint32_t>(body.size());
  for (std::uint32_t v : {1u, 88u, 0u, 0u, static_cast<std::uint32_t>(side - 1), static_cast<std::uint32_t>(side - 1),
                          0u, 0u, frame, frame, 0x464D4520u, 0x10000u, total, static_cast<std::uint32_t>(records + 2)})
    appendInt32(header, static_cast<std::int32_t>(v));
  header += std::string("\x01\x00\x00\x00", 4);
  for (std::uint32_t v : {0u, 0u, 0u, 1920u, 1080u, 508u, 286u}) appendInt32(header, static_cast<std::int32_t>(v));
  return header + body;
}

struct Bomb {
  std::string name;  // the picture's file name
  std::string bytes;
  bool playable;     // the maker takes it, so the players must show it
  bool forMaker;     // also given to the Windows maker (a kind it reads through GDI+)
};

std::vector<Bomb> bombs() {
  const pictures::Bytes baseline = pictures::makeJpeg(16, 16, false), progressive = pictures::makeJpeg(16, 16, true);
  return {
      {"jpeg-30000.jpg", text(pictures::withJpegSize(baseline, 30000, 30000)), false, true},
      {"jpeg-65500.jpg", text(pictures::withJpegSize(baseline, 65500, 65500)), false, true},
      {"jpeg-12000.jpg", text(pictures::withJpegSize(baseline, 12000, 12000)), false, true},
      {"progressive-8192.jpg", text(pictures::withJpegSize(progressive, 8192, 8192)), false, true},
      {"jpeg-8192.jpg", text(pictures::withJpegSize(baseline, 8192, 8192)), true, false},
      {"png-8192.png", plainPng(8192, 8192), true, false},
      {"gif-8192.gif", text(pictures::makeGif(8192, 8192, {{0, 0, 1, 1}}, true)), true, true},
      // A flat progressive picture whose last scan is repeated a thousand
      // times: each repeat makes a decoder pass over every block again.
      {"scans-6000x4000.jpg",
       text(pictures::withRepeatedLastScan(
           pictures::makeJpeg({.width = 6000, .height = 4000, .progressive = true, .flat = true}), 1000)),
       false, true},
      {"emf-200.emf", fullFrameEmf(8000, 200), true, false},
      {"emf-2000.emf", fullFrameEmf(8000, 2000), true, false},
      // Beside them, a real 24-megapixel JPEG (a gradient): both players'
      // peak and their time to the window shown, on the same machine.
      {"photo-6000x4000.jpg", text(pictures::makeJpeg(6000, 4000, false)), true, false},
  };
}

struct Outcome {
  std::string what;  // "shown", "refused", "exit N", "no window"
  double peakMb = 0;
  double seconds = 0;
};

class PictureBombTest : public ::testing::Test {
 protected:
  // Each test has a Wine server of its own, on its own display.
  void SetUp() override { tx::testing::endWineServer(); }
  void TearDown() override { tx::testing::endWineServer(); }

  // Runs `argv` under /usr/bin/time, on the test's display when `display`.
  // For a player: once its window is shown (its report says so) Escape
  // closes it. (The Linux player shows a refusal in a window of its own
  // where there is a display, so it is run without one where it must refuse.)
  Outcome run(std::vector<std::string> argv, bool player, bool display = true) {
    const bool underWine = argv.front() == "wine";
    const std::string peak = dir.file("peak.txt"), report = dir.file("report.txt");
    fs::remove(report);
    fs::remove(messages);
    argv.insert(argv.begin(), {"/usr/bin/time", "-f", "%M", "-o", peak});
    const auto started = Clock::now();
    Spawned program = spawnProgram(argv,
                                   {{"DISPLAY", display ? x.display() : ""},
                                    {"WINEPREFIX", TX_WINEPREFIX},
                                    {"WINEDEBUG", "-all"},
                                    {"XDG_DATA_HOME", dir.file("data")},
                                    {"XDG_CACHE_HOME", dir.file("cache")},
                                    {"TMPDIR", dir.file("tmp")},
                                    {"TX_PLAYER_REPORT", underWine ? winePath(report) : report},
                                    {"TX_PLAYER_MESSAGES", winePath(messages)}},
                                   dir.file("stdout.txt"), dir.file("stderr.txt"));
    Outcome outcome;
    std::optional<int> status;
    while (!(status = waitForExit(program.pid, 20ms)) && Clock::now() - started < 120s)
      if (player && fs::exists(report)) {
        outcome.seconds = std::chrono::duration<double>(Clock::now() - started).count();
        outcome.what = "shown";
        const Report r = waitForReport(report, [](const Report& r) { return r.sequence >= 1; });
        x.run({"xdotool", "mousemove", std::to_string(r.windowX + 5), std::to_string(r.windowY + 5), "click", "1",
               "key", "Escape"});
        status = waitForExit(program.pid, 30s);
        break;
      }
    if (!status) {
      // The program itself first: /usr/bin/time alone would leave it running.
      std::ifstream children("/proc/" + std::to_string(program.pid) + "/task/" + std::to_string(program.pid) + "/children");
      for (pid_t child = 0; children >> child;) stopProgram(child);
      stopProgram(program.pid);
      outcome.what = "did not end";
    } else if (outcome.what.empty()) {
      outcome.seconds = std::chrono::duration<double>(Clock::now() - started).count();
      outcome.what = *status == 5 ? "refused" : "exit " + std::to_string(*status);
    }
    // The last line /usr/bin/time wrote is the peak in kilobytes.
    std::string lines = readText(peak), last;
    for (std::size_t at = 0; at < lines.size();) {
      const std::size_t end = lines.find('\n', at);
      const std::string line = lines.substr(at, end - at);
      if (!line.empty()) last = line;
      at = end == std::string::npos ? lines.size() : end + 1;
    }
    outcome.peakMb = std::atof(last.c_str()) / 1024.0;
    return outcome;
  }

  std::string puzzleOf(const std::string& player, const Bomb& bomb) {
    PageFields page;
    page.picture = bomb.name;
    const std::string program = dir.file(player == "linux" ? "bomb" : "bomb.exe");
    writeFile(program, puzzleProgram(readText(TX_PROGRAM_DIR + std::string(player == "linux" ? "/linux" : "") + "/runtime.dll"),
                                     {{"C:\\out\\bomb.html", puzzlePage(page)}, {"C:\\pics\\" + bomb.name, bomb.bytes}}));
    fs::permissions(program, fs::perms::owner_all);
    return program;
  }

  TempDir dir;
  XServer x{"1280x1024x24"};
  std::string messages = dir.file("messages.txt");
};

std::string cell(const Outcome& o) {
  char text[64];
  std::snprintf(text, sizeof text, "%-11s %7.1f MB %5.1f s", o.what.c_str(), o.peakMb, o.seconds);
  return text;
}

TEST_F(PictureBombTest, RefusedBeforeDecodingOrPlayedWithinThreeHundredMegabytes) {
  for (const char* folder : {"data", "cache", "tmp"}) fs::create_directories(dir.file(folder));
  std::printf("%-22s %8s | %-30s | %-30s | %s\n", "picture", "bytes", "Linux player", "Windows player (Wine)",
              "Windows maker (Wine)");
  for (const Bomb& bomb : bombs()) {
    SCOPED_TRACE(bomb.name);
    const std::string picture = dir.file(bomb.name);
    writeFile(picture, bomb.bytes);
    // The Linux player shows no metafile (the maker makes none for it).
    const bool metafile = bomb.name.ends_with(".emf");
    const Outcome linux = metafile ? Outcome{"-"} : run({puzzleOf("linux", bomb)}, true, bomb.playable);
    const Outcome windows = run({"wine", puzzleOf("windows", bomb)}, true);
    Outcome maker;
    if (bomb.forMaker)
      maker = run({"wine", TX_PROGRAM_DIR + std::string("/tessellix-cli.exe"), "make", "--picture", winePath(picture),
                   "--build", "web"},
                  false);
    std::printf("%-22s %8zu | %-30s | %-30s | %s\n", bomb.name.c_str(), bomb.bytes.size(), cell(linux).c_str(),
                cell(windows).c_str(), bomb.forMaker ? cell(maker).c_str() : "-");
    std::fflush(stdout);
    const std::string expected = bomb.playable ? "shown" : "refused";
    if (!metafile) {
      EXPECT_EQ(linux.what, expected);
    }
    EXPECT_EQ(windows.what, expected);
    EXPECT_LE(linux.peakMb, kPlayerGoalMb);
    EXPECT_LE(windows.peakMb, kPlayerGoalMb);
    if (bomb.forMaker) {
      EXPECT_EQ(maker.what, bomb.playable ? "exit 0" : "exit 1");
      EXPECT_LE(maker.peakMb, kPlayerGoalMb);
    }
  }
}

}  // namespace
}  // namespace tx::player
