// Help (the page in the current directory, or the built-in text) and
// Uninstall (the question, the deletion of the program's own file, the end).
#include <gtest/gtest.h>

#include <filesystem>

#include "app_info.h"
#include "share/help.h"
#include "support/app_fixture.h"

namespace tx::app {
namespace {

using platform::Answer;
using platform::Buttons;
using platform::Icon;
using tx::testing::AppFixture;
using tx::testing::readFile;
using tx::testing::writeFile;

// Runs the test in another current directory and returns to the old one.
class CurrentDirectory {
 public:
  explicit CurrentDirectory(const std::filesystem::path& folder) : old_(std::filesystem::current_path()) {
    std::filesystem::current_path(folder);
  }
  ~CurrentDirectory() { std::filesystem::current_path(old_); }

 private:
  std::filesystem::path old_;
};

const std::string kExpectedHelp =
    "Tessellix - Help"
    "\r\n\r\n"
    "You can make a puzzle as easily as clicking the \"Browse\" button next to the \"Picture File\" field, and "
    "selecting any standard .JPG, .BMP or .GIF image.  Then click the \"Make Puzzle\" button, and the puzzle is done. "
    "For best results, the picture you select should be at least 200 pixels wide, and 150 tall.  The picture should "
    "be no larger than approximately 630 x 615 to accomodate users who have set their screen to 640 x 480."
    "\r\n\r\n"
    "You can choose the number of pieces by entering any number of columns from 2 to 50, and any number of rows from "
    "2 to 40."
    "\r\n\r\n"
    "You can select the folder where the puzzle will be created.  The program or Web page will have the same first "
    "name as the selected picture, but you can change that later.  If you change the location for a web page, you "
    "must copy the picture file to the same folder before the puzzle page will run."
    "\r\n\r\n"
    "For a web page puzzle, you can enter an URL (web address) that will be displayed when the puzzle is "
    "reassembled.  For a Windows puzzle, you can add a closing picture.  This can be a company logo, a text picture, "
    "anything you want.  If you are building a Windows puzzle, you can also select an opening picture that will be "
    "displayed before the puzzle starts, a sound that will play with the puzzle, and a caption for the puzzle title "
    "bar."
    "\r\n\r\n"
    "An HTML file (web page) is created automatically for web page puzzles.  You can use the page as is, or you can "
    "cut and paste with other HTML pages.  To post on the web, upload the HTML page, puzzle.class, and the picture "
    "file to your server."
    "\r\n\r\n";

TEST(Help, BuiltInTextHasTheSevenParagraphsByteForByte) {
  const std::string text = share::builtInHelpText();
  ASSERT_GT(text.size(), kExpectedHelp.size());
  EXPECT_EQ(text.substr(0, kExpectedHelp.size()), kExpectedHelp);
  // Paragraph 7: one line naming the product and its home page, and nothing after it.
  const std::string last = text.substr(kExpectedHelp.size());
  EXPECT_NE(last.find(kApplicationTitle), std::string::npos);
  EXPECT_NE(last.find(kHomePage), std::string::npos);
  EXPECT_EQ(last.find_first_of("\r\n"), std::string::npos);
}

TEST(Help, WithoutAPageInTheCurrentDirectoryShowsTheBuiltInText) {
  AppFixture f;
  // A help page beside the program does not count: only the current directory does.
  writeFile(f.programFolder + "puzinstruct.html", "<html>help</html>");
  const std::string elsewhere = f.root.folder() + "elsewhere";
  std::filesystem::create_directories(elsewhere);
  CurrentDirectory cd(elsewhere);
  f.main().click("helpbutton");
  ASSERT_EQ(f.ui.boxes().size(), 1u);
  const auto& box = f.ui.boxes()[0];
  EXPECT_EQ(box.text, share::builtInHelpText());
  EXPECT_EQ(box.caption, "Tessellix");
  EXPECT_EQ(box.buttons, Buttons::Ok);
  EXPECT_EQ(box.icon, Icon::Plain);
  EXPECT_TRUE(f.shell.opened.empty());
}

TEST(Help, APageInTheCurrentDirectoryIsOpenedWhateverTheShellSays) {
  for (bool shellOpens : {true, false}) {
    AppFixture f;
    f.shell.openResult = shellOpens;
    const std::string here = f.root.folder() + "here";
    std::filesystem::create_directories(here);
    writeFile(here + "/puzinstruct.html", "<html>help</html>");
    CurrentDirectory cd(here);
    f.main().click("helpbutton");
    const auto expected = std::filesystem::current_path() / "puzinstruct.html";
    EXPECT_EQ(f.shell.opened, std::vector<std::string>{expected.string()});
    EXPECT_TRUE(f.ui.boxes().empty());
  }
}

// The program file is a copy of this test program in the sandbox's program
// folder, with companion files and a puzzle beside it.
struct UninstallFixture : AppFixture {
  std::string program = programFolder + "tessellix";
  std::string exeBytes;
  UninstallFixture() {
    std::filesystem::copy_file("/proc/self/exe", program);
    exeBytes = readFile(program);
    for (const char* companion : {"runtime.dll", "puzzle.class", "RozURI32.bin", "puzinstruct.html", "example.jpg"})
      writeFile(programFolder + companion, companion);
    writeFile(tempexe(), "container");
  }
};

TEST(Uninstall, NoLeavesEverythingAsItWas) {
  UninstallFixture f;
  auto& m = f.main();
  m.show();
  f.ui.queueAnswer(Answer::No);
  m.click("uninstallbutton");
  ASSERT_EQ(f.ui.boxes().size(), 1u);
  EXPECT_EQ(f.ui.boxes()[0].text, "Are you sure you want to uninstall Tessellix?");
  EXPECT_EQ(f.ui.boxes()[0].caption, "Uninstall Tessellix?");
  EXPECT_EQ(f.ui.boxes()[0].buttons, Buttons::YesNo);
  EXPECT_EQ(readFile(f.program), f.exeBytes);
  EXPECT_TRUE(std::filesystem::exists(f.tempexe()));
  EXPECT_TRUE(m.shown);
  EXPECT_FALSE(m.programEnded);
}

TEST(Uninstall, YesDeletesTheProgramFileOnlyAndEnds) {
  UninstallFixture f;
  auto& m = f.main();
  m.show();
  f.ui.queueAnswer(Answer::Yes);
  m.click("uninstallbutton");
  EXPECT_FALSE(std::filesystem::exists(f.program));
  ASSERT_EQ(f.ui.boxes().size(), 2u);
  EXPECT_EQ(f.ui.boxes()[1].text, "Tessellix has been removed.");
  EXPECT_EQ(f.ui.boxes()[1].caption, "Tessellix");
  EXPECT_EQ(f.ui.boxes()[1].buttons, Buttons::Ok);
  EXPECT_TRUE(m.programEnded);
  EXPECT_FALSE(m.shown);
  for (const char* companion : {"runtime.dll", "puzzle.class", "RozURI32.bin", "puzinstruct.html", "example.jpg"})
    EXPECT_EQ(readFile(f.programFolder + companion), companion) << companion;
  // Ending closes the window, which takes the intermediate program with it.
  EXPECT_FALSE(std::filesystem::exists(f.tempexe()));
}

TEST(Uninstall, AFailedDeletionIsNamedAndTheProgramEnds) {
  // The program file cannot be deleted: there is none at the reported path.
  const tx::testing::TempDir elsewhere;
  AppFixture f(elsewhere.folder() + "gone/tessellix");
  f.main().show();
  f.ui.queueAnswer(Answer::Yes);
  f.main().click("uninstallbutton");
  ASSERT_EQ(f.ui.boxes().size(), 2u);
  EXPECT_EQ(f.ui.boxes()[1].text,
            "Tessellix could not be removed: " + elsewhere.folder() + "gone/tessellix could not be deleted.");
  EXPECT_EQ(f.ui.boxes()[1].caption, "Tessellix");
  EXPECT_TRUE(f.main().programEnded);
}

}  // namespace
}  // namespace tx::app
