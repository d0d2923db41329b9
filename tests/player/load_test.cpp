// Loading a whole puzzle from a puzzle program file.
#include <gtest/gtest.h>

#include <functional>

#include "play/puzzle.h"
#include "puzzle_files.h"
#include "support/temp_dir.h"

namespace tx::player {
namespace {

using testing::MemberFile;
using tx::testing::TempDir;
using tx::testing::writeFile;

// The program bytes every test puzzle starts with. Written alone, with nothing appended, they are
// the "no trailer" case below.
const std::string kProgram(1000, '\x01');

std::string solid(int w, int h, testing::Color c) {
  return testing::bmp24(w, h, [c](int, int) { return c; });
}

// dir must stay declared before path: members are built in declaration order, and path is taken
// from dir. The folder lives as long as the Made, so path stays readable for the test's loadPuzzle
// call.
struct Made {
  TempDir dir;
  std::string path;
  explicit Made(const std::vector<MemberFile>& members) : path(dir.file("puzzle.exe")) {
    writeFile(path, testing::puzzleProgram(kProgram, members));
  }
};

// A 32 x 24 page naming cat.bmp. The seed test below shows its counts read as 4 and 3.
testing::PageFields fields() {
  testing::PageFields f;
  f.width = 32;
  f.height = 24;
  f.picture = "cat.bmp";
  return f;
}

TEST(LoadPuzzle, FindsThePictureAndTheOptionalPartsByFileName) {
  testing::PageFields f = fields();
  f.opening = "C:\\pics\\Hello.BMP";
  f.completion = "C:\\pics\\done.bmp";
  f.sound = "C:\\snd\\tune.wav";
  f.loop = true;
  // The members' names differ from the page's in letter case, in the folder part and in the file
  // name ("CAT.BMP" for cat.bmp, "c:\PICS\hello.bmp" for Hello.BMP), and every part is still
  // found.
  Made made({{"C:\\out\\cat.html", testing::puzzlePage(f)},
             {"C:\\pics\\CAT.BMP", solid(32, 24, {10, 20, 30})},
             {"c:\\PICS\\hello.bmp", solid(5, 5, {200, 0, 0})},
             {"C:\\pics\\done.bmp", solid(6, 6, {0, 200, 0})},
             {"C:\\snd\\tune.wav", testing::wav16(8000, {1, 2, 3})},
             {"C:\\Program Files\\Tessellix\\puzzle.class", "class"}});
  LoadedPuzzle p = loadPuzzle(made.path);
  EXPECT_EQ(p.picture.width, 32);
  // Index 2 holds 30, the third value of the 32 x 24 member's colour, so the picture came from
  // CAT.BMP and not from the 5 x 5 or 6 x 6 members.
  EXPECT_EQ(p.picture.pixel(0, 0)[2], 30);
  ASSERT_TRUE(p.opening);
  EXPECT_EQ(p.opening->pixel(0, 0)[0], 200);
  ASSERT_TRUE(p.completion);
  EXPECT_EQ(p.completion->pixel(0, 0)[1], 200);
  EXPECT_EQ(p.webAddress, "");
  EXPECT_EQ(p.sound.size(), testing::wav16(8000, {1, 2, 3}).size());
  EXPECT_TRUE(p.settings.loopSound);
  EXPECT_TRUE(p.warnings.empty());
}

TEST(LoadPuzzle, AWebAddressIsNotLookedForAmongTheMembers) {
  for (auto [typed, expected] : std::vector<std::pair<std::string, std::string>>{
           {"WWW.Example.com", "http://WWW.Example.com"},
           {"https://example.com/done", "https://example.com/done"},
           {"go to http://x.org", "http://x.org"}}) {
    testing::PageFields f = fields();
    f.completion = typed;
    Made made({{"page.html", testing::puzzlePage(f)}, {"cat.bmp", solid(32, 24, {1, 2, 3})}});
    LoadedPuzzle p = loadPuzzle(made.path);
    EXPECT_EQ(p.webAddress, expected);
    EXPECT_FALSE(p.completion);
    EXPECT_TRUE(p.warnings.empty());
  }
}

TEST(LoadPuzzle, MissingOrBrokenOptionalPartsAreLeftOutWithAWarning) {
  testing::PageFields f = fields();
  f.opening = "C:\\pics\\gone.bmp";
  f.completion = "C:\\pics\\broken.bmp";
  f.sound = "C:\\snd\\gone.wav";
  Made made({{"page.html", testing::puzzlePage(f)},
             {"cat.bmp", solid(32, 24, {1, 2, 3})},
             {"C:\\pics\\broken.bmp", "BM not really"}});
  LoadedPuzzle p = loadPuzzle(made.path);
  EXPECT_FALSE(p.opening);
  EXPECT_FALSE(p.completion);
  EXPECT_TRUE(p.sound.empty());
  // One warning for each part: the absent opening, the completion that does not decode, and the
  // absent sound.
  EXPECT_EQ(p.warnings.size(), 3u);
}

TEST(LoadPuzzle, SaysWhyAPuzzleCannotBePlayed) {
  testing::PageFields f = fields();
  testing::PageFields noPicture = fields();
  noPicture.picture = "";
  struct Case {
    const char* what;
    std::string file;
    PuzzleError::Kind kind;
  };
  // Two cases give the container reader bytes it cannot read: the bare program, and the program
  // followed by twelve more bytes. The others have a readable container whose page or picture
  // fails.
  const std::vector<Case> cases = {
      {"no trailer", kProgram, PuzzleError::Kind::Container},
      {"damaged table", kProgram + "xxxx" + std::string(4, '\x7F') + "\x6A\x6A\x6A\x6A", PuzzleError::Kind::Container},
      {"page names no picture",
       testing::puzzleProgram(kProgram, {{"page.html", testing::puzzlePage(noPicture)}, {"cat.bmp", solid(4, 4, {})}}),
       PuzzleError::Kind::Page},
      {"picture missing", testing::puzzleProgram(kProgram, {{"page.html", testing::puzzlePage(f)}, {"dog.bmp", solid(4, 4, {})}}),
       PuzzleError::Kind::MissingPicture},
      {"only the page", testing::puzzleProgram(kProgram, {{"page.html", testing::puzzlePage(f)}}),
       PuzzleError::Kind::MissingPicture},
      {"picture does not decode",
       testing::puzzleProgram(kProgram, {{"page.html", testing::puzzlePage(f)}, {"x\\cat.bmp", "GIF89a broken"}}),
       PuzzleError::Kind::BadPicture},
      {"empty picture", testing::puzzleProgram(kProgram, {{"page.html", testing::puzzlePage(f)}, {"cat.bmp", ""}}),
       PuzzleError::Kind::BadPicture},
  };
  // Each case must make loadPuzzle throw. The PuzzleError must carry the case's kind, and its exit
  // status must be that kind's number and never 0. A load that returns counts as a failure.
  for (const Case& c : cases) {
    TempDir dir;
    writeFile(dir.file("p.exe"), c.file);
    try {
      loadPuzzle(dir.file("p.exe"));
      ADD_FAILURE() << c.what << ": loaded";
    } catch (const PuzzleError& e) {
      EXPECT_EQ(e.kind(), c.kind) << c.what << ": " << e.what();
      EXPECT_EQ(e.exitStatus(), static_cast<int>(c.kind));
      EXPECT_NE(e.exitStatus(), 0);
    }
  }
}

// The cut's seed comes from what every player of the puzzle reads alike: the
// picture's name, the counts and the applet's size; not from the page's
// other bytes nor from the picture's, which a player may read otherwise.
TEST(LoadPuzzle, TheSeedFollowsThePictureNameTheCountsAndTheAppletSize) {
  // Builds a puzzle from fields() altered by change, with a picture member of the given width, and
  // returns the loaded seed. The width of 40 below shows that the picture's own size never reaches
  // the seed.
  auto seedOf = [](const std::function<void(testing::PageFields&)>& change, int pictureWidth = 32) {
    testing::PageFields f = fields();
    change(f);
    Made made({{"page.html", testing::puzzlePage(f)}, {f.picture, solid(pictureWidth, 24, {1, 2, 3})}});
    return loadPuzzle(made.path).seed;
  };
  const auto same = [](testing::PageFields&) {};
  const std::uint64_t seed = seedOf(same);
  // FNV-1a 64 over the picture name, the two counts and the page's width and height, joined by
  // newlines: "cat.bmp\n4\n3\n32\n24".
  EXPECT_EQ(seed, formats::fnv1a64("cat.bmp\n4\n3\n32\n24"));
  EXPECT_EQ(seed, seedOf([](testing::PageFields& f) { f.title = "another title"; }));
  EXPECT_EQ(seed, seedOf(same, 40));  // other picture bytes
  EXPECT_NE(seed, seedOf([](testing::PageFields& f) { f.picture = "dog.bmp"; }));
  EXPECT_NE(seed, seedOf([](testing::PageFields& f) { f.columns = "5"; }));
  // "04" is read as 4, so the seed is unchanged: the parsed number enters the seed, not the text
  // as typed.
  EXPECT_EQ(seed, seedOf([](testing::PageFields& f) { f.columns = "04"; }));  // the count as read
  EXPECT_NE(seed, seedOf([](testing::PageFields& f) { f.height = 25; }));
}

}  // namespace
}  // namespace tx::player
