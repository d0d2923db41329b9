/*
 * Tests puzzlePageText, which turns PageSettings into the puzzle page, and makehtml, which writes
 * that text to a file and returns a PageOutcome. Tests that fill PageSettings directly pin the
 * exact text. Tests on an AppFixture go through the main window's controls and
 * app::pageSettingsOf, which reads the settings from them. relativeAddress, which makes a picture
 * name into the address the page uses, is tested alone. Every line of a page ends in CR LF.
 */
#include "make/puzzle_page.h"

#include <gtest/gtest.h>

#include "app/build_request.h"
#include "make/makehtml.h"
#include "support/app_fixture.h"
#include "support/pictures.h"

namespace tx::make {
namespace {

using tx::testing::AppFixture;
using tx::testing::readFile;

// The smallest page: only picture, columns, rows, goto and title, with goto present even when
// empty.
const char* const kDefaultPage =
    "<html>\r\n"
    "<head>\r\n"
    "</head>\r\n"
    "<body>\r\n"
    "\r\n"
    "<p align=\"center\">\r\n"
    "<applet code=\"puzzle.class\"\r\n"
    "width=\"640\"\r\n"
    "height=\"480\">\r\n"
    "<param name=\"picture\" value=\"Cat.JPG\">\r\n"
    "<param name=\"columns\" value=\"4\">\r\n"
    "<param name=\"rows\" value=\"3\">\r\n"
    "<param name=\"goto\" value=\"\">\r\n"
    "<param name=\"title\" value=\"Tessellix Puzzle - Click to Begin\">\r\n"
    "</applet>\r\n"
    "</p>\r\n"
    "\r\n"
    "</body>\r\n"
    "</html>\r\n";

// Fields that are not set fall back to columns 4, rows 3 and an empty goto. A PageSettings built
// directly gives the applet page without the browser head.
TEST(PuzzlePage, EveryOptionAtItsDefaultGivesNineteenLines) {
  PageSettings s;
  s.width = 640;
  s.height = 480;
  s.pictureName = "Cat.JPG";
  s.title = "Tessellix Puzzle - Click to Begin";
  EXPECT_EQ(puzzlePageText(s), kDefaultPage);
}

// Five optional lines are added to the 19: thumb is written only when thumbnails are off,
// prescramble only when it is on, and sound, loop and opening appear when a sound or an opening
// picture is set.
TEST(PuzzlePage, EveryOptionalLineGivesTwentyFourLines) {
  PageSettings s;
  s.width = 1;
  s.height = 2;
  s.pictureName = "p.gif";
  s.columns = 50;
  s.rows = 40;
  s.allowThumbnail = false;
  s.prescrambled = true;
  s.completion = "/pics/end.bmp";
  s.title = "T";
  s.sound = "/snd/a.wav";
  s.repeatSound = true;
  s.opening = "/pics/start.bmp";
  const std::string expected =
      "<html>\r\n<head>\r\n</head>\r\n<body>\r\n\r\n<p align=\"center\">\r\n<applet code=\"puzzle.class\"\r\n"
      "width=\"1\"\r\nheight=\"2\">\r\n"
      "<param name=\"picture\" value=\"p.gif\">\r\n"
      "<param name=\"columns\" value=\"50\">\r\n"
      "<param name=\"rows\" value=\"40\">\r\n"
      "<param name=\"thumb\" value=\"0\">\r\n"
      "<param name=\"prescramble\" value=\"1\">\r\n"
      "<param name=\"goto\" value=\"/pics/end.bmp\">\r\n"
      "<param name=\"title\" value=\"T\">\r\n"
      "<param name=\"sound\" value=\"/snd/a.wav\">\r\n"
      "<param name=\"loop\" value=\"1\">\r\n"
      "<param name=\"opening\" value=\"/pics/start.bmp\">\r\n"
      "</applet>\r\n</p>\r\n\r\n</body>\r\n</html>\r\n";
  EXPECT_EQ(puzzlePageText(s), expected);
}

// The options box is ticked by default, giving a UTF-8 standards page that loads puzzle.js and
// holds a view for browsers without scripts. Unticked, the same settings give the old applet page.
TEST(PuzzlePage, APageThatPlaysInBrowsersIsAStandardsModeUtf8PageThatLoadsPuzzleJs) {
  AppFixture f;
  f.options().titlebox.setText("Фото été");
  const std::string picture = f.root.file("Фото_été.bmp");
  tx::testing::writeBmp(picture, 3, 2);
  f.main().mainpicturebox.setText(picture);
  ASSERT_TRUE(f.main().image.load(f.files, picture));
  ASSERT_TRUE(f.options().modernpagebox.checked);  // ticked unless the user unticks it
  const std::string page = f.root.file("p.html");
  ASSERT_EQ(makehtml(f.platform, page, make::puzzlePageText(app::pageSettingsOf(f.main()))), PageOutcome::Written);
  const std::string ticked = readFile(page);
  const std::string head =
      "<!DOCTYPE html>\r\n<html>\r\n<head>\r\n<meta charset=\"utf-8\">\r\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\r\n</head>\r\n";
  const std::string script = "</applet>\r\n<script src=\"puzzle.js\"></script>\r\n</p>\r\n";
  // rfind with position 0 can match only at the start, so this checks that the page begins with
  // the head.
  EXPECT_EQ(ticked.rfind(head, 0), 0u) << ticked;
  EXPECT_NE(ticked.find(script), std::string::npos) << ticked;
  // Typed text goes out as its UTF-8 bytes, unchanged.
  EXPECT_NE(ticked.find("value=\"Фото_été.bmp\""), std::string::npos) << ticked;
  EXPECT_NE(ticked.find("value=\"Фото été\""), std::string::npos) << ticked;
  // Inside the applet tag, after the params: the view shown where no script
  // runs, with the title, the picture beside the page and where to play.
  const auto view = ticked.find("<noscript>\r\n<span class=\"tessellix-noscript\"");
  ASSERT_NE(view, std::string::npos) << ticked;
  EXPECT_LT(ticked.find("<param name=\"title\""), view);
  const std::string viewText = ticked.substr(view, ticked.find("</applet>") - view);
  // The view keeps the picture's 3:2 proportion through max-width calc(70vh * 3 / 2). Its img src
  // is the picture name percent-encoded as UTF-8, while alt and the title stay as typed.
  for (const char* part : {">Фото été</b>\r\n", "alt=\"Фото été\" width=\"3\" height=\"2\"",
                           "max-width:calc(70vh * 3 / 2)", "src=\"%D0%A4%D0%BE%D1%82%D0%BE_%C3%A9t%C3%A9.bmp\">\r\n",
                           ">This puzzle plays in a web browser with JavaScript turned on.</span>\r\n</span>\r\n"
                           "</noscript>\r\n"})
    EXPECT_NE(viewText.find(part), std::string::npos) << part << " in " << viewText;

  f.options().modernpagebox.checked = false;
  const std::string plain = f.root.file("plain.html");
  ASSERT_EQ(makehtml(f.platform, plain, make::puzzlePageText(app::pageSettingsOf(f.main()))), PageOutcome::Written);
  // Unticked, the page is the old applet page: the ticked one without its
  // three head lines, the view and the script line.
  std::string expected = ticked;
  // The ticked page is edited into the expected unticked one: the view is removed, the head is
  // replaced and the script line is dropped. The pages must therefore differ in nothing else.
  expected.erase(view, viewText.size());
  expected.replace(0, head.size(), "<html>\r\n<head>\r\n</head>\r\n");
  expected.erase(expected.find("<script"), std::string("<script src=\"puzzle.js\"></script>\r\n").size());
  EXPECT_EQ(readFile(plain), expected);
}

// Percent-encoding makes the name address the file as named. "%" itself becomes %25, so
// Gran%20Canaria.jpg is not read as a space. Colon, backslash, space, #, ?, &, quote and < are
// encoded, while ~ _ - . are kept. Non-ASCII characters go out as their UTF-8 bytes, so é gives
// %C3%A9.
TEST(PuzzlePage, APictureNameIsAddressedAsTheFileOfThatName) {
  for (const auto& [name, address] : std::initializer_list<std::pair<const char*, const char*>>{
           {"Cat.jpg", "Cat.jpg"},
           {"Gran%20Canaria.jpg", "Gran%2520Canaria.jpg"},
           {"a:b.jpg", "a%3Ab.jpg"},
           {"a\\b.jpg", "a%5Cb.jpg"},
           {"a b#1?.jpg", "a%20b%231%3F.jpg"},
           {"x&\"<y~_-.jpg", "x%26%22%3Cy~_-.jpg"},
           {"été.jpg", "%C3%A9t%C3%A9.jpg"}})
    EXPECT_EQ(relativeAddress(name), address) << name;
}

// The page written by the main window from its controls, over a table of option settings.
TEST(PuzzlePage, OptionalLinesFollowTheControls) {
  // Each case changes one or two controls from the fixture's defaults and lists the whole run of
  // param lines expected after rows.
  struct Case {
    const char* name;
    std::function<void(AppFixture&)> set;
    std::vector<std::string> expectedParams;  // the param lines after rows and before </applet>
  };
  // goto and title are always written. loop follows only a sound, so choosing repeat with no sound
  // adds nothing. Values are HTML-escaped: & " < > become entities, control characters become
  // numeric references, and blanks are kept.
  const Case cases[] = {
      {"no thumbnail", [](AppFixture& f) { f.options().thumbbox.checked = false; },
       {"<param name=\"thumb\" value=\"0\">", "<param name=\"goto\" value=\"\">",
        "<param name=\"title\" value=\"Tessellix Puzzle - Click to Begin\">"}},
      {"prescrambled with thumbnail", [](AppFixture& f) { f.options().prescrambledbox.checked = true; },
       {"<param name=\"prescramble\" value=\"1\">", "<param name=\"goto\" value=\"\">",
        "<param name=\"title\" value=\"Tessellix Puzzle - Click to Begin\">"}},
      {"sound once", [](AppFixture& f) { f.options().soundbox.setText("/s/a.wav"); },
       {"<param name=\"goto\" value=\"\">", "<param name=\"title\" value=\"Tessellix Puzzle - Click to Begin\">",
        "<param name=\"sound\" value=\"/s/a.wav\">", "<param name=\"loop\" value=\"0\">"}},
      {"sound repeated",
       [](AppFixture& f) {
         f.options().soundbox.setText("/s/a.wav");
         f.options().checkRadio(f.options().loopbutton);
       },
       {"<param name=\"goto\" value=\"\">", "<param name=\"title\" value=\"Tessellix Puzzle - Click to Begin\">",
        "<param name=\"sound\" value=\"/s/a.wav\">", "<param name=\"loop\" value=\"1\">"}},
      {"repeat chosen but no sound", [](AppFixture& f) { f.options().checkRadio(f.options().loopbutton); },
       {"<param name=\"goto\" value=\"\">", "<param name=\"title\" value=\"Tessellix Puzzle - Click to Begin\">"}},
      {"opening", [](AppFixture& f) { f.options().openbox.setText("/p/o.gif"); },
       {"<param name=\"goto\" value=\"\">", "<param name=\"title\" value=\"Tessellix Puzzle - Click to Begin\">",
        "<param name=\"opening\" value=\"/p/o.gif\">"}},
      {"completion address in capitals", [](AppFixture& f) { f.options().closebox.setText("HTTP://WWW.X.ORG/"); },
       {"<param name=\"goto\" value=\"HTTP://WWW.X.ORG/\">",
        "<param name=\"title\" value=\"Tessellix Puzzle - Click to Begin\">"}},
      {"escaped values",
       [](AppFixture& f) {
         f.options().titlebox.setText("Tom & \"Jerry\" <3>");
         f.options().closebox.setText("http://x.org/?a=1&b=2");
       },
       {"<param name=\"goto\" value=\"http://x.org/?a=1&amp;b=2\">",
        "<param name=\"title\" value=\"Tom &amp; &quot;Jerry&quot; &lt;3&gt;\">"}},
      {"control characters as references",
       [](AppFixture& f) { f.options().titlebox.setText("two\r\nlines\tand\x01\x7f\x1f"); },
       {"<param name=\"goto\" value=\"\">",
        "<param name=\"title\" value=\"two&#13;&#10;lines&#9;and&#1;&#127;&#31;\">"}},
      {"blanks kept", [](AppFixture& f) { f.options().titlebox.setText("  "); },
       {"<param name=\"goto\" value=\"\">", "<param name=\"title\" value=\"  \">"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AppFixture f;
    const std::string picture = f.root.file("Cat.bmp");
    tx::testing::writeBmp(picture, 3, 2);
    f.main().mainpicturebox.setText(picture);
    ASSERT_TRUE(f.main().image.load(f.files, picture));
    f.options().modernpagebox.checked = false;  // the applet page keeps the texts as typed
    c.set(f);
    const std::string page = f.root.file("p.html");
    ASSERT_EQ(makehtml(f.platform, page, make::puzzlePageText(app::pageSettingsOf(f.main()))), PageOutcome::Written);
    const std::string text = readFile(page);
    // Matching starts at width, so the page head does not affect the comparison; the 3 by 2 comes
    // from the loaded picture.
    std::string expected =
        "width=\"3\"\r\nheight=\"2\">\r\n<param name=\"picture\" value=\"Cat.bmp\">\r\n"
        "<param name=\"columns\" value=\"4\">\r\n<param name=\"rows\" value=\"3\">\r\n";
    for (const auto& line : c.expectedParams) expected += line + "\r\n";
    expected += "</applet>\r\n";
    EXPECT_NE(text.find(expected), std::string::npos) << text;
  }
}

// A line break in a picture name is written as &#10;, so the page keeps its 19 lines.
TEST(PuzzlePage, APictureNamedWithALineBreakKeepsThePageWhole) {
  PageSettings settings;
  settings.pictureName = "Cat\n2.bmp";
  const std::string page = puzzlePageText(settings);
  EXPECT_NE(page.find("<param name=\"picture\" value=\"Cat&#10;2.bmp\">\r\n"), std::string::npos) << page;
  // Every line break of the page is one of its own CR LF line ends.
  std::size_t lines = 0;
  // Every bare \n is checked to follow a \r, so a name's break cannot start a line of its own.
  for (std::size_t i = 0; i < page.size(); ++i) {
    if (page[i] != '\n') continue;
    ASSERT_TRUE(i > 0 && page[i - 1] == '\r') << i;
    ++lines;
  }
  EXPECT_EQ(lines, 19u);
}

// Leading zeros are dropped: 007 goes out as 7 and 040 as 40.
TEST(PuzzlePage, NumbersInTheirShortestForm) {
  AppFixture f;
  f.main().columns.setText("007");
  f.main().rows.setText("040");
  const std::string page = f.root.file("p.html");
  ASSERT_EQ(makehtml(f.platform, page, make::puzzlePageText(app::pageSettingsOf(f.main()))), PageOutcome::Written);
  const std::string text = readFile(page);
  EXPECT_NE(text.find("<param name=\"columns\" value=\"7\">\r\n<param name=\"rows\" value=\"40\">"), std::string::npos);
  EXPECT_NE(text.find("width=\"0\"\r\nheight=\"0\">"), std::string::npos);  // nothing loaded yet: 0 x 0
}

// Whether a page may replace a file is asked before the build writes
// anything (OutputCheck); the writer itself replaces it whole.
TEST(PuzzlePage, ReplacingAndUnwritablePages) {
  // makehtml replaces an existing file without asking and shows no box. The new text starts with
  // the doctype, because the fixture's options leave the browser page ticked.
  AppFixture f;
  const std::string page = f.root.file("old.html");
  tx::testing::writeFile(page, "old page\n");
  EXPECT_EQ(makehtml(f.platform, page, make::puzzlePageText(app::pageSettingsOf(f.main()))), PageOutcome::Written);
  EXPECT_EQ(readFile(page).rfind("<!DOCTYPE html>\r\n<html>\r\n", 0), 0u);
  EXPECT_TRUE(f.ui.boxes().empty());

  // A missing folder and a write that stops partway both give NotWritten.
  EXPECT_EQ(makehtml(f.platform, f.root.file("no/such/folder/p.html"), puzzlePageText({})), PageOutcome::NotWritten);
  // A full disk: the write comes up short.
  f.files.failWritesFrom(1);
  EXPECT_EQ(makehtml(f.platform, f.root.file("full.html"), puzzlePageText({})), PageOutcome::NotWritten);
  EXPECT_FALSE(f.files.fileExists(f.root.file("full.html")));  // no half page left behind
}

}  // namespace
}  // namespace tx::make
