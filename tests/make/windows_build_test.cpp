#include <gtest/gtest.h>
#include <sys/stat.h>

#include "make/build_fixture.h"
#include "app/build_request.h"
#include "make/output_check.h"
#include "make/summaries.h"
#include "zip/archive_check.h"

namespace tx::app {
namespace {

using platform::Answer;
using platform::Cursor;
using tx::testing::readFile;
using tx::testing::writeFile;

// A picture chosen; the build is chosen by each test.
struct WindowsFixture : tx::testing::BuildFixture {
  WindowsFixture() { choose(picture); }
  std::vector<std::string> outputFolder() { return tx::testing::folderNames(pics); }
  std::vector<std::string> scratchFiles() { return tx::testing::folderNames(scratch); }
};

TEST(WindowsBuild, LeavesOnlyTheSelfExtractingProgram) {
  WindowsFixture f;
  f.make("windowsbutton");
  const std::string exe = f.pics + "Cat.exe";
  EXPECT_EQ(f.outputFolder(), (std::vector<std::string>{"Cat.BMP", "Cat.exe"}));
  EXPECT_EQ(f.options().outputbox.text, exe);
  ASSERT_EQ(f.ui.boxes().size(), 1u) << f.ui.boxes().front().text;
  EXPECT_EQ(f.ui.boxes()[0].caption, "Tessellix");
  EXPECT_EQ(f.ui.boxes()[0].text, make::windowsSummary(exe));
  EXPECT_TRUE(f.main().exebuilt);
  EXPECT_TRUE(f.main().testbutton.enabled && f.main().tellbutton.enabled && f.main().compilebutton.enabled);
  // One hourglass for the whole build, gone before the summary shows.
  EXPECT_EQ(f.ui.cursorChanges(), (std::vector<Cursor>{Cursor::Hourglass, Cursor::Default}));
  EXPECT_EQ(f.ui.boxes()[0].cursorWhenShown, Cursor::Default);

  // The stub, the 22-byte block, then the archive with absolute offsets.
  const std::string bytes = readFile(exe);
  const std::size_t s = tx::testing::kTestStub.size();
  EXPECT_EQ(bytes.substr(0, s), tx::testing::kTestStub);
  EXPECT_EQ(bytes.substr(s, 22), std::string("MPU\x4C\0\0\x0A\0\0\0puzzle.exe\x16\0", 22));
  EXPECT_EQ(bytes.substr(s + 22, 4), "PK\x03\x04");
  struct stat st {};
  ASSERT_EQ(::stat(exe.c_str(), &st), 0);
  EXPECT_TRUE(st.st_mode & S_IXUSR);

  EXPECT_TRUE(tx::testing::unzipTestPasses(exe));
  EXPECT_EQ(tx::testing::memberNames(exe), "puzzle.exe\n");
  EXPECT_EQ(tx::testing::memberBytes(exe, "puzzle.exe"), readFile(f.tempexe()));
  EXPECT_TRUE(f.scratchFiles().empty()) << "tmpstub.exe left behind";
  EXPECT_TRUE(f.main().zip.FilesList.empty());
  // The window kept repainting while the program was packed.
  EXPECT_GT(f.ui.messagePumps(), 0);
}

TEST(WindowsBuild, BothLeavesThePageItsCompanionsAndTheProgram) {
  WindowsFixture f;
  const std::string web = f.root.folder() + "web/";
  std::filesystem::create_directories(web);
  forms::HeadlessFormHost host;
  host.whileShown = [&](forms::Form&) { f.options().outputbox.setText(web + "Cat.html"); };
  forms::ScopedFormHost scoped(f.main().formHost, host);
  f.main().click("optionbutton");
  f.make("bothbutton");
  EXPECT_EQ(tx::testing::folderNames(web), (std::vector<std::string>{"Cat.BMP", "Cat.exe", "Cat.html", "puzzle.class"}));
  ASSERT_EQ(f.ui.boxes().size(), 1u);
  // The summary names the copy of the picture beside the page, the one to publish.
  EXPECT_EQ(f.ui.boxes()[0].text, make::bothSummary(web + "Cat.BMP", web + "Cat.html", web + "Cat.exe"));
  // The page is the container's first member.
  EXPECT_NE(readFile(f.tempexe()).find(readFile(web + "Cat.html")), std::string::npos);
}

TEST(WindowsBuild, ARebuildReplacesTheOldProgram) {
  WindowsFixture f;
  f.make("windowsbutton");
  f.ui.queueAnswer(Answer::Yes);
  f.make("windowsbutton");
  const std::string exe = f.pics + "Cat.exe";
  EXPECT_EQ(tx::testing::memberNames(exe), "puzzle.exe\n");
  EXPECT_TRUE(tx::testing::unzipTestPasses(exe));
  EXPECT_EQ(f.outputFolder(), (std::vector<std::string>{"Cat.BMP", "Cat.exe"}));
  EXPECT_EQ(f.ui.boxes().size(), 3u);
}

TEST(WindowsBuild, AMissingMemberMakesNoProgramAndNoClaim) {
  for (const char* build : {"windowsbutton", "bothbutton"}) {
    SCOPED_TRACE(build);
    WindowsFixture f;
    f.options().closebox.setText(f.pics + "gone.bmp");
    f.make(build);
    ASSERT_EQ(f.ui.boxes().size(), 2u);
    EXPECT_EQ(f.ui.boxes()[0].caption, "File Not Found");
    EXPECT_EQ(f.ui.boxes()[0].cursorWhenShown, Cursor::Hourglass);  // the build goes on
    EXPECT_EQ(f.ui.boxes()[1].cursorWhenShown, Cursor::Default);
    const std::string summary = f.ui.boxes()[1].text;
    EXPECT_EQ(f.ui.boxes()[1].caption, "Tessellix");
    EXPECT_EQ(summary.find("Cat.exe"), std::string::npos);  // no program is named
    EXPECT_NE(summary.find("The Windows puzzle was not created."), std::string::npos);
    EXPECT_FALSE(f.files.fileExists(f.pics + "Cat.exe"));
    EXPECT_FALSE(f.main().exebuilt);
    EXPECT_FALSE(f.main().testbutton.enabled || f.main().tellbutton.enabled);
    EXPECT_TRUE(f.main().compilebutton.enabled);
    EXPECT_EQ(f.ui.cursor(), Cursor::Default);
  }
}

TEST(WindowsBuild, AnErrorWhileWrappingIsShownAndTheWindowRestored) {
  WindowsFixture f;
  // The container is written, then every later write fails: the disk is full.
  f.main().zip.OnStartZipInfo = [&](zip::TZADEva&, int, std::uint64_t, zip::TEndCentral&, bool&) {
    f.files.failWritesFrom(1);
  };
  f.make("windowsbutton");
  ASSERT_EQ(f.ui.boxes().size(), 1u);
  EXPECT_EQ(f.ui.boxes()[0].icon, platform::Icon::Stop);
  EXPECT_EQ(f.ui.boxes()[0].caption, "Tessellix");
  EXPECT_FALSE(f.ui.boxes()[0].text.empty());
  EXPECT_EQ(f.ui.boxes()[0].cursorWhenShown, Cursor::Default);
  EXPECT_TRUE(f.main().compilebutton.enabled);
  EXPECT_EQ(f.ui.cursor(), Cursor::Default);
  EXPECT_FALSE(f.files.fileExists(f.pics + "Cat.exe"));
  EXPECT_TRUE(f.scratchFiles().empty());
  EXPECT_FALSE(f.main().testbutton.enabled);
}

TEST(WindowsBuild, AFailedRebuildKeepsTheOldProgram) {
  WindowsFixture f;
  f.make("windowsbutton");
  const std::string exe = f.pics + "Cat.exe";
  const std::string before = readFile(exe);
  ASSERT_FALSE(before.empty());
  // The disk fills up while the new program is being written.
  f.main().zip.OnStartZipInfo = [&](zip::TZADEva&, int, std::uint64_t, zip::TEndCentral&, bool&) {
    f.files.failWritesFrom(1);
  };
  f.ui.queueAnswer(Answer::Yes);
  f.make("windowsbutton");
  ASSERT_EQ(f.ui.boxes().size(), 3u);
  EXPECT_EQ(f.ui.boxes()[1].caption, "File Exists");
  EXPECT_EQ(f.ui.boxes()[2].icon, platform::Icon::Stop);
  EXPECT_EQ(readFile(exe), before);
  // Nothing of the failed build is left beside it.
  EXPECT_EQ(f.outputFolder(), (std::vector<std::string>{"Cat.BMP", "Cat.exe"}));
}

#ifndef _WIN32
// A planted symbolic link is an attack on POSIX systems; creating one on
// Windows takes a privilege that users lack.
TEST(WindowsBuild, APlantedTmpstubLinkIsNeitherFollowedNorRemoved) {
  WindowsFixture f;
  const std::string victim = f.root.file("victim");
  writeFile(victim, "precious");
  std::filesystem::create_symlink(victim, f.scratch + "tmpstub.exe");
  f.make("windowsbutton");
  ASSERT_EQ(f.ui.boxes().size(), 1u);
  EXPECT_EQ(f.ui.boxes()[0].text, make::windowsSummary(f.pics + "Cat.exe"));
  EXPECT_EQ(readFile(victim), "precious");
  EXPECT_TRUE(std::filesystem::is_symlink(f.scratch + "tmpstub.exe"));
  EXPECT_EQ(f.scratchFiles(), std::vector<std::string>{"tmpstub.exe"});
  // The program still starts with the stub and its block.
  EXPECT_EQ(readFile(f.pics + "Cat.exe").substr(0, tx::testing::kTestStub.size()), tx::testing::kTestStub);
}
#endif

// The page that travels inside the puzzle program names the opening and
// completion pictures and the sound by file name alone, as the players look
// them up: no folder of the maker's machine goes to friends. The applet page
// beside the picture keeps them as typed; a web address stays whole.
TEST(WindowsBuild, ThePageInsideTheProgramNamesFilesOnly) {
  for (const char* build : {"windowsbutton", "bothbutton"}) {
    for (const bool webAddress : {false, true}) {
      SCOPED_TRACE(std::string(build) + (webAddress ? ", completion a web address" : ", completion a picture"));
      WindowsFixture f;
      ASSERT_FALSE(f.options().modernpagebox.checked);  // the applet page
      const std::string privateFolder = f.root.folder() + "Private/";
      std::filesystem::create_directories(privateFolder);
      for (const char* name : {"start.jpg", "done.jpg", "tada.wav"}) writeFile(privateFolder + name, name);
      f.options().openbox.setText(privateFolder + "start.jpg");
      f.options().closebox.setText(webAddress ? "https://example.com/Done/page.html" : privateFolder + "done.jpg");
      f.options().soundbox.setText(privateFolder + "tada.wav");
      f.make(build);
      ASSERT_TRUE(f.main().exebuilt);

      const std::string container = readFile(f.tempexe());
      const std::size_t start = 4096, end = container.find("</html>\r\n", start);  // after runtime.dll
      ASSERT_NE(end, std::string::npos);
      const std::string page = container.substr(start, end - start);
      EXPECT_EQ(page.find(f.root.folder()), std::string::npos) << page;
      EXPECT_NE(page.find("<param name=\"opening\" value=\"start.jpg\">"), std::string::npos) << page;
      EXPECT_NE(page.find("<param name=\"sound\" value=\"tada.wav\">"), std::string::npos) << page;
      EXPECT_NE(page.find(webAddress ? "<param name=\"goto\" value=\"https://example.com/Done/page.html\">"
                                     : "<param name=\"goto\" value=\"done.jpg\">"),
                std::string::npos)
          << page;
      if (std::string(build) == "bothbutton") {
        EXPECT_NE(readFile(f.pics + "Cat.html").find("value=\"" + privateFolder + "start.jpg\""), std::string::npos);
      }
    }
  }
}

// The container plays the page of this build, whatever stands at the page's
// path: an older page, an unrelated file, or a link to a private file. A
// Windows build neither asks about that file nor touches it; a Both build
// replaces it when the user agrees.
TEST(WindowsBuild, TheContainerCarriesThisBuildsPageWhateverIsOnDisk) {
  struct Case {
    const char* name;
    const char* build;
    bool link;  // Cat.html is a symbolic link to a private file
  };
  const Case cases[] = {
      {"Windows beside a page", "windowsbutton", false},
      {"Both, the page replaced", "bothbutton", false},
#ifndef _WIN32
      {"Windows beside a link", "windowsbutton", true},
      {"Both, a link replaced by the page", "bothbutton", true},
#endif
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WindowsFixture f;
    const bool both = std::string(c.build) == "bothbutton";
    const std::string html = f.pics + "Cat.html";
    const std::string secret = f.root.file("secret.txt");
    writeFile(secret, "my private notes");
    if (c.link)
      std::filesystem::create_symlink(secret, html);
    else
      writeFile(html, "my own page, 4 columns");
    f.main().columns.setText("8");
    f.options().titlebox.setText("New title");
    if (both) f.ui.queueAnswer(Answer::Yes);
    f.make(c.build);
    ASSERT_EQ(f.ui.boxes().size(), both ? 2u : 1u);
    if (both) {
      EXPECT_EQ(f.ui.boxes()[0].caption, "File Exists");
    }
    EXPECT_EQ(f.lastBox().caption, "Tessellix");

    const std::string container = readFile(f.tempexe());
    const std::string runtime(4096, 'R');
    ASSERT_EQ(container.substr(0, runtime.size()), runtime);
    const std::string page = make::puzzlePageText(app::pageSettingsOf(f.main()));
    EXPECT_EQ(container.substr(runtime.size(), page.size()), page) << "the first member is this build's page";
    EXPECT_NE(page.find("<param name=\"columns\" value=\"8\">"), std::string::npos);
    EXPECT_NE(page.find("New title"), std::string::npos);
    EXPECT_EQ(container.find("my own page"), std::string::npos);
    EXPECT_EQ(container.find("my private notes"), std::string::npos);

    EXPECT_EQ(readFile(secret), "my private notes");
    EXPECT_EQ(std::filesystem::is_symlink(html), c.link && !both);
    EXPECT_EQ(readFile(html), both ? page : c.link ? "my private notes" : "my own page, 4 columns");
    EXPECT_TRUE(f.files.fileExists(f.pics + "Cat.exe"));
    // Nothing of the page's writing is left beside it.
    for (const auto& name : f.outputFolder()) EXPECT_EQ(name.find(".tx-"), std::string::npos) << name;
  }
}

// The companions of Linux puzzle programs, in the program folder's "linux".
void addLinuxCompanions(WindowsFixture& f) {
  const std::string linux = f.programFolder + "linux/";
  std::filesystem::create_directories(linux);
  for (const char* name : {"runtime.dll", "tx.exe"}) writeFile(linux + name, std::string(4096, 'L'));
  for (const char* name : {"RozURI32.bin", "rozuri32.bin"}) writeFile(linux + name, tx::testing::kTestStub);
  f.options().checkRadio(f.options().linuxsystembutton);
}

// Each output that would replace a file asks first, before anything is
// written. A file kept means nothing is written: every output of one build
// shows one puzzle.
TEST(WindowsBuild, EveryOutputThatWouldReplaceAFileAsksFirst) {
  struct Case {
    const char* name;
    const char* build;
    bool linux;     // the puzzle program is for Linux: "Cat", no extension
    bool mailPage;  // the one-file page "Cat.puzzle.html" is made too
    std::vector<std::string> existing;  // files in the output folder before the build
    std::vector<Answer> answers;        // to the questions, in turn
    std::vector<std::string> asked;     // the files asked about, in turn
    std::string kept;                   // the file kept; empty when the build went on
  };
  const Case cases[] = {
      {"web, the page kept", "webbutton", false, false, {"Cat.html"}, {Answer::No}, {"Cat.html"}, "Cat.html"},
      {"both, the page kept", "bothbutton", false, false, {"Cat.html"}, {Answer::No}, {"Cat.html"}, "Cat.html"},
      {"both, the program kept after the page's yes", "bothbutton", false, false, {"Cat.html", "Cat.exe"},
       {Answer::Yes, Answer::No}, {"Cat.html", "Cat.exe"}, "Cat.exe"},
      {"both, both replaced", "bothbutton", false, false, {"Cat.html", "Cat.exe"}, {Answer::Yes, Answer::Yes},
       {"Cat.html", "Cat.exe"}, ""},
      {"windows beside a web page's page", "windowsbutton", false, false, {"Cat.html"}, {}, {}, ""},
      {"windows, the program kept", "windowsbutton", false, false, {"Cat.exe"}, {Answer::No}, {"Cat.exe"}, "Cat.exe"},
      {"linux, a file named like the program kept", "windowsbutton", true, false, {"Cat"}, {Answer::No}, {"Cat"},
       "Cat"},
      {"linux, the program replaced", "bothbutton", true, false, {"Cat"}, {Answer::Yes}, {"Cat"}, ""},
      {"the one-file page kept", "webbutton", false, true, {"Cat.puzzle.html"}, {Answer::No}, {"Cat.puzzle.html"},
       "Cat.puzzle.html"},
      {"the program and the one-file page replaced", "windowsbutton", false, true, {"Cat.exe", "Cat.puzzle.html"},
       {Answer::Yes, Answer::Yes}, {"Cat.exe", "Cat.puzzle.html"}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WindowsFixture f;
    if (c.linux) addLinuxCompanions(f);
    if (c.mailPage) {
      writeFile(f.programFolder + "puzzle.js", "start();");
      f.options().mailpagebox.checked = true;
    }
    for (const auto& name : c.existing) writeFile(f.pics + name, "old " + name);
    for (const auto answer : c.answers) f.ui.queueAnswer(answer);
    f.make(c.build);

    ASSERT_EQ(f.ui.boxes().size(), c.asked.size() + 1);
    for (std::size_t i = 0; i < c.asked.size(); ++i) {
      EXPECT_EQ(f.ui.boxes()[i].caption, "File Exists");
      EXPECT_EQ(f.ui.boxes()[i].text, "File: " + f.pics + c.asked[i] + " already exists.  Overwrite?");
      EXPECT_EQ(f.ui.boxes()[i].buttons, platform::Buttons::YesNo);
    }
    EXPECT_EQ(f.lastBox().caption, "Tessellix");
    EXPECT_TRUE(f.main().compilebutton.enabled);
    if (!c.kept.empty()) {
      EXPECT_EQ(f.lastBox().text, make::keptFileSummary(f.pics + c.kept));
      // Nothing at all was written, and the commands have no new puzzle to act on.
      std::vector<std::string> before{"Cat.BMP"};
      for (const auto& name : c.existing) before.push_back(name);
      std::ranges::sort(before);
      EXPECT_EQ(f.outputFolder(), before);
      for (const auto& name : c.existing) EXPECT_EQ(readFile(f.pics + name), "old " + name);
      EXPECT_FALSE(f.main().testbutton.enabled || f.main().tellbutton.enabled);
      EXPECT_FALSE(f.main().lastBuild->madePuzzle());
    } else {
      for (const auto& name : c.existing) {
        const bool replaced = std::ranges::find(c.asked, name) != c.asked.end();
        EXPECT_EQ(readFile(f.pics + name) != "old " + name, replaced) << name;
      }
      EXPECT_TRUE(f.main().lastBuild->madePuzzle()) << f.lastBox().text;
    }
  }
}

// A folder where an output goes stops the build before anything is written,
// with a message that says so.
TEST(WindowsBuild, AFolderNamedLikeAnOutputStopsTheBuild) {
  struct Case {
    const char* build;
    bool linux;
    bool mailPage;
    const char* folder;
  };
  const Case cases[] = {
      {"webbutton", false, false, "Cat.html"},
      {"windowsbutton", false, false, "Cat.exe"},
      {"bothbutton", true, false, "Cat"},
      {"windowsbutton", false, true, "Cat.puzzle.html"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    WindowsFixture f;
    if (c.linux) addLinuxCompanions(f);
    if (c.mailPage) {
      writeFile(f.programFolder + "puzzle.js", "start();");
      f.options().mailpagebox.checked = true;
    }
    std::filesystem::create_directories(f.pics + c.folder);
    f.make(c.build);
    ASSERT_EQ(f.ui.boxes().size(), 1u);
    EXPECT_EQ(f.lastBox().caption, "Name Taken By A Folder");
    EXPECT_EQ(f.lastBox().text, "File: " + f.pics + c.folder +
                                    " cannot be written: a folder of that name is there.  Choose another name at "
                                    "Save To in Options, or rename the folder.");
    std::vector<std::string> before{"Cat.BMP", c.folder};
    std::ranges::sort(before);
    EXPECT_EQ(f.outputFolder(), before);
    EXPECT_TRUE(f.main().compilebutton.enabled);
    EXPECT_FALSE(f.main().testbutton.enabled);
  }
}

}  // namespace
}  // namespace tx::app
