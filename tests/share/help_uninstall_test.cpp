// Help (the page in the current directory, or the built-in text) and
// Uninstall (the question, the deletion of the program's own file, the end).
#include <gtest/gtest.h>

#include <filesystem>

#include "formats/app_info.h"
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

// The help box as a reader sees it: seven paragraphs, one blank line
// between each two, each a run of text without line breaks.
std::vector<std::string> paragraphsOf(const std::string& text) {
  std::vector<std::string> paragraphs;
  std::size_t start = 0;
  for (std::size_t gap; (gap = text.find("\r\n\r\n", start)) != std::string::npos; start = gap + 4)
    paragraphs.push_back(text.substr(start, gap - start));
  paragraphs.push_back(text.substr(start));
  return paragraphs;
}

TEST(Help, WithoutAPageHereOrBesideTheProgramShowsTheBuiltInText) {
  AppFixture f;
  const std::string elsewhere = f.root.folder() + "elsewhere";
  std::filesystem::create_directories(elsewhere);
  CurrentDirectory cd(elsewhere);
  f.main().click("helpbutton");
  ASSERT_EQ(f.ui.boxes().size(), 1u);
  const auto& box = f.ui.boxes()[0];
  EXPECT_EQ(box.caption, "Tessellix");
  EXPECT_EQ(box.buttons, Buttons::Ok);
  EXPECT_EQ(box.icon, Icon::Plain);
  EXPECT_TRUE(f.shell.opened.empty());

  const auto paragraphs = paragraphsOf(box.text);
  ASSERT_EQ(paragraphs.size(), 8u) << box.text;
  for (const auto& paragraph : paragraphs) {
    EXPECT_FALSE(paragraph.empty());
    EXPECT_EQ(paragraph.find_first_of("\r\n"), std::string::npos) << paragraph;
    EXPECT_NE(paragraph.back(), ' ') << "a piece lost its neighbour: " << paragraph;
  }
  EXPECT_EQ(paragraphs[0], "Tessellix - Help");
  // What the user is told to do and where the limits lie.
  for (const char* fact : {"\"Browse\"", "\"Make Puzzle\"", ".JPG, .PNG, .BMP or .GIF", "columns from 1 to 50",
                           "rows from 1 to 40", "puzzle.js", "Windows 7 or later", "\"Puzzle program for\"",
                           "Cat.puzzle.html", "USB stick"})
    EXPECT_NE(box.text.find(fact), std::string::npos) << fact;
  // The pieces of a paragraph join with their own blanks: two sentences, two blanks.
  EXPECT_NE(paragraphs[1].find("is done. For best results"), std::string::npos);
  EXPECT_NE(paragraphs[3].find("later.  If you change"), std::string::npos);
  // The last paragraph names the product and its home page.
  EXPECT_NE(paragraphs[7].find(formats::kApplicationTitle), std::string::npos);
  EXPECT_NE(paragraphs[7].find(formats::kHomePage), std::string::npos);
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

// Started from another folder, Help opens the page beside the program; a
// page in the current directory still comes first.
TEST(Help, ThePageBesideTheProgramServesWhenTheCurrentDirectoryHasNone) {
  for (const bool pageHere : {false, true}) {
    AppFixture f;
    writeFile(f.programFolder + "puzinstruct.html", "<html>beside the program</html>");
    const std::string here = f.root.folder() + "here";
    std::filesystem::create_directories(here);
    if (pageHere) writeFile(here + "/puzinstruct.html", "<html>here</html>");
    CurrentDirectory cd(here);
    f.main().click("helpbutton");
    ASSERT_EQ(f.shell.opened.size(), 1u);
    EXPECT_EQ(readFile(f.shell.opened[0]), pageHere ? "<html>here</html>" : "<html>beside the program</html>");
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
  EXPECT_EQ(f.ui.boxes()[1].text.substr(0, 28), "Tessellix has been removed.\r");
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
            "Tessellix could not be removed: " + elsewhere.folder() + "gone/tessellix could not be deleted: the "
                "folder " + elsewhere.folder() + "gone/ does not exist.  Nothing has been deleted.");
  EXPECT_EQ(f.ui.boxes()[1].caption, "Tessellix");
  EXPECT_TRUE(f.main().programEnded);
}

}  // namespace
}  // namespace tx::app
