// PNG pictures in the player: every colour type and depth that a camera or
// an editor writes comes out as the same 8-bit RGB picture; damaged files
// are refused, never misread.
#include <gtest/gtest.h>

#include "image/image.h"
#include "support/png_writer.h"

namespace tx::player {
namespace {

using tx::testing::PngColour;
using tx::testing::PngSpec;
using tx::testing::Rgba;

Rgba colourAt(int x, int y) {
  return {static_cast<std::uint8_t>(x * 30), static_cast<std::uint8_t>(y * 40), static_cast<std::uint8_t>(200 - x * 7)};
}
Rgba greyAt(int x, int y) {
  const auto v = static_cast<std::uint8_t>(x * 20 + y * 9);
  return {v, v, v};
}
// Opaque on the left half, transparent on the right.
Rgba halfTransparent(int x, int y) {
  Rgba c = colourAt(x, y);
  c.a = x < 4 ? 255 : 0;
  return c;
}
Rgba fourColours(int x, int y) {
  return {static_cast<std::uint8_t>(x < 4 ? 10 : 250), static_cast<std::uint8_t>(y < 3 ? 20 : 240), 99};
}

std::string differences(const Image& image, const std::function<Rgba(int, int)>& expected) {
  std::string wrong;
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) {
      Rgba want = expected(x, y);
      if (want.a == 0) want = {255, 255, 255};  // transparent shows white
      const std::uint8_t* p = image.pixel(x, y);
      if (p[0] != want.r || p[1] != want.g || p[2] != want.b)
        wrong += " (" + std::to_string(x) + "," + std::to_string(y) + ")";
    }
  return wrong;
}

TEST(Png, EveryColourTypeAndDepthDecodesToTheSamePicture) {
  const int w = 8, h = 6;
  struct Case {
    const char* what;
    PngSpec spec;
    std::function<Rgba(int, int)> pixel;
  };
  const Case cases[] = {
      {"8-bit RGB", {w, h, PngColour::Rgb, 8}, colourAt},
      {"16-bit RGB", {w, h, PngColour::Rgb, 16}, colourAt},
      {"8-bit grey", {w, h, PngColour::Grey, 8}, greyAt},
      {"16-bit grey", {w, h, PngColour::Grey, 16}, greyAt},
      {"palette", {w, h, PngColour::Palette, 8}, fourColours},
      {"interlaced RGB", {w, h, PngColour::Rgb, 8, true}, colourAt},
      {"interlaced palette", {w, h, PngColour::Palette, 8, true}, fourColours},
      {"RGB with alpha", {w, h, PngColour::Rgba, 8}, halfTransparent},
      {"16-bit RGB with alpha", {w, h, PngColour::Rgba, 16}, halfTransparent},
      {"palette with transparency", {w, h, PngColour::Palette, 8}, halfTransparent},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto file = tx::testing::pngOf(c.spec, c.pixel);
    ASSERT_FALSE(file.empty());
    const Image image = decodePicture(file);
    ASSERT_EQ(image.width, w);
    ASSERT_EQ(image.height, h);
    EXPECT_EQ(differences(image, c.pixel), "");
  }
}

TEST(Png, DamagedFilesAreRefusedNeverMisread) {
  const auto file = tx::testing::pngOf({8, 6, PngColour::Rgb, 8, true}, colourAt);
  ASSERT_GT(file.size(), 60u);
  auto refused = [](std::vector<std::uint8_t> bytes) {
    try {
      decodePicture(bytes);
      return false;
    } catch (const DecodeError&) {
      return true;
    }
  };
  // Truncated anywhere before the end of the image data.
  for (std::size_t length : {std::size_t{8}, std::size_t{20}, std::size_t{33}, file.size() / 2, file.size() - 13})
    EXPECT_TRUE(refused({file.begin(), file.begin() + static_cast<std::ptrdiff_t>(length)})) << length;
  // A wrong CRC on the header, and on the image data (the last 4 bytes
  // before the 12-byte IEND chunk).
  for (std::size_t at : {std::size_t{29}, file.size() - 13}) {
    auto bad = file;
    bad[at] ^= 0x40;
    EXPECT_TRUE(refused(bad)) << at;
  }
  // Claims of a size too large to show are refused before any allocation.
  auto huge = file;
  huge.at(17) = 0x01;  // width 65536 + the old width (under 256)
  EXPECT_TRUE(refused(huge));

  // Random damage: each file is refused or decodes to its full size.
  std::uint64_t state = 99;
  auto next = [&] { return (state = state * 6364136223846793005ull + 1442695040888963407ull) >> 33; };
  int failed = 0;
  for (int round = 0; round < 400; ++round) {
    auto damaged = file;
    for (int flips = 1 + static_cast<int>(next() % 3); flips > 0; --flips)
      damaged[next() % damaged.size()] = static_cast<std::uint8_t>(next());
    try {
      const Image image = decodePicture(damaged);
      EXPECT_EQ(image.rgb.size(), static_cast<std::size_t>(image.width) * image.height * 3);
    } catch (const DecodeError&) {
      ++failed;
    }
  }
  EXPECT_GT(failed, 0);
}

}  // namespace
}  // namespace tx::player
