// Bitmap pixels, row by row, for the scaled copy. Uncompressed rows are read
// one at a time from where they lie in the file (bottom-up files from their
// last row back), so the picture is never held whole. Run-length rows may
// skip about the picture, so they are expanded into one byte (and one bit)
// a pixel first: within the maker's pixel limit, which RowReducer::begin holds.
//
//   bits  stored as                     colour
//   1-8   palette indices, MSB first    colour table (missing entries black)
//   16    5-5-5, or three bit masks     each channel scaled to 0..255
//   24    blue, green, red
//   32    blue, green, red, unused; or three bit masks
#include <algorithm>
#include <array>
#include <bit>

#include "picture/bmp_layout.h"
#include "picture/decoders.h"
#include "picture/pixel_rows.h"

namespace tx::picture {

namespace {

using Rgb = std::array<std::uint8_t, 3>;

// One channel described by a bit mask, scaled to 0..255.
class Channel {
 public:
  explicit Channel(std::uint32_t mask) : mask_(mask), shift_(mask ? std::countr_zero(mask) : 0), max_(mask >> shift_) {}
  std::uint8_t of(std::uint32_t value) const {
    return max_ ? static_cast<std::uint8_t>(((value & mask_) >> shift_) * 255u / max_) : 0;
  }

 private:
  std::uint32_t mask_;
  int shift_;
  std::uint32_t max_;
};

std::vector<Rgb> colourTable(FileSource& file, const BitmapLayout& layout) {
  std::vector<Rgb> table(std::size_t{1} << std::min<std::uint32_t>(layout.bitCount, 8), Rgb{0, 0, 0});
  const std::uint64_t count = std::min<std::uint64_t>(layout.colourCount, table.size());
  const auto bytes = file.readBlock(layout.colourTable, count * layout.colourEntrySize);
  require(bytes.has_value(), "bitmap: colour table cut short");
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t* entry = bytes->data() + i * layout.colourEntrySize;
    table[i] = {entry[2], entry[1], entry[0]};
  }
  return table;
}

// The red, green and blue masks of 16- and 32-bit pixels.
std::array<Channel, 3> channels(FileSource& file, const BitmapLayout& layout) {
  if (layout.compression == kBitmapBitfields) {
    std::array<std::uint8_t, 12> masks{};
    require(file.readAt(layout.masks, masks), "bitmap: bit-field masks cut short");
    return {Channel(le32(masks, 0)), Channel(le32(masks, 4)), Channel(le32(masks, 8))};
  }
  if (layout.bitCount == 16) return {Channel(0x7C00), Channel(0x03E0), Channel(0x001F)};
  return {Channel(0xFF0000), Channel(0x00FF00), Channel(0x0000FF)};
}

void readUncompressed(FileSource& file, const BitmapLayout& layout, RgbRows& target) {
  const std::vector<Rgb> table = layout.bitCount <= 8 ? colourTable(file, layout) : std::vector<Rgb>{};
  const auto [red, green, blue] = channels(file, layout);
  const std::size_t width = static_cast<std::size_t>(layout.width);
  const std::size_t stride = (width * layout.bitCount + 31) / 32 * 4;
  std::vector<std::uint8_t> stored(stride), rgb(width * 3);
  for (int y = 0; y < layout.height; ++y) {
    const std::uint64_t fileRow = layout.topDown ? y : layout.height - 1 - y;
    require(file.readAt(layout.pixels + fileRow * stride, stored), "bitmap: pixel data cut short");
    for (std::size_t x = 0; x < width; ++x) {
      Rgb colour;
      const std::uint8_t* p = stored.data();
      switch (layout.bitCount) {
        case 1: colour = table[(p[x / 8] >> (7 - x % 8)) & 1]; break;
        case 4: colour = table[(p[x / 2] >> (x % 2 ? 0 : 4)) & 0xF]; break;
        case 8: colour = table[p[x]]; break;
        case 24: colour = {p[x * 3 + 2], p[x * 3 + 1], p[x * 3]}; break;
        case 16:
        case 32: {
          std::uint32_t value = 0;
          for (std::uint32_t byte = 0; byte < layout.bitCount / 8; ++byte)
            value |= static_cast<std::uint32_t>(p[x * layout.bitCount / 8 + byte]) << (8 * byte);
          colour = {red.of(value), green.of(value), blue.of(value)};
          break;
        }
      }
      std::copy(colour.begin(), colour.end(), rgb.begin() + static_cast<std::ptrdiff_t>(x * 3));
    }
    target.row(rgb);
  }
}

// Run-length rows, bottom row first: (count, index) runs, or an escape 0
// then 0 (end of row), 1 (end of picture), 2 dx dy (move) or n (n indices,
// padded to an even length). Pixels that no run reaches are black, as the
// player draws them.
struct Expanded {
  std::vector<std::uint8_t> indices;  // top row first
  std::vector<bool> reached;
};
Expanded expandRunLength(std::span<const std::uint8_t> data, const BitmapLayout& layout) {
  const bool four = layout.compression == kBitmapRle4;
  const std::int64_t width = layout.width, height = layout.height;
  Expanded out{std::vector<std::uint8_t>(static_cast<std::size_t>(width * height), 0),
               std::vector<bool>(static_cast<std::size_t>(width * height), false)};
  std::int64_t x = 0, row = 0;
  const auto put = [&](std::uint8_t index) {
    if (x < width && row < height) {
      const auto at = static_cast<std::size_t>((height - 1 - row) * width + x);
      out.indices[at] = index;
      out.reached[at] = true;
    }
    ++x;
  };
  std::size_t at = 0;
  while (row < height && data.size() - at >= 2) {
    const std::uint8_t count = data[at], value = data[at + 1];
    at += 2;
    if (count > 0) {
      for (int i = 0; i < count; ++i) put(four ? (i % 2 ? value & 0xF : value >> 4) : value);
    } else if (value == 0) {
      x = 0;
      ++row;
    } else if (value == 1) {
      break;
    } else if (value == 2) {
      if (data.size() - at < 2) break;
      x += data[at];
      row += data[at + 1];
      at += 2;
    } else {
      const std::size_t bytes = four ? (value + 1u) / 2 : value;
      if (data.size() - at < bytes) break;
      for (int i = 0; i < value; ++i)
        put(four ? (i % 2 ? data[at + i / 2] & 0xF : data[at + i / 2] >> 4) : data[at + i]);
      at = std::min(data.size(), at + bytes + bytes % 2);
    }
  }
  return out;
}

void readRunLength(FileSource& file, const BitmapLayout& layout, RgbRows& target) {
  const std::vector<Rgb> table = colourTable(file, layout);
  const auto data = file.readBlock(layout.pixels, layout.codedSize);
  require(data.has_value(), "bitmap: run-length data cut short");
  const Expanded expanded = expandRunLength(*data, layout);
  const std::size_t width = static_cast<std::size_t>(layout.width);
  constexpr Rgb kBlack{0, 0, 0};
  std::vector<std::uint8_t> rgb(width * 3);
  for (std::size_t y = 0; y < static_cast<std::size_t>(layout.height); ++y) {
    for (std::size_t x = 0; x < width; ++x) {
      const std::size_t at = y * width + x;
      const Rgb& colour = expanded.reached[at] ? table[expanded.indices[at]] : kBlack;
      std::copy(colour.begin(), colour.end(), rgb.begin() + static_cast<std::ptrdiff_t>(x * 3));
    }
    target.row(rgb);
  }
}

}  // namespace

void readBmpRows(FileSource& file, RgbRows& target) {
  const BitmapLayout layout = readBmpLayout(file);
  target.begin(layout.width, layout.height);
  if (layout.compression == kBitmapRle8 || layout.compression == kBitmapRle4)
    readRunLength(file, layout, target);
  else
    readUncompressed(file, layout, target);
}

}  // namespace tx::picture
