// Reading puzzle programs and their pages, over made files.
#include <gtest/gtest.h>

#include "puzzle/container.h"
#include "puzzle/page.h"
#include "puzzle_files.h"
#include "support/temp_dir.h"

namespace tx::player {
namespace {

using testing::MemberFile;
using testing::puzzleProgram;
using testing::tableEntry;
using tx::testing::TempDir;
using tx::testing::writeFile;

// The program's own bytes end in 300 bytes equal to the trailer byte, so the four bytes just
// before a file's trailer can themselves be 6A bytes; the last damaged case relies on this.
const std::string kProgram = std::string("\x7F" "ELF program bytes", 18) + std::string(300, '\x6A');

// Turns a test string into the byte vector that Container::read returns, so the two compare
// directly.
std::vector<std::uint8_t> bytesOf(const std::string& s) { return {s.begin(), s.end()}; }

TEST(Container, ReadsEveryMemberInOrderWithItsBytes) {
  TempDir dir;
  std::string longName = "C:\\" + std::string(260, 'n') + ".jpg";
  // The cases are a Windows path, 5000 bytes of one value, an empty name with no bytes (start
  // equals end), the over-long name and a Unix path.
  std::vector<MemberFile> members = {{"C:\\out\\cat.html", "<html>page</html>"},
                                     {"C:\\pics\\Cat.JPG", std::string(5000, '\xAB')},
                                     {"", ""},
                                     {longName, "long"},
                                     {"/home/u/puzzle.class", "\xCA\xFE\xBA\xBE"}};
  writeFile(dir.file("puzzle.exe"), puzzleProgram(kProgram, members));

  Container container(dir.file("puzzle.exe"));
  ASSERT_EQ(container.members().size(), members.size());
  // Members lie back to back, so the first starts right after the program's bytes and each later
  // one starts where the one before ended.
  std::int64_t expectedStart = static_cast<std::int64_t>(kProgram.size());
  for (size_t i = 0; i < members.size(); ++i) {
    const Member& m = container.members()[i];
    EXPECT_EQ(m.name, members[i].name.substr(0, 255)) << i;
    EXPECT_EQ(m.start, expectedStart) << i;
    EXPECT_EQ(container.read(m), bytesOf(members[i].bytes)) << i;
    expectedStart = m.end;
  }
  EXPECT_EQ(container.members()[3].name.size(), 255u);
}

TEST(Container, TellsWhatIsWrongWithADamagedFile) {
  const std::string page = "<param name=\"picture\" value=\"a.bmp\">";
  // The page member starts at r, the program's length, which is 318 bytes, and ends at pageEnd.
  const std::int32_t r = static_cast<std::int32_t>(kProgram.size());
  const std::int32_t pageEnd = r + static_cast<std::int32_t>(page.size());
  // Because puzzleProgram writes the table straight after the members, the last entry's end field
  // is the same four bytes as the claimed table start. Passing pageEnd keeps the two in agreement,
  // while 1 << 30 or -5 points outside the file.
  auto withTable = [&](const std::string& table, std::int32_t tableStart) {
    std::string out = kProgram + page + table;
    // The last four bytes before the trailer claim where the table starts.
    out.replace(out.size() - 4, 4, std::string(4, '\0'));
    std::string start;
    testing::appendInt32(start, tableStart);
    out.replace(out.size() - 4, 4, start);
    return out + "\x6A\x6A\x6A\x6A";
  };
  struct Case {
    const char* what;
    std::string file;
    ContainerError::Kind kind;
  };
  // In "entry name runs past the table", the length byte 0xFF promises 255 name bytes but only 13
  // bytes follow. In "runtime followed only by the trailer", the four bytes before the trailer
  // come from kProgram and read as a table start of 0x6A6A6A6A, far past the file's end.
  const std::vector<Case> cases = {
      {"empty file", "", ContainerError::Kind::NoTrailer},
      {"program without trailer", kProgram + page, ContainerError::Kind::NoTrailer},
      {"three trailer bytes", kProgram + page + tableEntry("p", r, pageEnd) + "\x6A\x6A\x6A",
       ContainerError::Kind::NoTrailer},
      {"table start past the end", withTable(tableEntry("p", r, pageEnd), 1 << 30),
       ContainerError::Kind::DamagedTable},
      {"negative table start", withTable(tableEntry("p", r, pageEnd), -5), ContainerError::Kind::DamagedTable},
      {"entry name runs past the table", withTable(std::string(1, '\xFF') + "short" + std::string(8, '\0'), pageEnd),
       ContainerError::Kind::DamagedTable},
      {"member ends past the table",
       withTable(tableEntry("p", r, pageEnd + 1) + tableEntry("q", pageEnd + 1, pageEnd), pageEnd),
       ContainerError::Kind::DamagedTable},
      {"member starts after it ends", withTable(tableEntry("p", pageEnd + 1, 0), pageEnd),
       ContainerError::Kind::DamagedTable},
      {"gap between members",
       withTable(tableEntry("p", r, r + 10) + tableEntry("q", r + 11, pageEnd), pageEnd),
       ContainerError::Kind::DamagedTable},
      {"runtime followed only by the trailer", kProgram + "\x6A\x6A\x6A\x6A", ContainerError::Kind::DamagedTable},
  };
  // Each case gets its own folder. A case passes only if construction throws a ContainerError of
  // the listed kind, and returning normally is reported as a failure.
  for (const Case& c : cases) {
    TempDir dir;
    writeFile(dir.file("puzzle.exe"), c.file);
    try {
      Container container(dir.file("puzzle.exe"));
      ADD_FAILURE() << c.what << ": read without complaint";
    } catch (const ContainerError& e) {
      EXPECT_EQ(e.kind(), c.kind) << c.what << ": " << e.what();
    }
  }
}

TEST(Container, MissingFileIsUnreadable) {
  TempDir dir;
  try {
    Container container(dir.file("absent.exe"));
    FAIL();
  } catch (const ContainerError& e) {
    EXPECT_EQ(e.kind(), ContainerError::Kind::Unreadable);
    // The message must name the file, so the player can tell the user which program it could not
    // open.
    EXPECT_NE(std::string(e.what()).find("absent.exe"), std::string::npos);
  }
}

TEST(Container, FindsMembersByFileNameIgnoringLetterCase) {
  // Start and end are dummies here, since the lookup only compares names. The "E:Start.gif" entry
  // has a drive letter but no separator, and its file name must still be found.
  std::vector<Member> members = {{"C:\\out\\Cat.jpg.html", 0, 1},  // the page never matches
                                 {"C:\\pics\\Cat.JPG", 1, 2},
                                 {"D:\\other\\cat.jpg", 2, 3},
                                 {"/home/u/Tune.WAV", 3, 4},
                                 {"E:Start.gif", 4, 5}};
  struct Case {
    std::string wanted;
    int expected;  // index, -1 for none
  };
  // The expected results show that a full path selects its exact member, an unmatched folder falls
  // back to the file name, and the first of two equal names wins. A name that only starts like a
  // member's file name, such as Cat.jpg.html, matches nothing.
  const std::vector<Case> cases = {
      {"cat.jpg", 1},                  // first of two of that name
      {"d:\\OTHER\\cat.jpg", 2},       // the whole path picks the right one
      {"C:\\elsewhere\\CAT.jpg", 1},  // unknown folder: by file name
      {"tune.wav", 3},
      {"start.GIF", 4},
      {"Cat.jpg.html", -1},
      {"dog.jpg", -1},
      {"", -1},
  };
  for (const Case& c : cases) {
    const Member* found = findMemberByFileName(members, c.wanted);
    // The index comes from pointer subtraction, so a found member must point into the vector that
    // was passed in.
    int index = found ? static_cast<int>(found - members.data()) : -1;
    EXPECT_EQ(index, c.expected) << c.wanted;
  }
}

TEST(Page, ReadsTheSettingsOfAPageAsTheMakerWritesIt) {
  testing::PageFields f;
  f.width = 640;
  f.height = 480;
  f.picture = "Cat.JPG";
  // A leading zero must not change the count: "007" reads as 7.
  f.columns = "007";
  f.rows = "3";
  f.thumbnails = false;
  f.prescramble = true;
  f.completion = "C:\\pics\\done.bmp";
  // puzzlePage writes this title raw inside the quoted value, so its inner quotes and brackets
  // must come back unchanged.
  f.title = "Say \"cheese\" & <smile>";
  f.sound = "C:\\snd\\tune.wav";
  f.loop = true;
  f.opening = "C:\\pics\\hello.gif";
  PuzzleSettings s = settingsFromPage(testing::puzzlePage(f));
  EXPECT_EQ(s.picture, "Cat.JPG");
  EXPECT_EQ(s.columns, 7);
  EXPECT_EQ(s.rows, 3);
  EXPECT_FALSE(s.thumbnails);
  EXPECT_TRUE(s.prescramble);
  EXPECT_EQ(s.completion, "C:\\pics\\done.bmp");
  EXPECT_EQ(s.title, "Say \"cheese\" & <smile>");
  EXPECT_EQ(s.sound, "C:\\snd\\tune.wav");
  EXPECT_TRUE(s.loopSound);
  EXPECT_EQ(s.opening, "C:\\pics\\hello.gif");
}

// The applet's size seeds the cut; it is read wherever the tag breaks its lines.
TEST(Page, TheAppletSizeIsReadAsWritten) {
  const struct {
    const char* page;
    const char* width;
    const char* height;
  } cases[] = {
      {"<applet code=\"puzzle.class\"\r\nwidth=\"640\"\r\nheight=\"480\">\r\n<param name=\"picture\" value=\"a.bmp\">",
       "640", "480"},
      {"<APPLET code=puzzle.class HEIGHT = \"7\"\tWidth=\"1&#50;\"><param name=\"picture\" value=\"a.bmp\">", "12",
       "7"},
      {"<applet code=\"puzzle.class\" widths=\"3\" minheight=\"4\"><param name=\"picture\" value=\"a.bmp\">", "",
       ""},
      {"<param name=\"picture\" value=\"a.bmp\"> width=\"5\"", "", ""},
  };
  for (const auto& c : cases) {
    // Columns and rows are appended because a page without them is refused, as the rejection test
    // below shows.
    std::string page = std::string(c.page) + "<param name=\"columns\" value=\"2\"><param name=\"rows\" value=\"2\">";
    const PuzzleSettings s = settingsFromPage(page);
    EXPECT_EQ(s.appletWidth, c.width) << c.page;
    EXPECT_EQ(s.appletHeight, c.height) << c.page;
  }
}

TEST(Page, DefaultsWhenOptionalParamsAreAbsent) {
  testing::PageFields f;
  f.picture = "a.bmp";
  PuzzleSettings s = settingsFromPage(testing::puzzlePage(f));
  EXPECT_TRUE(s.thumbnails);
  EXPECT_FALSE(s.prescramble);
  EXPECT_FALSE(s.loopSound);
  EXPECT_EQ(s.completion, "");
  EXPECT_EQ(s.sound, "");
  EXPECT_EQ(s.opening, "");
  // puzzlePage always writes the title and an empty goto, so these two values are read from the
  // page rather than supplied as reader defaults.
  EXPECT_EQ(s.title, "Tessellix Puzzle - Click to Begin");
}

TEST(Page, ValuesAreDecodedAndTagsFoundWhateverTheirSpelling) {
  struct Case {
    std::string page;
    std::string name;
    std::string value;
  };
  const std::vector<Case> cases = {
      {"<param name=\"title\" value=\"Tom &amp; Jerry &quot;1&quot; &lt;b&gt;\">", "title", "Tom & Jerry \"1\" <b>"},
      {"<param name=\"title\" value=\"&#65;&#x42;&#X43;&#233;&#8364;\">", "title", "ABC\xE9\xE2\x82\xAC"},
      {"<param name=\"title\" value=\"&bogus; & &amp &#; &#xZZ;\">", "title", "&bogus; & &amp &#; &#xZZ;"},
      {"<PARAM NAME=\"Title\" VALUE=\"caps\">", "title", "caps"},
      {"<param  name = \"title\"   value = \"spaced\" >", "title", "spaced"},
      {"<param name=\"title\" value=\"a\">b\">", "title", "a\">b"},
      {"<param name=\"picture\" value=\"p.bmp\"><param name=\"title\" value=\"two\">", "title", "two"},
      {"<param name=\"picture\" value=\"p.bmp\"><param name=\"title\" value=\"two\">", "picture", "p.bmp"},
      {"<param name=\"title\" value=\"first\">\n<param name=\"title\" value=\"second\">", "title", "first"},
      {"<param name=\"title\" value=\"\">", "title", ""},
  };
  for (const Case& c : cases) {
    auto params = readParams(c.page);
    // The count is checked first because operator[] would otherwise insert a missing name as an
    // empty value. Keys are expected in lower case whatever the tag's spelling, and for a repeated
    // name the first value is kept.
    ASSERT_TRUE(params.count(c.name)) << c.page;
    EXPECT_EQ(params[c.name], c.value) << c.page;
  }
}

TEST(Page, RejectsAPageWithoutPictureOrWithCountsThatAreNoNumbers) {
  // The four pages lack a picture, have an empty picture, lack columns, or give columns that are
  // not a number.
  for (const std::string& page : {
           std::string("<param name=\"columns\" value=\"3\"><param name=\"rows\" value=\"3\">"),
           std::string("<param name=\"picture\" value=\"\">"),
           std::string("<param name=\"picture\" value=\"a.bmp\"><param name=\"rows\" value=\"3\">"),
           std::string("<param name=\"picture\" value=\"a.bmp\">\n<param name=\"columns\" value=\"x\">\n"
                       "<param name=\"rows\" value=\"3\">"),
       })
    EXPECT_THROW(settingsFromPage(page), PageError) << page;
}

TEST(Page, CountsAreKeptInRange) {
  auto counts = [](const std::string& columns, const std::string& rows) {
    std::string page = "<param name=\"picture\" value=\"a.bmp\">\r\n<param name=\"columns\" value=\"" + columns +
                       "\">\r\n<param name=\"rows\" value=\"" + rows + "\">\r\n";
    PuzzleSettings s = settingsFromPage(page);
    return std::pair(s.columns, s.rows);
  };
  // Counts are clamped, columns to 1 through 50 and rows to 1 through 40. Surrounding spaces are
  // ignored, and a value too large for an int is treated as too large and clamped to 50.
  EXPECT_EQ(counts("0", "-3"), std::pair(1, 1));
  EXPECT_EQ(counts("51", "41"), std::pair(50, 40));
  EXPECT_EQ(counts(" 50 ", "40"), std::pair(50, 40));
  EXPECT_EQ(counts("99999999999999999999", "2"), std::pair(50, 2));
}

// A page of a megabyte in one line: many tags, and values full of bare "&"
// that start no reference. Every tag is still read, each value whole.
TEST(Page, AMegabytePageInOneLineIsReadWhole) {
  std::string page;
  const std::string ampersands(200, '&');
  int tags = 0;
  // Each tag's value is 200 ampersands, its index and "&amp;", and tags are added until the page
  // reaches a megabyte.
  while (page.size() < (1u << 20)) {
    page += "<param name=\"p" + std::to_string(tags) + "\" value=\"" + ampersands + std::to_string(tags) + "&amp;\">";
    ++tags;
  }
  page += "<param name=\"picture\" value=\"cat.jpg\"><param name=\"columns\" value=\"5\"><param name=\"rows\" value=\"4\">";
  auto params = readParams(page);
  EXPECT_EQ(params.size(), static_cast<size_t>(tags) + 3);
  // The first, middle and last tags are sampled, and only the final "&amp;" of each should be
  // decoded, to a single "&".
  for (int i : {0, tags / 2, tags - 1}) EXPECT_EQ(params["p" + std::to_string(i)], ampersands + std::to_string(i) + "&");
  PuzzleSettings s = settingsFromPage(page);
  EXPECT_EQ(s.picture, "cat.jpg");
  EXPECT_EQ(s.columns, 5);
  EXPECT_EQ(s.rows, 4);
}

TEST(Page, WebAddressesAreToldFromFiles) {
  for (const char* address : {"http://x.org", "HTTPS://X.ORG/a", "Www.Example.com", "see www.x.org"})
    EXPECT_TRUE(isWebAddress(address)) << address;
  for (const char* file : {"", "C:\\pics\\done.bmp", "http:/x", "wwwx.bmp"}) EXPECT_FALSE(isWebAddress(file)) << file;
}

}  // namespace
}  // namespace tx::player
