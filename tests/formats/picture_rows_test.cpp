// The maker's row readers, behind the scaled copy of the one-file page,
// against the player's decoders on the same files: the same pixels at full
// size, and at a reduced size the mean of each block of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "image/image.h"
#include "picture/decoders.h"
#include "formats/picture_header.h"
#include "picture/picture.h"
#include "picture/pixel_rows.h"
#include "picture/scaled_copy.h"
#include "pictures/memory_files.h"
#include "pictures/picture_fixtures.h"
#include "support/png_writer.h"
#include "zip/memory_file.h"

namespace tx {
namespace {

namespace pictures = testing::pictures;
using pictures::Bytes;

// The mean of each factor x factor block of `image`, blocks at the edges cut short.
std::vector<std::uint8_t> blockMeans(const player::Image& image, int factor) {
  std::vector<std::uint8_t> out;
  for (int top = 0; top < image.height; top += factor)
    for (int left = 0; left < image.width; left += factor)
      for (int channel = 0; channel < 3; ++channel) {
        unsigned sum = 0, count = 0;
        for (int y = top; y < std::min(top + factor, image.height); ++y)
          for (int x = left; x < std::min(left + factor, image.width); ++x, ++count) sum += image.pixel(x, y)[channel];
        out.push_back(static_cast<std::uint8_t>((sum + count / 2) / count));
      }
  return out;
}

// A bitmap from makeBmp with its uncompressed pixel data varied byte by
// byte, so that channel order, row order and padding all show.
Bytes patterned(const pictures::BmpSpec& spec) {
  Bytes bmp = pictures::makeBmp(spec);
  for (std::size_t at = pictures::bmpPixelOffset(bmp), i = 0; at < bmp.size(); ++at, ++i)
    bmp[at] = static_cast<std::uint8_t>(i * 37 + i / 5);
  return bmp;
}

Bytes pngOf(testing::PngSpec spec) {
  return testing::pngOf(spec, [](int x, int y) {
    return testing::Rgba{static_cast<std::uint8_t>(x * 40), static_cast<std::uint8_t>(y * 50),
                         static_cast<std::uint8_t>((x + y) % 3 * 100), static_cast<std::uint8_t>(x % 3 ? 255 : 90)};
  });
}

TEST(PictureRows, EveryKindReadsAsThePlayerDecodesIt) {
  using testing::PngColour;
  struct Case {
    const char* name;
    Bytes bytes;
    void (*read)(picture::FileSource&, picture::RgbRows&);
  };
  const Case cases[] = {
      {"bmp 24", patterned({.width = 7, .height = 5}), picture::readBmpRows},
      {"bmp 24 top-down", patterned({.width = 7, .height = -5}), picture::readBmpRows},
      {"bmp 32", patterned({.width = 6, .height = 5, .bitCount = 32}), picture::readBmpRows},
      {"bmp 16", patterned({.width = 5, .height = 4, .bitCount = 16}), picture::readBmpRows},
      {"bmp 16 bit fields", patterned({.width = 5, .height = 4, .bitCount = 16, .compression = 3}),
       picture::readBmpRows},
      {"bmp 32 bit fields, v5 header",
       patterned({.width = 5, .height = 4, .bitCount = 32, .headerSize = 124, .compression = 3}),
       picture::readBmpRows},
      {"bmp 8", patterned({.width = 9, .height = 3, .bitCount = 8}), picture::readBmpRows},
      {"bmp 4, 5 colours", patterned({.width = 9, .height = 3, .bitCount = 4, .coloursUsed = 5}),
       picture::readBmpRows},
      {"bmp 1", patterned({.width = 17, .height = 3, .bitCount = 1}), picture::readBmpRows},
      {"bmp core 8", patterned({.width = 6, .height = 4, .bitCount = 8, .headerSize = 12}),
       picture::readBmpRows},
      {"bmp rle8", pictures::makeBmp({.width = 300, .height = 4, .bitCount = 8, .compression = 1}),
       picture::readBmpRows},
      {"bmp rle4", pictures::makeBmp({.width = 300, .height = 4, .bitCount = 4, .compression = 2}),
       picture::readBmpRows},
      {"png rgb", pngOf({.width = 6, .height = 5}), picture::readPngRows},
      {"png rgba 16 bits", pngOf({.width = 6, .height = 5, .colour = PngColour::Rgba, .bitDepth = 16}),
       picture::readPngRows},
      {"png grey 2 bits", pngOf({.width = 6, .height = 5, .colour = PngColour::Grey, .bitDepth = 2}),
       picture::readPngRows},
      {"png palette with transparency", pngOf({.width = 6, .height = 5, .colour = PngColour::Palette}),
       picture::readPngRows},
      {"png interlaced grey and alpha",
       pngOf({.width = 11, .height = 9, .colour = PngColour::GreyAlpha, .interlaced = true}), picture::readPngRows},
      {"gif", pictures::makeGif(20, 10, {{0, 0, 20, 10}}, false), picture::readGifRows},
      {"gif, a frame within the screen, transparent",
       pictures::makeGif(40, 30, {{5, 4, 10, 8, false, 2}, {0, 0, 40, 30}}, true), picture::readGifRows},
      {"gif, a frame past the screen", pictures::makeGif(12, 9, {{6, 5, 10, 8}}, false), picture::readGifRows},
      {"gif interlaced", pictures::makeGif(13, 21, {{0, 0, 13, 21, true}}, true), picture::readGifRows},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(c.bytes.empty());
    const player::Image expected = player::decodePicture(c.bytes);
    for (const int maxSide : {1000, 4, 1}) {
      SCOPED_TRACE("at most " + std::to_string(maxSide) + " a side");
      Bytes bytes = c.bytes;
      testing::MemoryFile handle(bytes);
      picture::FileSource source(handle);
      picture::RowReducer reducer(maxSide);
      c.read(source, reducer);
      ASSERT_TRUE(reducer.complete());
      const int factor = (std::max(expected.width, expected.height) + maxSide - 1) / maxSide;
      EXPECT_EQ(reducer.width(), (expected.width + factor - 1) / factor);
      EXPECT_EQ(reducer.height(), (expected.height + factor - 1) / factor);
      EXPECT_LE(std::max(reducer.width(), reducer.height()), maxSide);
      EXPECT_EQ(reducer.pixels(), blockMeans(expected, factor));
    }
  }
}

// A JPEG comes at the DCT scale nearest above the copy's size, as the player
// decodes it for a box of that size: the same pixels, CMYK and YCCK
// included (Adobe's inverted CMYK, as the player shows it).
TEST(PictureRows, AJpegReadsAsThePlayerDecodesItInEveryColourSpace) {
  using pictures::JpegColour;
  const struct {
    const char* name;
    pictures::JpegSpec spec;
  } cases[] = {
      {"rgb", {.width = 64, .height = 48}},
      {"rgb progressive", {.width = 64, .height = 48, .progressive = true}},
      {"cmyk", {.width = 64, .height = 48, .colour = JpegColour::Cmyk}},
      {"cmyk progressive", {.width = 64, .height = 48, .progressive = true, .colour = JpegColour::Cmyk}},
      {"ycck", {.width = 64, .height = 48, .colour = JpegColour::Ycck}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes bytes = pictures::makeJpeg(c.spec);
    for (const int maxSide : {1000, 64, 16}) {
      SCOPED_TRACE("at most " + std::to_string(maxSide) + " a side");
      testing::MemoryFile handle(bytes);
      picture::FileSource source(handle);
      picture::RowReducer reducer(maxSide);
      picture::readJpegRows(source, maxSide, reducer);
      ASSERT_TRUE(reducer.complete());
      const int numerator = picture::dctScaleNumerator(c.spec.width, c.spec.height, maxSide);
      const player::Image expected =
          player::decodeJpeg(bytes, {c.spec.width * numerator / 8, c.spec.height * numerator / 8});
      EXPECT_EQ(reducer.width(), expected.width);
      EXPECT_EQ(reducer.height(), expected.height);
      EXPECT_EQ(reducer.pixels(), expected.rgb);
    }
  }
  // The colours are the picture's, not their inverse: the gradient's
  // corners, C M Y K (stored inverted) of 0 0 128 255 and 251 249 128 59,
  // are dark blue and a dark olive.
  Bytes cmyk = pictures::makeJpeg({.width = 64, .height = 48, .colour = JpegColour::Cmyk});
  testing::MemoryFile handle(cmyk);
  picture::FileSource source(handle);
  picture::RowReducer reducer(1000);
  picture::readJpegRows(source, 1000, reducer);
  const std::vector<std::uint8_t>& rgb = reducer.pixels();
  ASSERT_EQ(rgb.size(), 64u * 48 * 3);
  const std::uint8_t* last = &rgb[rgb.size() - 3];
  const int expected[2][3] = {{0, 0, 128}, {58, 58, 30}};
  for (int channel = 0; channel < 3; ++channel) {
    EXPECT_NEAR(rgb[channel], expected[0][channel], 10);
    EXPECT_NEAR(last[channel], expected[1][channel], 10);
  }
}

// A graphic control extension must be 4 bytes. The maker refuses a GIF
// with one of another size; the scaled copy's reader and the player ignore
// it alike and draw the image opaque (the transparent index stays green).
TEST(PictureRows, AGifGraphicControlOfTheWrongSizeIsRefusedByTheMakerAndIgnoredByTheDecoders) {
  constexpr int kGreen = 2;  // the fixture's colours: black, red, green, blue
  const Bytes sound = pictures::makeGif(6, 4, {{0, 0, 6, 4, false, kGreen}}, true);
  for (const std::size_t size : {std::size_t{4}, std::size_t{5}, std::size_t{3}, std::size_t{255}}) {
    SCOPED_TRACE("a block of " + std::to_string(size) + " bytes");
    Bytes gif = pictures::withGraphicControlSize(sound, size);
    const bool sane = size == 4;

    pictures::MemoryFiles files;
    files.put("/p/control.gif", gif);
    EXPECT_EQ(static_cast<bool>(picture::loadPicture(files, "/p/control.gif")), sane);
    const auto header = formats::readPictureHeader(gif);
    ASSERT_TRUE(header);
    EXPECT_EQ(header->gifControlDamaged, !sane);

    const player::Image shown = player::decodePicture(gif);
    testing::MemoryFile handle(gif);
    picture::FileSource source(handle);
    picture::RowReducer reducer(100);
    picture::readGifRows(source, reducer);
    EXPECT_EQ(reducer.pixels(), shown.rgb);
    // (2, 0) has index 2: white where transparent, green where drawn.
    const std::vector<std::uint8_t> expected = sane ? std::vector<std::uint8_t>{255, 255, 255}
                                                    : std::vector<std::uint8_t>{0, 255, 0};
    EXPECT_EQ(std::vector<std::uint8_t>(shown.pixel(2, 0), shown.pixel(2, 0) + 3), expected);
  }
}

TEST(PictureRows, DamagedFilesAreRefused) {
  Bytes png = pngOf({.width = 40, .height = 30});
  png.resize(png.size() - 30);  // the image data cut short
  Bytes bmp = pictures::makeBmp({.width = 7, .height = 5});
  bmp.resize(bmp.size() - 3);
  Bytes gif = pictures::makeGif(20, 10, {{0, 0, 20, 10}}, false);
  gif.resize(pictures::gifFirstImageEnd(gif) - 6);
  // A screen of 4 Gi pixels in 40 bytes: refused before any buffer is sized from it.
  const Bytes vast = pictures::makeGif(65535, 65535, {{0, 0, 2, 2}}, false);
  const std::pair<Bytes, void (*)(picture::FileSource&, picture::RgbRows&)> cases[] = {
      {png, picture::readPngRows}, {bmp, picture::readBmpRows}, {gif, picture::readGifRows},
      {vast, picture::readGifRows}};
  for (auto [bytes, read] : cases) {
    testing::MemoryFile handle(bytes);
    picture::FileSource source(handle);
    picture::RowReducer reducer(100);
    EXPECT_THROW(read(source, reducer), picture::BadPicture);
  }
}

}  // namespace
}  // namespace tx
