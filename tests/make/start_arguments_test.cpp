// "tessellix PICTURE": the picture reaches the picture box as if typed, so
// Make Puzzle builds from it, or reports it with the usual message.
#include <gtest/gtest.h>

#include "app/start_arguments.h"
#include "make/build_fixture.h"

namespace tx::app {
namespace {

using MakeFixture = tx::testing::BuildFixture;

// The note lists every argument after the first, in order and separated by spaces, after
// "ignored:"; with one argument or none the note is empty.
TEST(StartArguments, FirstArgumentIsThePictureTheRestAreNamedAsIgnored) {
  struct Case {
    std::vector<std::string> arguments;
    std::string picture;
    std::string note;
  };
  // No arguments give an empty picture; the first argument is taken as typed, without checking
  // that the file exists.
  const Case cases[] = {
      {{}, "", ""},
      {{"/home/me/Cat.jpg"}, "/home/me/Cat.jpg", ""},
      {{"Cat.jpg", "Dog.png", "--x"}, "Cat.jpg",
       "tessellix: only one picture is opened at a time; ignored: Dog.png --x"},
  };
  for (const auto& c : cases) {
    const StartArguments start = readStartArguments(c.arguments);
    EXPECT_EQ(start.picture, c.picture);
    EXPECT_EQ(ignoredArgumentsNote(start), c.note);
  }
}

TEST(StartArguments, ThePictureIsReadyForMakePuzzle) {
  MakeFixture f;
  const std::vector<std::string> arguments{f.picture};
  // The picture is applied the way the user would type it: the picture box holds the path, Make
  // Puzzle is enabled and the picture is marked changed.
  applyStartArguments(f.main(), readStartArguments(arguments));
  EXPECT_EQ(f.main().mainpicturebox.text, f.picture);
  EXPECT_TRUE(f.main().compilebutton.enabled);
  EXPECT_TRUE(f.main().picturechanged);
  EXPECT_TRUE(f.ui.boxes().empty());  // nothing is checked before Make Puzzle
  // The web build then works from that box, shows only its "Tessellix" summary and writes Cat.html
  // beside the picture.
  f.make("webbutton");
  ASSERT_EQ(f.ui.boxes().size(), 1u);
  EXPECT_EQ(f.lastBox().caption, "Tessellix");
  EXPECT_TRUE(std::filesystem::exists(f.pics + "Cat.html"));
}

TEST(StartArguments, AMissingPictureIsReportedByMakePuzzle) {
  MakeFixture f;
  const std::vector<std::string> arguments{f.pics + "gone.jpg"};
  applyStartArguments(f.main(), readStartArguments(arguments));
  EXPECT_EQ(f.main().mainpicturebox.text, f.pics + "gone.jpg");
  // A path to a missing file is still accepted at start; only Make Puzzle checks it, with the same
  // box as a typed path.
  f.make();
  ASSERT_EQ(f.ui.boxes().size(), 1u);
  EXPECT_EQ(f.lastBox().caption, "File Does Not Exist");
  EXPECT_EQ(f.lastBox().text, "File: " + f.pics + "gone.jpg does not exist.");
}

}  // namespace
}  // namespace tx::app
