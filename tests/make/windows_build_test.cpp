#include <gtest/gtest.h>
#include <sys/stat.h>

#include "make/build_fixture.h"
#include "app/build_request.h"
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
  EXPECT_EQ(f.ui.boxes()[0].text, make::bothSummary(f.picture, web + "Cat.html", web + "Cat.exe"));
  // The page is the container's first member.
  EXPECT_NE(readFile(f.tempexe()).find(readFile(web + "Cat.html")), std::string::npos);
}

TEST(WindowsBuild, ARebuildReplacesTheOldProgram) {
  WindowsFixture f;
  f.make("windowsbutton");
  f.make("windowsbutton");
  const std::string exe = f.pics + "Cat.exe";
  EXPECT_EQ(tx::testing::memberNames(exe), "puzzle.exe\n");
  EXPECT_TRUE(tx::testing::unzipTestPasses(exe));
  EXPECT_EQ(f.outputFolder(), (std::vector<std::string>{"Cat.BMP", "Cat.exe"}));
  EXPECT_EQ(f.ui.boxes().size(), 2u);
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
  f.make("windowsbutton");
  ASSERT_EQ(f.ui.boxes().size(), 2u);
  EXPECT_EQ(f.ui.boxes()[1].icon, platform::Icon::Stop);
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
// path: an older page the user kept, an unrelated file, or a link to a
// private file. The file on disk is left as the user chose.
TEST(WindowsBuild, TheContainerCarriesThisBuildsPageWhateverIsOnDisk) {
  struct Case {
    const char* name;
    const char* build;
    bool link;            // Cat.html is a symbolic link to a private file
    Answer overwrite;     // the answer to "File Exists"
    bool pageLeftAsItWas; // the file (or link) at Cat.html keeps its old content
  };
  const Case cases[] = {
      {"Windows, old page kept", "windowsbutton", false, Answer::No, true},
      {"Both, old page kept", "bothbutton", false, Answer::No, true},
      {"Both, old page replaced", "bothbutton", false, Answer::Yes, false},
#ifndef _WIN32
      {"Windows, a link kept", "windowsbutton", true, Answer::No, true},
      {"Both, a link kept", "bothbutton", true, Answer::No, true},
      {"Both, a link replaced by the page", "bothbutton", true, Answer::Yes, false},
#endif
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WindowsFixture f;
    const std::string html = f.pics + "Cat.html";
    const std::string secret = f.root.file("secret.txt");
    writeFile(secret, "my private notes");
    if (c.link)
      std::filesystem::create_symlink(secret, html);
    else
      writeFile(html, "my own page, 4 columns");
    f.main().columns.setText("8");
    f.options().titlebox.setText("New title");
    f.ui.queueAnswer(c.overwrite);
    f.make(c.build);
    ASSERT_EQ(f.ui.boxes().size(), 2u);
    EXPECT_EQ(f.ui.boxes()[0].caption, "File Exists");
    EXPECT_EQ(f.ui.boxes()[1].caption, "Tessellix");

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
    EXPECT_EQ(std::filesystem::is_symlink(html), c.link && c.pageLeftAsItWas);
    if (c.pageLeftAsItWas)
      EXPECT_EQ(readFile(html), c.link ? "my private notes" : "my own page, 4 columns");
    else
      EXPECT_EQ(readFile(html), page);
    EXPECT_TRUE(f.files.fileExists(f.pics + "Cat.exe"));
    // Nothing of the page's writing is left beside it.
    for (const auto& name : f.outputFolder()) EXPECT_EQ(name.find(".tx-"), std::string::npos) << name;
  }
}

}  // namespace
}  // namespace tx::app
