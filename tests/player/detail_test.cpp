// The detail copy of the picture: its size, how it is shrunk and kept, and
// that zoomed-in pieces show the picture's own pixels with it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <limits>
#include <vector>
#include <cstring>
#include <stdexcept>

#include "image/detail.h"
#include "jpeg_writer.h"
#include "play/session.h"
#include "sharpness.h"

namespace tx::player {
namespace {

using testing::Color;

Image imageOf(int width, int height, const testing::PixelFunction& pixel) {
  Image image(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const Color c = pixel(x, y);
      std::uint8_t* p = image.pixel(x, y);
      p[0] = c.r;
      p[1] = c.g;
      p[2] = c.b;
    }
  return image;
}

// The detail copy read back as RGB.
Image rgbOf(const DetailPicture& detail) {
  Image image(detail.width(), detail.height());
  for (int y = 0; y < detail.height(); ++y)
    for (int x = 0; x < detail.width(); ++x) detail.pixel(x, y, image.pixel(x, y));
  return image;
}

int largestDifference(const Image& a, const Image& b) {
  int largest = 0;
  for (size_t i = 0; i < a.rgb.size(); ++i) largest = std::max(largest, std::abs(int(a.rgb[i]) - int(b.rgb[i])));
  return largest;
}

TEST(Detail, IsFourTimesTheBoardAtMostAndNeverLargerThanThePicture) {
  struct Case {
    Size stored, board;
    std::optional<Size> detail;
  };
  const Case cases[] = {
      {{6000, 4000}, {1232, 821}, Size{4926, 3284}},  // a 24 MP photograph on a laptop's screen
      {{2000, 1000}, {1000, 500}, Size{2000, 1000}},  // the picture whole, less than four times the board
      {{800, 600}, {800, 600}, std::nullopt},         // the board shows every pixel already
      {{300, 200}, {300, 200}, std::nullopt},
      {{0, 0}, {300, 200}, std::nullopt},  // size unknown
  };
  for (const Case& c : cases)
    EXPECT_EQ(detailSize(c.stored, c.board), c.detail) << c.stored.width << " x " << c.stored.height;
}

// Whole chroma keeps every colour; halved chroma keeps greys and 2 x 2
// blocks of one colour, and blurs colour only across such blocks. Odd sizes
// have partial blocks at the edges.
TEST(Detail, KeepsColoursWithinRoundingWhereTheChromaAllows) {
  const Image grey = imageOf(37, 21, [](int x, int y) {
    const auto v = static_cast<std::uint8_t>((x * 7 + y * 13) % 256);
    return Color{v, v, v};
  });
  const Image blocks = imageOf(37, 21, [](int x, int y) {
    const int block = (x / 2) * 5 + (y / 2) * 3;
    return Color{static_cast<std::uint8_t>(block * 41 % 256), static_cast<std::uint8_t>(block * 97 % 256),
                 static_cast<std::uint8_t>(block * 23 % 256)};
  });
  const Image colours = imageOf(37, 21, [](int x, int y) {
    return Color{static_cast<std::uint8_t>(x * 7), static_cast<std::uint8_t>(y * 11), static_cast<std::uint8_t>((x + y) % 2 * 200)};
  });
  EXPECT_LE(largestDifference(rgbOf(detailOf(grey, {37, 21}, Chroma::Halved)), grey), 1);
  EXPECT_LE(largestDifference(rgbOf(detailOf(blocks, {37, 21}, Chroma::Halved)), blocks), 2);
  EXPECT_LE(largestDifference(rgbOf(detailOf(colours, {37, 21}, Chroma::Whole)), colours), 2);
  EXPECT_GT(largestDifference(rgbOf(detailOf(colours, {37, 21}, Chroma::Halved)), colours), 10) << "the fixture has fine colour";
  EXPECT_FALSE(DetailPicture(2000, 2000).chromaHalved());
  EXPECT_TRUE(DetailPicture(4926, 3284).chromaHalved());
}

// Shrinking averages the area each pixel covers, at whole and at broken
// ratios, and keeps the picture's mean.
// The copy's rounding is the C library's lround held to a byte, for every
// value a sample can take: every 1/4096 from below 0 to past 255, and the
// doubles next to each half and each whole number, where rounding by
// adding a half goes wrong (0.49999999999999994 + 0.5 is 1 in doubles).
TEST(Detail, RoundsEverySampleAsTheCLibraryDoes) {
  const auto reference = [](double v) { return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L)); };
  // (Past the range of a long, which a mean of bytes never reaches, lround
  // gives no number and the copy took black; now it takes the nearest end.)
  std::vector<double> values = {0.0, -0.0, 0.49999999999999994, 1e-300, 254.5, 255.0, 1e9, -1e9};
  for (int step = -8 * 4096; step <= 264 * 4096; ++step) values.push_back(step / 4096.0);
  for (int whole = -2; whole <= 257; ++whole)
    for (const double at : {whole + 0.5, static_cast<double>(whole)})
      for (const double toward : {-1e9, 1e9}) {
        double v = at;
        for (int i = 0; i < 3; ++i) values.push_back(v = std::nextafter(v, toward));
      }
  for (const double v : values) ASSERT_EQ(roundToByte(v), reference(v)) << std::setprecision(17) << v;
  // From a float sum over a double weight, as the shrinker divides them.
  for (int sum = 0; sum <= 255 * 64; ++sum)
    for (const double weight : {1.0, 3.0, 6.25, 7.000000000000001, 64.0}) {
      const double v = static_cast<float>(sum / 64.0f * weight) / weight;
      ASSERT_EQ(roundToByte(v), reference(v)) << std::setprecision(17) << v;
    }
  EXPECT_EQ(roundToByte(std::numeric_limits<double>::quiet_NaN()), 0);
}

TEST(Detail, ShrinksByTheMeanOfTheAreaEachPixelCovers) {
  const Image stripes = imageOf(12, 8, [](int x, int) { return x % 2 ? Color{200, 200, 200} : Color{0, 0, 0}; });
  const Image halved = rgbOf(detailOf(stripes, {6, 4}));
  ASSERT_EQ(halved.width, 6);
  ASSERT_EQ(halved.height, 4);
  for (std::uint8_t v : halved.rgb) EXPECT_NEAR(v, 100, 1);

  const Image ramp = imageOf(50, 30, [](int x, int y) {
    const auto v = static_cast<std::uint8_t>(x * 4 + y);
    return Color{v, v, v};
  });
  const Image shrunk = rgbOf(detailOf(ramp, {17, 11}));
  ASSERT_EQ(shrunk.width, 17);
  ASSERT_EQ(shrunk.height, 11);
  auto mean = [](const Image& image) {
    double sum = 0;
    for (std::uint8_t v : image.rgb) sum += v;
    return sum / image.rgb.size();
  };
  EXPECT_NEAR(mean(shrunk), mean(ramp), 0.5);
  // Each pixel is the mean of its area of the ramp: the ramp's value at its middle.
  for (int x = 0; x < 17; ++x) EXPECT_NEAR(shrunk.pixel(x, 5)[0], ((x + 0.5) * 50 / 17 - 0.5) * 4 + 14.5, 1.5) << x;
  // A target larger than the source is cut down to the source.
  EXPECT_EQ(detailOf(ramp, {80, 60}).width(), 50);
}

// Hands out a few bytes a call, and fails from `failAt` on.
class DribblingSource : public PictureSource {
 public:
  DribblingSource(std::span<const std::uint8_t> bytes, std::int64_t failAt) : bytes_(bytes), failAt_(failAt) {}
  std::int64_t size() const override { return bytes_.size(); }
  std::size_t read(std::int64_t offset, std::span<std::uint8_t> into) override {
    if (offset >= failAt_) throw std::runtime_error("the disk is gone");
    return bytes_.read(offset, into.first(std::min<size_t>(into.size(), 7)));
  }

 private:
  BytesSource bytes_;
  std::int64_t failAt_;
};

// A JPEG streamed through the shrinker gives what decoding it whole and
// shrinking that gives, whether its bytes are held or read a few at a time;
// a broken one, or one that cannot be read again, fails as a decode.
TEST(Detail, AJpegDecodedRowByRowMatchesTheWholeDecodeShrunk) {
  const std::string jpeg = testing::jpegOf(320, 240, false, [](int x, int y) {
    return Color{static_cast<std::uint8_t>(x * 3), static_cast<std::uint8_t>(y), static_cast<std::uint8_t>(x ^ y)};
  });
  const std::vector<std::uint8_t> bytes(jpeg.begin(), jpeg.end());
  const Size target{300, 225};  // over 7/8 of the stored size: decoded whole
  const DetailPicture streamed = decodeDetail(bytes, target);
  EXPECT_EQ(streamed.width(), 300);
  EXPECT_EQ(streamed.height(), 225);
  EXPECT_EQ(largestDifference(rgbOf(streamed), rgbOf(detailOf(decodePicture(bytes), target))), 0);
  DribblingSource dribbling(bytes, static_cast<std::int64_t>(bytes.size()));
  EXPECT_EQ(largestDifference(rgbOf(decodeDetail(dribbling, target)), rgbOf(streamed)), 0);
  DribblingSource failing(bytes, static_cast<std::int64_t>(bytes.size() / 2));
  EXPECT_THROW(decodeDetail(failing, target), DecodeError);

  const std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + 20);
  EXPECT_THROW(decodeDetail(cut, target), DecodeError);
}

// A picture that no decoder streams is decoded again no larger than the
// budget allows, and its copy still shows the picture.
TEST(Detail, APictureDecodedWholeStaysWithinTheBudget) {
  auto pattern = [](int x, int y) { return testing::testPattern(x, y); };
  const std::string bmp = testing::bmp24(2400, 1600, pattern);
  const std::vector<std::uint8_t> bytes(bmp.begin(), bmp.end());
  const DetailPicture detail = decodeDetail(bytes, {2400, 1600});
  EXPECT_LE(static_cast<std::int64_t>(detail.width()) * detail.height(), kDetailDecodePixels);
  EXPECT_GE(detail.width(), 1000) << "still finer than a board of a thousand pixels";
  const Image expected = resized(imageOf(2400, 1600, pattern), detail.width(), detail.height());
  double sum = 0;
  const Image got = rgbOf(detail);
  for (size_t i = 0; i < got.rgb.size(); ++i) sum += std::abs(int(got.rgb[i]) - int(expected.rgb[i]));
  EXPECT_LT(sum / got.rgb.size(), 3.0);
}

// A picture of fine detail: a checkerboard of single pixels, on a board a
// quarter of its size (where it is an even grey) and zoomed in four times.
TEST(Detail, ZoomedInFourTimesThePiecesShowThePicturesOwnPixels) {
  const Image picture =
      imageOf(800, 600, [](int x, int y) { return (x + y) % 2 ? Color{255, 255, 255} : Color{20, 40, 60}; });
  const Size board = fitInto(picture.width, picture.height, 200, 150, false);
  auto session = [&] {
    SessionSetup setup;
    setup.picture = resized(picture, board.width, board.height);
    setup.viewWidth = 400;
    setup.viewHeight = 330;
    setup.columns = 5;
    setup.rows = 4;
    setup.seed = 7;
    setup.thumbnails = false;
    return setup;
  };

  Session fitted(session());
  testing::placeMiddleAndZoom(fitted, 1, 4);
  ASSERT_DOUBLE_EQ(fitted.view().scale(), 4);
  const double blurred = testing::differenceInPieceMiddles(fitted, picture);

  const std::optional<Size> size = detailSize({picture.width, picture.height}, board);
  ASSERT_TRUE(size);
  for (Chroma chroma : {Chroma::BySize, Chroma::Halved}) {
    Session refined(session());
    refined.refine(detailOf(picture, *size, chroma));
    testing::placeMiddleAndZoom(refined, 1, 4);
    const double sharp = testing::differenceInPieceMiddles(refined, picture);
    // Halved chroma blurs the checkerboard's colour, never its brightness.
    EXPECT_LT(sharp, chroma == Chroma::BySize ? 1.0 : 12.0);
    EXPECT_LT(sharp * 4, blurred);
  }
  EXPECT_GT(blurred, 50.0);

  // The copy is four times finer than the board: it takes over from twice
  // the board's size on, where it is the nearer of the two to the screen.
  Session levels(session());
  EXPECT_TRUE(levels.refine(detailOf(picture, *size)).empty()) << "nothing to redraw at the fitted zoom";
  testing::placeMiddleAndZoom(levels, 1, 1.9);
  EXPECT_FALSE(levels.scene().detailShown(levels.view()));
  levels.zoomTo({0, 0}, 2.1);
  EXPECT_TRUE(levels.scene().detailShown(levels.view()));

  // The detail arriving while zoomed in redraws the whole frame with it.
  Session late(session());
  testing::placeMiddleAndZoom(late, 1, 4);
  EXPECT_EQ(late.refine(detailOf(picture, *size)), (Rect{0, 0, late.width(), late.height()}));
  EXPECT_LT(testing::differenceInPieceMiddles(late, picture), 2.0);
}

}  // namespace
}  // namespace tx::player
