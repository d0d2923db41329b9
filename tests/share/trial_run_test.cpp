// Test Puzzle after web, Windows and Both builds, on the recording shell and
// on the real one.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "support/scripted_ui.h"
#include "support/app_fixture.h"

namespace tx::app {
namespace {

using tx::testing::AppFixture;
using tx::testing::writeFile;

// What a finished build leaves in the main window.
void finishBuild(AppFixture& f, const std::string& buildFor, bool webOnly) {
  auto& m = f.main();
  m.click(buildFor);
  m.htmlfile = f.root.file("cat.html");
  m.exefile = f.root.file("cat.exe");
  m.tempexefile = f.tempexe();
  m.webonlybuild = webOnly;
  m.exebuilt = !webOnly;
  m.testbutton.enabled = m.tellbutton.enabled = true;
  writeFile(m.htmlfile, "<html></html>");
  if (!webOnly) {
    writeFile(m.exefile, "sfx");
    writeFile(m.tempexefile, "container");
  }
}

TEST(TestPuzzle, NothingToTestBeforeTheFirstBuild) {
  AppFixture f;
  f.main().click("testbutton");
  EXPECT_TRUE(f.shell.opened.empty());
  EXPECT_TRUE(f.shell.started.empty());
  EXPECT_TRUE(f.ui.boxes().empty());
}

TEST(TestPuzzle, WebBuildOpensThePage) {
  AppFixture f;
  finishBuild(f, "webbutton", true);
  f.main().click("testbutton");
  EXPECT_EQ(f.shell.opened, std::vector<std::string>{f.main().htmlfile});
  EXPECT_TRUE(f.shell.started.empty());
  EXPECT_TRUE(f.ui.boxes().empty());
}

// Known at once (the hand-over could not start) or only once the shell's
// tool has ended (no handler took the page): the same box, once, from the
// window's thread.
TEST(TestPuzzle, WebBuildWithoutABrowserSaysSoOnce) {
  for (const bool later : {false, true}) {
    SCOPED_TRACE(later ? "learnt later" : "known at once");
    AppFixture f;
    finishBuild(f, "webbutton", true);
    f.shell.openResult = later;
    f.shell.notOpenedLater = later;
    f.main().click("testbutton");
    if (later) {
      EXPECT_TRUE(f.ui.boxes().empty());
      EXPECT_EQ(f.ui.runPosted(), 1);
    }
    ASSERT_EQ(f.ui.boxes().size(), 1u);
    const auto& box = f.ui.boxes()[0];
    EXPECT_EQ(box.text, "Cannot locate Web browser.  You can test the new web page with your favorite Web browser.");
    EXPECT_EQ(box.caption, "Cannot Find Web Browser");
    EXPECT_EQ(box.buttons, platform::Buttons::Ok);
    EXPECT_TRUE(f.shell.started.empty());
    EXPECT_TRUE(f.main().testbutton.enabled);
  }
}

TEST(TestPuzzle, WindowsAndBothBuildsPlayTheIntermediateProgramInTheLinuxPlayerNotThePage) {
  for (const char* buildFor : {"windowsbutton", "bothbutton"}) {
    SCOPED_TRACE(buildFor);
    AppFixture f;
    finishBuild(f, buildFor, false);
    f.main().click("testbutton");
    ASSERT_EQ(f.shell.started.size(), 1u);
#ifdef _WIN32
    // Windows runs the puzzle program itself.
    EXPECT_EQ(f.shell.started[0].path, f.tempexe());
    EXPECT_TRUE(f.shell.started[0].args.empty());
#else
    EXPECT_EQ(f.shell.started[0].path, f.programFolder + "linux/runtime.dll");
    EXPECT_EQ(f.shell.started[0].args, std::vector<std::string>{f.tempexe()});
#endif
    EXPECT_TRUE(f.shell.opened.empty());
    EXPECT_TRUE(f.ui.boxes().empty());
  }
}

TEST(TestPuzzle, AProgramThatCannotStartShowsNothing) {
  AppFixture f;
  finishBuild(f, "windowsbutton", false);
  f.shell.startResult = false;
  f.main().click("testbutton");
  EXPECT_EQ(f.shell.started.size(), 1u);
  EXPECT_TRUE(f.ui.boxes().empty());
}

#ifndef _WIN32
// The test runs in the Linux player's stead: a real program at
// linux/runtime.dll is started on tempexefile by the desktop shell face,
// without waiting for it.
TEST(TestPuzzle, RealShellStartsTheLinuxPlayerOnTheIntermediateProgram) {
  tx::testing::AppFixtureOf<platform::NativeShell> f;
  auto& m = f.main();

  const std::string marker = f.root.file("puzzle-ran");
  m.tempexefile = f.tempexe();
  m.webonlybuild = false;
  m.testbutton.enabled = true;
  writeFile(m.tempexefile, "a container");
  const std::string player = f.programFolder + "linux/runtime.dll";
  std::filesystem::create_directories(f.programFolder + "linux");
  writeFile(player, "#!/bin/sh\necho \"$1\" > '" + marker + "'\n");
  std::filesystem::permissions(player, std::filesystem::perms::owner_all);
  m.click("testbutton");
  for (int i = 0; i < 200 && tx::testing::readFile(marker).empty(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(tx::testing::readFile(marker), m.tempexefile + "\n");

  // After a later build deleted it, the test starts nothing and says nothing.
  std::filesystem::remove(m.tempexefile);
  m.click("testbutton");
  EXPECT_TRUE(f.ui.boxes().empty());
}
#endif

}  // namespace
}  // namespace tx::app
