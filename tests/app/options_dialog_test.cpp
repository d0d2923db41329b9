#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/build_request.h"
#include "make/makehtml.h"
#include "package/web_address.h"
#include "support/app_fixture.h"

namespace tx::options {
namespace {

using tx::testing::AppFixture;

struct Shown {
  int clientHeight;
  int thumbTop, prescrambledTop, modernPageTop;
  std::string completionCaption;
  std::vector<std::string> visible;
};

Shown openOptions(AppFixture& f) {
  Shown seen;
  auto host = std::make_unique<forms::HeadlessFormHost>();
  host->whileShown = [&](forms::Form& form) {
    seen.clientHeight = form.clientHeight;
    seen.thumbTop = form.control("thumbbox").rect.top;
    seen.prescrambledTop = form.control("prescrambledbox").rect.top;
    seen.modernPageTop = form.control("modernpagebox").rect.top;
    EXPECT_EQ(form.control("modernpagelabel").rect.top, seen.modernPageTop + 2);
    // Every control lies inside the client area.
    for (const auto& c : form.controls()) {
      if (c.visible && c.parent.empty() && c.name != "Panel1") {
        EXPECT_LE(c.rect.bottom(), form.clientHeight) << c.name;
      }
    }
    seen.completionCaption = form.control("completionlabel").caption;
    for (const auto& c : form.controls())
      if (c.visible && c.parent.empty()) seen.visible.push_back(c.name);
    EXPECT_EQ(form.control("thumblabel").rect.top, seen.thumbTop);
    EXPECT_EQ(form.control("prescrambledlabel").rect.top, seen.prescrambledTop);
  };
  forms::ScopedFormHost scoped(f.main().formHost, *host);
  f.main().click("optionbutton");
  return seen;
}

bool has(const std::vector<std::string>& names, const char* name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

TEST(OptionsDialog, WebLayoutForWebPage) {
  AppFixture f;
  f.main().click("webbutton");
  const Shown s = openOptions(f);
  EXPECT_EQ(s.clientHeight, 147 + 32);  // one row more at the foot
  EXPECT_EQ(s.thumbTop, 93);
  EXPECT_EQ(s.prescrambledTop, 125);
  EXPECT_EQ(s.modernPageTop, 157);
  EXPECT_EQ(s.completionCaption, "Launch Web Page Upon Completion");
  for (const char* name : {"outputbox", "outputbrowse", "closebox", "completionlabel", "okbutton", "thumbbox",
                           "prescrambledbox", "thumblabel", "prescrambledlabel", "modernpagebox", "modernpagelabel",
                           "Panel1"})
    EXPECT_TRUE(has(s.visible, name)) << name;
  for (const char* name : {"closebrowse", "openbox", "openbrowse", "openinglabel", "soundbox", "soundbrowse",
                           "soundlabel", "titlebox", "titlelabel", "Panel2", "windowssystembutton", "linuxsystembutton"})
    EXPECT_FALSE(has(s.visible, name)) << name;
}

// "Puzzle program for": Windows at start; Linux, chosen in the full
// layout, is what the build is asked to make, and stays chosen.
TEST(OptionsDialog, PuzzleProgramForWindowsOrLinux) {
  AppFixture f;
  f.main().click("windowsbutton");
  auto host = std::make_unique<forms::HeadlessFormHost>();
  host->whileShown = [](forms::Form& form) {
    EXPECT_TRUE(form.control("windowssystembutton").checked);
    EXPECT_TRUE(form.control("linuxsystembutton").visible);
    form.click("linuxsystembutton");
  };
  forms::ScopedFormHost scoped(f.main().formHost, *host);
  EXPECT_EQ(f.main().puzzleSystem(), package::PuzzleSystem::Windows);
  f.main().FormShow();
  // Step 2 says whose program "Windows" makes, as Options does.
  EXPECT_EQ(f.main().control("systemlabel").caption, "Puzzle program for: Windows");
  f.main().click("optionbutton");
  EXPECT_EQ(f.main().puzzleSystem(), package::PuzzleSystem::Linux);
  EXPECT_FALSE(f.options().windowssystembutton.checked);
  EXPECT_EQ(f.main().control("systemlabel").caption, "Puzzle program for: Linux");
}

// A program folder that holds the Linux puzzle program and not the Windows
// one (the maker that a Linux puzzle lays out) makes Linux puzzles unless
// told otherwise; every other folder starts with Windows.
TEST(OptionsDialog, PuzzleProgramForFollowsWhatTheProgramFolderHolds) {
  struct Case {
    std::vector<std::string> players;
    package::PuzzleSystem expected;
  };
  const Case cases[] = {
      {{}, package::PuzzleSystem::Windows},
      {{"runtime.dll"}, package::PuzzleSystem::Windows},
      {{"linux/runtime.dll"}, package::PuzzleSystem::Linux},
      {{"runtime.dll", "linux/runtime.dll"}, package::PuzzleSystem::Windows},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.players.size());
    tx::testing::PlatformFixture f;
    std::filesystem::create_directories(f.programFolder + "linux");
    for (const std::string& player : c.players) std::ofstream(f.programFolder + player) << "player";
    app::Application app(f.platform);
    EXPECT_EQ(app.pfmain.puzzleSystem(), c.expected);
    EXPECT_NE(app.optmenu.windowssystembutton.checked, app.optmenu.linuxsystembutton.checked);
    app.pfmain.FormShow();
    EXPECT_EQ(app.pfmain.control("systemlabel").caption,
              std::string("Puzzle program for: ") + (c.expected == package::PuzzleSystem::Linux ? "Linux" : "Windows"));
  }
}

// A Both build makes a Windows puzzle too, which uses the opening picture,
// the sound and the title: Both shows every option, as Windows does.
TEST(OptionsDialog, FullLayoutForWindowsAndBoth) {
  for (const char* choice : {"windowsbutton", "bothbutton"}) {
    SCOPED_TRACE(choice);
    AppFixture f;
    f.main().click(choice);
    const Shown s = openOptions(f);
    EXPECT_EQ(s.clientHeight, 342 + 28 + 32);  // the puzzle program's row, and one row more at the foot
    EXPECT_EQ(s.thumbTop, 250);
    EXPECT_EQ(s.prescrambledTop, 282);
    EXPECT_EQ(s.modernPageTop, 380);
    EXPECT_EQ(s.completionCaption, "Show Picture Or Web Page Upon Completion");
    for (const auto& c : f.options().controls()) EXPECT_TRUE(c.visible) << c.name;
    // Back to the web layout: the Windows-only options hide again but keep their values.
    f.options().soundbox.setText("/snd/tada.wav");
    f.main().click("webbutton");
    const Shown web = openOptions(f);
    EXPECT_EQ(web.clientHeight, 147 + 32);
    EXPECT_FALSE(f.options().soundbox.visible);
    EXPECT_EQ(f.options().soundbox.text, "/snd/tada.wav");
  }
}

TEST(OptionsDialog, BothKeepsTheWebPageExtensionAndSaveFilter) {
  AppFixture f;
  f.main().mainpicturebox.setText("/pics/Cat.jpg");
  f.main().click("bothbutton");
  openOptions(f);
  EXPECT_EQ(f.options().outputbox.text, "/pics/Cat.html");
  f.ui.queueFile(std::nullopt);
  f.options().click("outputbrowse");
  ASSERT_EQ(f.ui.dialogs().size(), 1u);
  EXPECT_EQ(f.ui.dialogs()[0].filter, "Web Pages (*.html,*.htm)|*.html;*.htm");
}

TEST(OptionsDialog, TheDefaultsAreWhatAFirstPageSays) {
  AppFixture f;
  EXPECT_EQ(f.options().caption, "Tessellix Options");
  EXPECT_TRUE(f.options().outputbox.text.empty());  // derived when first needed
  // A sound makes the once-or-repeat choice show on the page.
  f.options().soundbox.setText("/snd/a.wav");
  const std::string page = f.root.file("p.html");
  ASSERT_EQ(make::makehtml(f.platform, page, make::puzzlePageText(app::pageSettingsOf(f.main()))), make::PageOutcome::Written);
  const std::string text = tx::testing::readFile(page);
  // Thumbnail allowed, not prescrambled, no opening picture: those params stay away.
  for (const char* param : {"<param name=\"goto\" value=\"\">",
                            "<param name=\"title\" value=\"Tessellix Puzzle - Click to Begin\">",
                            "<param name=\"loop\" value=\"0\">"})
    EXPECT_NE(text.find(param), std::string::npos) << param;
  for (const char* name : {"\"thumb\"", "\"prescramble\"", "\"opening\""})
    EXPECT_EQ(text.find(name), std::string::npos) << name;
  EXPECT_TRUE(f.options().modernpagebox.checked);
  EXPECT_EQ(f.options().control("modernpagelabel").caption, "Page plays in today's browsers");
}

TEST(OptionsDialog, SaveToPathDerivation) {
  AppFixture f;
  auto& m = f.main();
  auto& out = f.options().outputbox;
  const std::string prog = f.programFolder;

  // No picture: the placeholder in the program folder, whatever was typed.
  out.setText("/typed/before.html");
  openOptions(f);
  EXPECT_EQ(out.text, prog + "default.html");
  m.click("windowsbutton");
  openOptions(f);
  EXPECT_EQ(out.text, prog + "default.exe");

  // A new picture replaces the path, with the Build For extension.
  m.mainpicturebox.setText("/pics/Cat.JPG");
  openOptions(f);
  EXPECT_EQ(out.text, "/pics/Cat.exe");
  EXPECT_FALSE(m.picturechanged);

  // Without a new picture a typed path stays; only its extension follows Build For.
  out.setText("/web/game");
  openOptions(f);
  EXPECT_EQ(out.text, "/web/game.exe");
  m.click("bothbutton");
  openOptions(f);
  EXPECT_EQ(out.text, "/web/game.html");

  // A path chosen with the save dialog as .htm is shown as .html next time.
  f.ui.queueFile("/site/page.htm");
  f.options().click("outputbrowse");
  EXPECT_EQ(out.text, "/site/page.htm");
  openOptions(f);
  EXPECT_EQ(out.text, "/site/page.html");

  // An empty save-to path takes the picture's path even without a new picture.
  out.setText("");
  openOptions(f);
  EXPECT_EQ(out.text, "/pics/Cat.html");
}

TEST(OptionsDialog, BrowseButtonsAndTheirDialogs) {
  AppFixture f;
  auto& o = f.options();
  f.ui.queueFile("/out/puzzle.htm");
  o.click("outputbrowse");
  f.main().click("windowsbutton");
  openOptions(f);
  f.ui.queueFile(std::nullopt);
  o.click("outputbrowse");
  ASSERT_EQ(f.ui.dialogs().size(), 2u);
  const auto& web = f.ui.dialogs()[0];
  EXPECT_EQ(web.title, "Finished Puzzle Path and Filename");
  EXPECT_EQ(web.filter, "Web Pages (*.html,*.htm)|*.html;*.htm");
  EXPECT_EQ(web.defaultExtension, "htm");
  EXPECT_TRUE(web.hideReadOnly && web.pathMustExist && !web.fileMustExist);
  const auto& windows = f.ui.dialogs()[1];
  EXPECT_EQ(windows.filter, "Program Files (*.exe)|*.exe");
  EXPECT_EQ(windows.defaultExtension, "exe");
  EXPECT_EQ(o.outputbox.text, f.programFolder + "default.exe");  // cancelled: unchanged

  // Opening and completion pictures use the main window's picture dialog.
  f.ui.queueFile("/pics/start.gif");
  o.click("openbrowse");
  f.ui.queueFile("/pics/end.bmp");
  o.click("closebrowse");
  EXPECT_EQ(o.openbox.text, "/pics/start.gif");
  EXPECT_EQ(o.closebox.text, "/pics/end.bmp");
  EXPECT_EQ(f.main().getfile.fileName, "/pics/end.bmp");
  EXPECT_EQ(f.ui.dialogs()[3].filter, f.main().getfile.filter);

  f.ui.queueFile("/snd/tada.wav");
  o.click("soundbrowse");
  EXPECT_EQ(o.soundbox.text, "/snd/tada.wav");
  EXPECT_EQ(f.ui.dialogs()[4].filter,
            "Sound Files (*.wav,*.mid,*.rmi)|*.mid;*.rmi;*.wav|Wave Files (*.wav)|*.wav|Midi Files (*.mid)|*.mid|RMI "
            "Files (*.rmi)|*.rmi");
}

TEST(OptionsDialog, LabelsToggleTheirBoxesAndTheCloseBoxKeepsEdits) {
  AppFixture f;
  auto host = std::make_unique<forms::HeadlessFormHost>();
  host->screenH = 768;
  host->frameH = 20;
  host->whileShown = [](forms::Form& form) {
    form.click("thumblabel");
    form.click("prescrambledlabel");
    form.click("modernpagelabel");
    form.control("closebox").setText("WWW.Example.com");
    form.control("titlebox").setText("My \"best\" puzzle");
    form.close();  // the title bar's close box
  };
  forms::ScopedFormHost scoped(f.main().formHost, *host);
  f.main().click("optionbutton");
  auto& o = f.options();
  EXPECT_FALSE(o.thumbbox.checked);
  EXPECT_TRUE(o.prescrambledbox.checked);
  EXPECT_FALSE(o.modernpagebox.checked);
  EXPECT_EQ(o.closebox.text, "WWW.Example.com");
  EXPECT_EQ(o.titlebox.text, "My \"best\" puzzle");
  EXPECT_EQ(o.color, (forms::Rgb{220, 208, 192}));
  EXPECT_EQ(o.top, (768 - (342 + 28 + 32 + 20)) / 2);  // Both: the full layout
  EXPECT_EQ(host->shownCaptions, std::vector<std::string>{"Tessellix Options"});
}

TEST(OptionsDialog, WebAddressRule) {
  const std::pair<const char*, bool> cases[] = {
      {"http://x.org/a.html", true}, {"HTTPS://X.ORG", true}, {"see WWW.example.com", true},
      {"/pics/www/end.jpg", false},  {"", false},             {"/pics/wwwend.jpg", false},
      {"ftp://x.org", false},
  };
  for (const auto& [text, web] : cases) EXPECT_EQ(package::isWebAddress(text), web) << text;
}

}  // namespace
}  // namespace tx::options
