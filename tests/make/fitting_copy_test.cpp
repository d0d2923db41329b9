// A picture too large to play is offered a copy scaled to fit: No stops as
// before, Yes writes a JPEG copy beside the outputs and makes the puzzle
// from it. Pictures whose copy would need too much memory to make are
// refused as before. The photo-sized JPEG case runs in the console and
// window tests (cli/scale_to_fit_test.sh, gui/scale_to_fit_test.sh).
#include <gtest/gtest.h>

#include <cstdio>  // before jpeglib.h
#include <jpeglib.h>

#include "formats/picture_limits.h"
#include "make/build_fixture.h"
#include "make/fitting_copy.h"
#include "picture/picture.h"
#include "picture/scaled_copy.h"

namespace tx::app {
namespace {

using platform::Answer;
using platform::Buttons;
using tx::testing::readFile;
using tx::testing::writeBmp;
using tx::testing::writeFile;

using MakeFixture = tx::testing::BuildFixture;

// A bitmap one pixel wider than a puzzle picture may be.
struct WideFixture : MakeFixture {
  std::string wide = pics + "Wide.bmp";
  std::string copy = pics + "Wide-scaled.jpg";
  std::string question = "File: " + wide +
                         " is too large to play as a puzzle: it is 65536 x 1 pixels, and a puzzle picture may have at "
                         "most 65535 pixels a side and 67108864 pixels in all.\r\n\r\nMake the puzzle from a copy "
                         "scaled to fit, written as " + copy + "?  The picture itself stays as it is.";
  std::string wideBytes;
  WideFixture() {
    writeBmp(wide, 65536, 1);
    wideBytes = readFile(wide);
    choose(wide);
    build("webbutton");
  }
};

TEST(FittingCopy, NoStopsAsBeforeAndYesMakesThePuzzleFromTheCopy) {
  for (const Answer answer : {Answer::No, Answer::Yes}) {
    SCOPED_TRACE(answer == Answer::Yes ? "Yes" : "No");
    WideFixture f;
    f.ui.queueAnswer(answer);
    f.make();
    ASSERT_FALSE(f.ui.boxes().empty());
    EXPECT_EQ(f.ui.boxes()[0].text, f.question);
    EXPECT_EQ(f.ui.boxes()[0].caption, "Picture Too Large");
    EXPECT_EQ(f.ui.boxes()[0].buttons, Buttons::YesNo);
    EXPECT_TRUE(f.main().compilebutton.enabled);
    EXPECT_EQ(readFile(f.wide), f.wideBytes);
    if (answer == Answer::No) {
      EXPECT_EQ(f.ui.boxes().size(), 1u);
      EXPECT_FALSE(f.files.fileExists(f.copy));
      EXPECT_FALSE(f.files.fileExists(f.pics + "Wide.html"));
      EXPECT_FALSE(f.main().testbutton.enabled);
      continue;
    }
    // Averaged over blocks of 2 x 2: 32768 x 1, a baseline JPEG.
    const auto load = picture::loadPicture(f.files, f.copy);
    ASSERT_TRUE(load);
    EXPECT_EQ(load.info(), (picture::PictureInfo{picture::PictureKind::Jpeg, 32768, 1, 0}));
    // The outputs keep the picture's name and carry the copy.
    const std::string page = readFile(f.pics + "Wide.html");
    EXPECT_NE(page.find("<param name=\"picture\" value=\"Wide-scaled.jpg\">"), std::string::npos) << page;
    EXPECT_NE(page.find("width=\"32768\""), std::string::npos) << page;
    EXPECT_EQ(f.lastBox().caption, "Tessellix");
    EXPECT_NE(f.lastBox().text.find(f.copy), std::string::npos) << f.lastBox().text;
    EXPECT_TRUE(f.main().lastBuild && f.main().lastBuild->madePuzzle());
    EXPECT_EQ(f.main().mainpicturebox.text, f.wide);
  }
}

TEST(FittingCopy, TheSameCopyIsUsedAndAnotherFileIsReplacedOnlyWhenAllowed) {
  WideFixture f;
  f.ui.queueAnswer(Answer::Yes);
  f.make();
  const std::string made = readFile(f.copy);

  // Again: the page exists (File Exists, replaced), the copy is the same and asks nothing.
  f.ui.clearRecords();
  f.ui.queueAnswer(Answer::Yes);
  f.ui.queueAnswer(Answer::Yes);
  f.make();
  for (const auto& box : f.ui.boxes()) EXPECT_EQ(box.text.find(f.copy + " already exists"), std::string::npos);
  EXPECT_EQ(f.ui.unusedAnswers(), 0u);
  EXPECT_TRUE(f.main().lastBuild && f.main().lastBuild->madePuzzle());

  // Another file of the copy's name: No keeps it and says the puzzle was not made; Yes replaces it.
  for (const Answer answer : {Answer::No, Answer::Yes}) {
    writeFile(f.copy, "the user's own picture");
    f.ui.clearRecords();
    f.ui.queueAnswer(Answer::Yes);
    f.ui.queueAnswer(answer);
    if (answer == Answer::Yes) f.ui.queueAnswer(Answer::Yes);  // the page
    f.make();
    ASSERT_GE(f.ui.boxes().size(), 3u);
    EXPECT_EQ(f.ui.boxes()[1].text, "File: " + f.copy + " already exists.  Overwrite?");
    if (answer == Answer::No) {
      EXPECT_EQ(readFile(f.copy), "the user's own picture");
      EXPECT_EQ(f.lastBox().caption, "Scaled Copy Not Written");
      EXPECT_EQ(f.lastBox().text, "File: " + f.copy + " was kept, so the puzzle was not made: its picture would be "
                                  "that file, not a copy of " + f.wide + ".  Rename or move it, or answer Yes.");
      EXPECT_FALSE(f.main().lastBuild);
    } else {
      EXPECT_EQ(readFile(f.copy), made);
      EXPECT_TRUE(f.main().lastBuild && f.main().lastBuild->madePuzzle());
    }
  }
}

// A progressive JPEG's header, patched to a size whose decoder would hold
// more coefficients than a copy may take (30000 x 30000: 2.7 GB of them).
std::string progressiveJpegHeaderOf(int width, int height) {
  jpeg_compress_struct info;
  jpeg_error_mgr errors;
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = 16;
  info.image_height = 16;
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_simple_progression(&info);
  jpeg_start_compress(&info, TRUE);
  std::vector<JSAMPLE> row(16 * 3, 128);
  JSAMPROW rows[] = {row.data()};
  while (info.next_scanline < info.image_height) jpeg_write_scanlines(&info, rows, 1);
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::string bytes(reinterpret_cast<const char*>(buffer), size);
  std::free(buffer);
  const auto sof = bytes.find("\xFF\xC2");
  bytes[sof + 5] = static_cast<char>(height >> 8);
  bytes[sof + 6] = static_cast<char>(height & 0xFF);
  bytes[sof + 7] = static_cast<char>(width >> 8);
  bytes[sof + 8] = static_cast<char>(width & 0xFF);
  return bytes;
}

TEST(FittingCopy, APictureWhoseCopyWouldTakeTooMuchMemoryIsRefusedAsBefore) {
  MakeFixture f;
  writeFile(f.pics + "Huge.jpg", progressiveJpegHeaderOf(30000, 30000));
  f.choose(f.pics + "Huge.jpg");
  f.make("webbutton");
  ASSERT_EQ(f.ui.boxes().size(), 1u);
  EXPECT_EQ(f.lastBox().caption, "Picture Too Large");
  EXPECT_EQ(f.lastBox().buttons, Buttons::Ok);
  EXPECT_EQ(f.lastBox().text.find("copy"), std::string::npos);
  EXPECT_FALSE(f.files.fileExists(f.pics + "Huge-scaled.jpg"));
}

// The scale a copy is made at: the largest that fits both limits, at the
// edges of each.
TEST(FittingCopy, TheLargestScaleThatFits) {
  struct Case {
    int width, height, numerator, factor;
  } const cases[] = {
      {12000, 9000, 6, 2},   // a 108-megapixel phone photo: 9000 x 6750
      {16320, 12240, 4, 2},  // 200 megapixels: 8160 x 6120
      {8192, 8192, 8, 1},    // exactly 64 Mi pixels
      {8193, 8192, 7, 2},
      {65536, 1, 7, 2},      // a side one too long
      {65535, 65535, 1, 8},  // the largest JPEG: 8192 x 8192 either way
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    EXPECT_EQ(picture::fittingScaleNumerator(c.width, c.height), c.numerator);
    EXPECT_EQ(picture::fittingReductionFactor(c.width, c.height), c.factor);
    const auto scaled = [&](int side) { return (std::int64_t{side} * c.numerator + 7) / 8; };
    EXPECT_TRUE(formats::picturePlayable(scaled(c.width), scaled(c.height)));
  }
}

}  // namespace
}  // namespace tx::app
