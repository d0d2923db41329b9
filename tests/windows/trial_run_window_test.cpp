// Test Puzzle after a Windows build, in a real window: the main window's
// command starts the Linux player on the built container puzzle.exe (whose
// head is the Windows player), and the player reads the members from that
// file's trailer and shows the picture.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "app/application.h"
#include "support/scripted_ui.h"
#include "platform/shell.h"
#include "support/test_faces.h"
#include "player/puzzle_files.h"
#include "player/x_session.h"
#include "support/temp_dir.h"

namespace tx::app {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace tx::player::testing;
using tx::testing::TempDir;
using tx::testing::writeFile;

TEST(TestPuzzleWindow, AfterAWindowsBuildTheLinuxPlayerPlaysTheBuiltContainer) {
  TempDir dir;
  XServer x;
  fs::copy(TX_PROGRAM_DIR, dir.file("program"), fs::copy_options::recursive | fs::copy_options::copy_symlinks);
  fs::create_directories(dir.file("windows"));
  writeFile(dir.file("Cat.bmp"), bmp24(240, 160, testPattern));

  platform::SandboxFiles files(dir.folder() + "program/", dir.file("windows"));
  platform::NativeShell shell;
  platform::ScriptedUi ui;
  platform::Platform platform{files, shell, ui};
  Application application(platform);
  Tpfmain& main = application.pfmain;
  main.mainpicturebox.setText(dir.file("Cat.bmp"));
  main.click("windowsbutton");
  main.click("compilebutton");
  ASSERT_TRUE(main.testbutton.enabled) << (ui.boxes().empty() ? "" : ui.boxes().back().text);
  const std::string container = readText(main.tempexefile);
  const std::string windowsPlayer = readText(dir.file("program/runtime.dll"));
  ASSERT_EQ(container.substr(0, windowsPlayer.size()), windowsPlayer) << "the container is a Windows puzzle program";

  const std::string report = dir.file("report.txt");
  ::setenv("DISPLAY", x.display().c_str(), 1);
  ::setenv("TX_PLAYER_REPORT", report.c_str(), 1);
  ::setenv("XDG_DATA_HOME", dir.file("data").c_str(), 1);  // no game kept from an earlier run
  main.click("testbutton");
  ::unsetenv("TX_PLAYER_REPORT");
  // The player reports "painted" once the display has the frame.
  Report r = waitForScreen(report, [](const Report& r) { return r.phase == "preview"; });
  EXPECT_EQ(r.boardWidth, 240);
  EXPECT_EQ(r.boardHeight, 160);
  EXPECT_EQ(boardDifferenceFrom(takeScreenshot(x, dir.folder()), r, testPattern), 0.0) << "the picture, pixel for pixel";
  EXPECT_EQ(x.run({"xdotool", "mousemove", std::to_string(r.windowX + 5), std::to_string(r.windowY + 5), "click", "1",
                   "key", "Escape"}),
            0);
}

}  // namespace
}  // namespace tx::app
