/*
 * Drives the main window through AppFixture, which stands in for the platform: its dialogs,
 * message boxes, shell and files. The tests cover the window's starting values and layout, the Tab
 * order, the build-progress caption, and how the picture text enables Make Puzzle. They also cover
 * Browse, a picture folder remembered across runs, clamping of the spin edits, deleting the
 * temporary program on close, and the home-page link. Each test builds its own fixture, so nothing
 * carries over between them.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "app/build_progress.h"
#include "formats/app_info.h"
#include "platform/paths.h"
#include "support/app_fixture.h"

namespace tx::app {
namespace {

using platform::Answer;
using tx::testing::AppFixture;
using tx::testing::writeFile;

TEST(MainWindow, StartsWithTheDesignValues) {
  AppFixture f;
  auto& m = f.main();
  EXPECT_EQ(m.caption, "Tessellix");
  EXPECT_EQ(m.clientWidth, 601);
  EXPECT_EQ(m.clientHeight, 372);
  EXPECT_TRUE(m.mainpicturebox.text.empty());
  EXPECT_TRUE(m.bothbutton.checked);
  EXPECT_FALSE(m.webbutton.checked || m.windowsbutton.checked);
  EXPECT_EQ(m.columns.value(), 4);
  EXPECT_EQ(m.rows.value(), 3);
  EXPECT_FALSE(m.compilebutton.enabled);
  EXPECT_FALSE(m.testbutton.enabled);
  EXPECT_FALSE(m.tellbutton.enabled);
  EXPECT_TRUE(m.htmlfile.empty() && m.exefile.empty() && m.tempexefile.empty());
  EXPECT_FALSE(m.picturechanged || m.webonlybuild || m.exebuilt);
  EXPECT_TRUE(m.Label1.handCursor);
  // Showing takes the colour of the hidden base form.
  EXPECT_EQ(m.color, (forms::Rgb{192, 192, 192}));
  m.show();
  EXPECT_EQ(m.color, (forms::Rgb{220, 208, 192}));
}

TEST(MainWindow, LayoutAndFocusOrder) {
  AppFixture f;
  auto& m = f.main();
  // Each expected coordinate is written as a sum of two offsets, because absoluteRect counts from
  // the form rather than from the panel that holds the button.
  EXPECT_EQ(m.absoluteRect(m.bothbutton).left, 71 + 96);
  EXPECT_EQ(m.absoluteRect(m.bothbutton).top, 78 + 42);
  EXPECT_EQ(m.control("uninstallbutton").font, forms::Font::Small7);
  EXPECT_EQ(m.Label1.caption, formats::kHomePage);
  EXPECT_FALSE(m.control("image").visible);
  std::vector<std::pair<int, std::string>> order;
  for (const auto& c : m.controls())
    if (c.tabOrder >= 0 && c.parent.empty()) order.emplace_back(c.tabOrder, c.name);
  // Pairs sort by tabOrder first, so the name only breaks ties.
  std::sort(order.begin(), order.end());
  std::vector<std::string> names;
  for (auto& [_, name] : order) names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{"mainbrowse", "mainpicturebox", "columns", "rows", "Panel1", "helpbutton",
                                             "cancelbutton", "optionbutton", "compilebutton", "uninstallbutton",
                                             "testbutton", "tellbutton"}));
  // The order the Tab key visits: the panel's radio buttons in its place.
  std::vector<std::string> visited;
  for (const forms::Control* c : m.focusOrder()) visited.push_back(c->name);
  EXPECT_EQ(visited, (std::vector<std::string>{"mainbrowse", "mainpicturebox", "columns", "rows", "webbutton",
                                               "windowsbutton", "bothbutton", "helpbutton", "cancelbutton",
                                               "optionbutton", "compilebutton", "uninstallbutton", "testbutton",
                                               "tellbutton"}));
}

// A build that lets messages through says so on its button once it has
// run for a while, and not before; the caption comes back when it ends.
TEST(MainWindow, ALongBuildSaysSoOnTheMakePuzzleButton) {
  AppFixture f;
  auto& button = f.main().compilebutton;
  {
    // A one-hour threshold is never reached during this test, so processing messages leaves the
    // caption as it was.
    const BuildProgress quick(f.ui, button, std::chrono::hours(1));
    f.ui.processMessages();
    EXPECT_EQ(button.caption, "Make Puzzle");
  }
  {
    // With a zero threshold the caption still does not change at construction; it changes only
    // once messages are processed.
    const BuildProgress slow(f.ui, button, std::chrono::milliseconds(0));
    EXPECT_EQ(button.caption, "Make Puzzle");
    f.ui.processMessages();
    EXPECT_EQ(button.caption, kBuildingCaption);
  }
  // Leaving the scope destroys the BuildProgress, which puts the caption back and clears
  // duringLongWork.
  EXPECT_EQ(button.caption, "Make Puzzle");
  EXPECT_FALSE(f.ui.duringLongWork);
}

TEST(MainWindow, MakePuzzleFollowsThePictureText) {
  AppFixture f;
  auto& m = f.main();
  m.mainpicturebox.setText("q");
  EXPECT_TRUE(m.compilebutton.enabled);
  EXPECT_TRUE(m.picturechanged);
  // Resetting the flag shows that clearing the text sets it again rather than leaving it from the
  // previous call.
  m.picturechanged = false;
  m.mainpicturebox.setText("");
  EXPECT_FALSE(m.compilebutton.enabled);
  EXPECT_TRUE(m.picturechanged);
  EXPECT_FALSE(m.testbutton.enabled);
  EXPECT_FALSE(m.tellbutton.enabled);
  // Clearing the picture disables only Make Puzzle; Test and Tell keep whatever state they had.
  m.testbutton.enabled = m.tellbutton.enabled = true;
  // Any non-empty text enables Make Puzzle; the text is not checked as a path.
  m.mainpicturebox.setText("not a path at all");
  EXPECT_TRUE(m.compilebutton.enabled);
  m.mainpicturebox.setText("");
  EXPECT_TRUE(m.testbutton.enabled && m.tellbutton.enabled);
}

TEST(MainWindow, BrowsePutsTheChosenPathAndCancelChangesNothing) {
  AppFixture f;
  auto& m = f.main();
  f.ui.queueFile("/pics/cat.jpg");
  m.click("mainbrowse");
  EXPECT_EQ(m.mainpicturebox.text, "/pics/cat.jpg");
  EXPECT_TRUE(m.compilebutton.enabled);
  ASSERT_EQ(f.ui.dialogs().size(), 1u);
  const auto& dialog = f.ui.dialogs()[0];
  EXPECT_EQ(dialog.filterIndex, 1);  // what it lists: the picture chooser's window test
  EXPECT_TRUE(dialog.hideReadOnly && dialog.pathMustExist && dialog.fileMustExist);
  EXPECT_TRUE(dialog.fileName.empty());  // not preset with the picture box

  m.picturechanged = false;
  // A queued nullopt makes the next file dialog act as cancelled.
  f.ui.queueFile(std::nullopt);
  m.click("mainbrowse");
  EXPECT_EQ(m.mainpicturebox.text, "/pics/cat.jpg");
  EXPECT_FALSE(m.picturechanged);
  // The dialog opens on the last file chosen in it.
  EXPECT_EQ(f.ui.dialogs()[1].fileName, "/pics/cat.jpg");
}

// The picture dialog of a new run opens in the folder of the picture last
// chosen, by Browse or by the options dialog's picture buttons, while that
// folder is there.
TEST(MainWindow, PictureDialogOpensWhereAPictureWasChosenInAnEarlierRun) {
  AppFixture f;
  f.files.keepSettingsIn(f.root.file("config"));
  const std::string pics = f.root.file("pics") + paths::kNativeSeparator;
  const std::string other = f.root.file("other") + paths::kNativeSeparator;
  std::filesystem::create_directories(pics);
  std::filesystem::create_directories(other);
  // Each call builds a fresh Application on the same platform, as a new run would, with settings
  // kept in the config folder. It then cancels Browse and returns the record of the dialog that
  // opened.
  const auto restartAndBrowse = [&f] {
    f.app = std::make_unique<app::Application>(f.platform);
    f.ui.queueFile(std::nullopt);
    f.main().click("mainbrowse");
    return f.ui.dialogs().back();
  };

  EXPECT_EQ(restartAndBrowse().initialFolder, "");  // nothing kept yet
  f.ui.queueFile(pics + "cat.jpg");
  f.main().click("mainbrowse");
  const auto next = restartAndBrowse();
  // Only the folder carries over; the new run does not preset the file name.
  EXPECT_EQ(next.initialFolder, pics);
  EXPECT_EQ(next.fileName, "");

  f.ui.queueFile(other + "end.png");
  // The options dialog's completion-picture button updates the remembered folder too.
  f.options().click("closebrowse");
  EXPECT_EQ(restartAndBrowse().initialFolder, other);

  // Once the remembered folder is gone, the dialog falls back to no initial folder.
  std::filesystem::remove_all(tx::testing::pathOfUtf8(other));
  EXPECT_EQ(restartAndBrowse().initialFolder, "");
}

TEST(MainWindow, SpinEditsClampWhenTheFocusLeavesBeforeAButtonActs) {
  struct Case {
    const char* typed;
    const char* shownAfter;
    int value;
  };
  // Text that parses as a number but is out of range is rewritten: "0" becomes 1 and "99" becomes
  // 50. Text that does not parse as a whole number stays as typed while the value reads 1; "007"
  // is kept as typed but reads 7.
  const Case columnCases[] = {{"0", "1", 1}, {"99", "50", 50}, {"-", "-", 1}, {"007", "007", 7},
                              {"-5", "1", 1}, {"12abc", "12abc", 1}, {"", "", 1}, {"50", "50", 50}};
  for (const auto& c : columnCases) {
    SCOPED_TRACE(c.typed);
    AppFixture f;
    auto& m = f.main();
    m.columns.setText(c.typed);
    // The Options button's handler already sees the clamped value.
    int seen = -1;
    // The handler is replaced so the click only records the value; clamping has to happen before
    // it runs.
    m.control("optionbutton").onClick = [&] { seen = m.columns.value(); };
    m.click("optionbutton");
    EXPECT_EQ(m.columns.text, c.shownAfter);
    EXPECT_EQ(seen, c.value);
  }
  AppFixture f;
  f.main().rows.setText("41");
  f.main().focusLeft();
  // Rows tops out at 40, so "41" is rewritten as "40".
  EXPECT_EQ(f.main().rows.text, "40");
  // Stepping past either bound stays at it: up from 40 gives 40, and down from 1 gives 1.
  f.main().rows.step(+1);
  EXPECT_EQ(f.main().rows.value(), 40);
  f.main().rows.setText("1");
  f.main().rows.step(-1);
  EXPECT_EQ(f.main().rows.value(), 1);
}

TEST(MainWindow, QuitEscapeAndCloseBoxDeleteTheIntermediateProgram) {
  for (const char* how : {"quit", "escape", "closebox"}) {
    SCOPED_TRACE(how);
    AppFixture f;
    auto& m = f.main();
    m.show();
    writeFile(f.tempexe(), "MZ");
    // A second file in the same folder shows that only the temporary program is deleted.
    const std::string other = f.windowsDir + "/other.exe";
    writeFile(other, "keep");
    if (std::string(how) == "quit") m.click("cancelbutton");
    else if (std::string(how) == "escape") m.pressEscape();
    else m.close();
    EXPECT_FALSE(f.files.fileExists(f.tempexe()));
    EXPECT_TRUE(f.files.fileExists(other));
    EXPECT_TRUE(m.programEnded);
    EXPECT_FALSE(m.shown);
    // Deleting the file raises no message box by any of the three routes.
    EXPECT_TRUE(f.ui.boxes().empty());
  }
  // With no intermediate program, closing shows and raises nothing.
  AppFixture f;
  f.main().show();
  EXPECT_NO_THROW(f.main().click("cancelbutton"));
  EXPECT_TRUE(f.ui.boxes().empty());
  EXPECT_TRUE(f.main().programEnded);
}

TEST(MainWindow, HomePageLinkOpensThroughTheShellAndIgnoresFailure) {
  AppFixture f;
  // A failed shell open is ignored; no box reports it.
  f.shell.openResult = false;
  f.main().click("Label1");
  ASSERT_EQ(f.shell.opened.size(), 1u);
  EXPECT_EQ(f.shell.opened[0], formats::kHomePage);
  EXPECT_TRUE(f.ui.boxes().empty());
}

}  // namespace
}  // namespace tx::app
