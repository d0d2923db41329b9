// Every kind of Windows bitmap through the maker (the check that loads a
// picture, and the rows of its smaller copy) and through the player's
// decoder: a good one is the same picture to both, a damaged one is refused
// by both. Each fixture stores one picture of 5 x 3 pixels (rows of 15
// bytes at 24 bits, so that row padding shows), pixel (x, y) from the top
// having colour index (x + 2y) mod the colours its depth can hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "image/image.h"
#include "picture/decoders.h"
#include "picture/pixel_rows.h"
#include "support/bmp_writer.h"
#include "zip/memory_file.h"

namespace tx {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing::BmpColour;

constexpr int kWidth = 5, kHeight = 3;
// Every channel 0 or 255, so that each stored form (5 bits, 4 bits, ...) holds it exactly.
constexpr std::array<BmpColour, 6> kColours{{{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}, {0, 0, 0}, {255, 255, 0}}};

int indexAt(int x, int y, int colours) { return (x + 2 * y) % colours; }

// How a fixture stores the picture.
struct Storage {
  int bitCount = 24;
  int headerSize = 40;
  std::uint32_t compression = 0;
  std::vector<std::uint32_t> masks{};  // red, green, blue (, alpha) of 16 and 32 bits
  bool topDown = false;
};

int coloursOf(const Storage& s) { return s.bitCount <= 8 ? std::min(6, 1 << s.bitCount) : 6; }

// A 16- or 32-bit pixel: each channel scaled into its mask; the bits no
// colour mask covers (alpha, unused) hold a pattern that must not show.
std::uint32_t packed(const BmpColour& c, const std::vector<std::uint32_t>& masks) {
  std::uint32_t value = 0, covered = 0;
  const std::uint8_t channels[3] = {c.r, c.g, c.b};
  for (int i = 0; i < 3; ++i) {
    const std::uint32_t mask = masks[i];
    covered |= mask;
    if (channels[i]) value |= mask;  // 255 is the whole mask
  }
  return value | (0xA5A5A5A5u & ~covered);
}

std::vector<std::uint32_t> masksOf(const Storage& s) {
  if (!s.masks.empty()) return s.masks;
  if (s.bitCount == 16) return {0x7C00, 0x03E0, 0x001F};
  return {0xFF0000, 0x00FF00, 0x0000FF};
}

// The uncompressed rows, in the order the file stores them.
Bytes storedRows(const Storage& s) {
  const std::size_t stride = testing::bmpRowStride(kWidth, s.bitCount);
  Bytes pixels(stride * kHeight, 0);
  const int colours = coloursOf(s);
  for (int y = 0; y < kHeight; ++y) {
    std::uint8_t* row = pixels.data() + stride * static_cast<std::size_t>(s.topDown ? y : kHeight - 1 - y);
    for (int x = 0; x < kWidth; ++x) {
      const int index = indexAt(x, y, colours);
      const BmpColour& c = kColours[static_cast<std::size_t>(index)];
      switch (s.bitCount) {
        case 1: row[x / 8] |= static_cast<std::uint8_t>(index << (7 - x % 8)); break;
        case 4: row[x / 2] |= static_cast<std::uint8_t>(index << (x % 2 ? 0 : 4)); break;
        case 8: row[x] = static_cast<std::uint8_t>(index); break;
        case 24:
          row[x * 3] = c.b;
          row[x * 3 + 1] = c.g;
          row[x * 3 + 2] = c.r;
          break;
        default: {
          const std::uint32_t value = packed(c, masksOf(s));
          for (int byte = 0; byte < s.bitCount / 8; ++byte)
            row[x * s.bitCount / 8 + byte] = static_cast<std::uint8_t>(value >> (8 * byte));
        }
      }
    }
  }
  return pixels;
}

Bytes bitmap(const Storage& s, Bytes pixels) {
  testing::BmpLayout layout{.headerSize = s.headerSize, .width = kWidth, .height = s.topDown ? -kHeight : kHeight,
                            .bitCount = s.bitCount, .compression = s.compression, .pixels = std::move(pixels)};
  // Masks follow a 40-byte header and are the first fields after it in the longer ones.
  if (!s.masks.empty()) layout.masks = s.masks;
  if (s.bitCount <= 8)
    for (int i = 0; i < coloursOf(s); ++i) layout.palette.push_back(kColours[static_cast<std::size_t>(i)]);
  layout.coloursUsed = static_cast<std::uint32_t>(layout.palette.size());
  // A core header has no count of colours: its table is full.
  if (s.headerSize == 12 && s.bitCount <= 8) layout.palette.resize(std::size_t{1} << s.bitCount, BmpColour{0, 0, 0});
  return testing::bmpBytes(layout);
}

Bytes uncompressed(const Storage& s) { return bitmap(s, storedRows(s)); }

// Run-length rows, bottom row first: RLE8 as one literal run a row, RLE4
// as runs of two alternating indices.
Bytes runLength(int bitCount) {
  const int colours = coloursOf({.bitCount = bitCount});
  Bytes coded;
  for (int y = kHeight - 1; y >= 0; --y) {
    if (bitCount == 8) {
      coded.insert(coded.end(), {0, kWidth});
      for (int x = 0; x < kWidth; ++x) coded.push_back(static_cast<std::uint8_t>(indexAt(x, y, colours)));
      if (kWidth % 2) coded.push_back(0);
    } else {
      for (int x = 0; x < kWidth; x += 2) {
        const int count = std::min(2, kWidth - x);
        const int second = count == 2 ? indexAt(x + 1, y, colours) : 0;
        coded.insert(coded.end(), {static_cast<std::uint8_t>(count),
                                   static_cast<std::uint8_t>(indexAt(x, y, colours) << 4 | second)});
      }
    }
    coded.insert(coded.end(), {0, 0});
  }
  coded.insert(coded.end(), {0, 1});
  return bitmap({.bitCount = bitCount, .compression = bitCount == 8 ? 1u : 2u}, coded);
}

// RLE8 that moves over part of the picture: the bottom row's first three
// pixels, a move 1 right and 1 up, the middle row's last pixel, then the top
// row. The pixels passed over stay black.
Bytes runLengthWithAMove() {
  const auto at = [](int x, int y) { return static_cast<std::uint8_t>(indexAt(x, y, 6)); };
  Bytes coded{0, 3, at(0, 2), at(1, 2), at(2, 2), 0, 0, 2, 1, 1, 1, at(4, 1), 0, 0, 0, kWidth};
  for (int x = 0; x < kWidth; ++x) coded.push_back(at(x, 0));
  coded.insert(coded.end(), {0, 0, 1});  // the literal run's padding, the end of the picture
  return bitmap({.bitCount = 8, .compression = 1}, coded);
}

// The picture every good fixture must show: `reached(x, y)` false is black.
Bytes expectedPicture(int colours, const std::function<bool(int, int)>& reached) {
  Bytes rgb;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const BmpColour c = reached(x, y) ? kColours[static_cast<std::size_t>(indexAt(x, y, colours))] : BmpColour{0, 0, 0};
      rgb.insert(rgb.end(), {c.r, c.g, c.b});
    }
  return rgb;
}

// What the maker makes of a file: whether it loads, and the rows of its
// smaller copy at full size (nullopt where either refuses it).
struct MakerRead {
  bool loads = false;
  std::optional<Bytes> rows;
};

MakerRead makerReads(Bytes bytes) {
  MakerRead read;
  try {
    testing::MemoryFile handle(bytes);
    picture::FileSource source(handle);
    const picture::PictureSize size = picture::readBmp(source);
    read.loads = size.width == kWidth && size.height == kHeight;
  } catch (const picture::BadPicture&) {
  }
  try {
    testing::MemoryFile handle(bytes);
    picture::FileSource source(handle);
    picture::RowReducer reducer(1000);
    picture::readBmpRows(source, reducer);
    if (reducer.complete() && reducer.width() == kWidth && reducer.height() == kHeight) read.rows = reducer.pixels();
  } catch (const picture::BadPicture&) {
  }
  return read;
}

std::optional<Bytes> playerShows(const Bytes& bytes) {
  try {
    const player::Image image = player::decodePicture(bytes);
    if (image.width != kWidth || image.height != kHeight) return Bytes{};
    return image.rgb;
  } catch (const player::DecodeError&) {
    return std::nullopt;
  }
}

const auto kEverywhere = [](int, int) { return true; };

TEST(BmpAgreement, EveryKindIsTheSamePictureToTheMakerAndThePlayer) {
  const std::vector<std::uint32_t> rgbx{0x000000FF, 0x0000FF00, 0x00FF0000};  // red in the first byte
  const struct {
    const char* name;
    Bytes file;
    int colours = 6;
    std::function<bool(int, int)> reached = kEverywhere;
  } cases[] = {
      {"1 bit", uncompressed({.bitCount = 1}), 2},
      {"4 bits", uncompressed({.bitCount = 4})},
      {"8 bits", uncompressed({.bitCount = 8})},
      {"8 bits, core header", uncompressed({.bitCount = 8, .headerSize = 12})},
      {"16 bits, 5-5-5", uncompressed({.bitCount = 16})},
      {"24 bits", uncompressed({.bitCount = 24})},
      {"24 bits, core header", uncompressed({.bitCount = 24, .headerSize = 12})},
      {"24 bits, top-down", uncompressed({.bitCount = 24, .topDown = true})},
      {"32 bits", uncompressed({.bitCount = 32})},
      {"32 bits, top-down v5 header", uncompressed({.bitCount = 32, .headerSize = 124, .topDown = true})},
      {"16 bits, 5-6-5 bit fields",
       uncompressed({.bitCount = 16, .compression = 3, .masks = {0xF800, 0x07E0, 0x001F}})},
      {"32 bits, bit fields in red, green, blue order", uncompressed({.bitCount = 32, .compression = 3, .masks = rgbx})},
      {"32 bits, bit fields in a v4 header", uncompressed({.bitCount = 32, .headerSize = 108, .compression = 3, .masks = rgbx})},
      {"16 bits, alpha bit fields 4-4-4-4",
       uncompressed({.bitCount = 16, .compression = 6, .masks = {0x0F00, 0x00F0, 0x000F, 0xF000}})},
      {"32 bits, alpha bit fields",
       uncompressed({.bitCount = 32, .compression = 6, .masks = {0xFF0000, 0x00FF00, 0x0000FF, 0xFF000000}})},
      {"32 bits, alpha bit fields in a v3 header",
       uncompressed({.bitCount = 32, .headerSize = 56, .compression = 6, .masks = {0xFF0000, 0x00FF00, 0x0000FF, 0xFF000000}})},
      {"RLE8", runLength(8)},
      {"RLE4", runLength(4)},
      {"RLE8 with a move", runLengthWithAMove(), 6, [](int x, int y) { return y == 0 || (y == 1 && x == 4) || (y == 2 && x < 3); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes expected = expectedPicture(c.colours, c.reached);
    const MakerRead maker = makerReads(c.file);
    EXPECT_TRUE(maker.loads);
    EXPECT_EQ(maker.rows, expected);
    EXPECT_EQ(playerShows(c.file), expected);
  }
}

// A good file with the bytes from `at` on replaced.
Bytes patched(Bytes file, std::size_t at, std::initializer_list<std::uint8_t> bytes) {
  std::copy(bytes.begin(), bytes.end(), file.begin() + static_cast<std::ptrdiff_t>(at));
  return file;
}

TEST(BmpAgreement, DamagedOrUnknownKindsAreRefusedByBoth) {
  const Bytes good = uncompressed({.bitCount = 24});
  const Bytes palette = uncompressed({.bitCount = 8});
  const Bytes rle = runLength(8);
  Bytes cutShort = good;
  cutShort.resize(good.size() - 1);
  Bytes rleEndsEarly = rle;
  rleEndsEarly.resize(rle.size() - 9);  // the top row's literal run cut, no end-of-picture mark
  // The coded size the header gives, to the end of the file.
  rleEndsEarly[34] = static_cast<std::uint8_t>(rleEndsEarly.size() - rle[10]);
  const struct {
    const char* name;
    Bytes file;
  } cases[] = {
      {"no BM signature", patched(good, 0, {'M', 'B'})},
      {"an info header of 64 bytes", patched(good, 14, {64})},
      {"an info header of 20 bytes", patched(good, 14, {20})},
      {"16 bits in a core header", uncompressed({.bitCount = 16, .headerSize = 12})},
      {"2 bits", patched(palette, 28, {2})},
      {"two planes", patched(good, 26, {2})},
      {"zero width", patched(good, 18, {0})},
      {"a JPEG inside", patched(good, 30, {4})},
      {"bit fields at 24 bits", patched(good, 30, {3})},
      {"more colours than 8 bits hold", patched(palette, 46, {0x01, 0x01})},
      {"a colour table past the end", patched(palette, 46, {0xFF, 0x00})},
      {"pixel data cut short", cutShort},
      {"pixel data offset past the end", patched(good, 10, {0xFF, 0xFF})},
      {"run-length rows stored top-down", patched(rle, 22, {0xFD, 0xFF, 0xFF, 0xFF})},
      {"run-length data ending before the picture", rleEndsEarly},
      {"no run-length data", patched(rle, 34, {0, 0, 0, 0})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const MakerRead maker = makerReads(c.file);
    EXPECT_FALSE(maker.loads);
    EXPECT_FALSE(maker.rows.has_value());
    EXPECT_FALSE(playerShows(c.file).has_value());
  }
}

}  // namespace
}  // namespace tx
