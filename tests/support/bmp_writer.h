#pragma once
// The one Windows bitmap writer of the tests. It lays the file out exactly
// as described and checks nothing, so that tests can describe damaged files
// as easily as good ones:
//
//   "BM", file size, 0, pixel offset        the 14-byte file header
//   info header of `headerSize` bytes       12: the old core header (16-bit sizes)
//   masks                                   after a 40-byte header; inside a larger one
//   palette                                 4 bytes an entry (3 after a core header)
//   pixels                                  as given
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace tx::testing {

struct BmpColour {
  std::uint8_t r, g, b;
};

struct BmpLayout {
  int headerSize = 40;
  int width = 0;
  int height = 0;  // negative: rows stored top-down
  int bitCount = 24;
  std::uint32_t compression = 0;  // 0 plain, 1 RLE8, 2 RLE4, 3 bit fields
  std::uint32_t coloursUsed = 0;
  std::vector<std::uint32_t> masks{};
  std::vector<BmpColour> palette{};
  std::vector<std::uint8_t> pixels{};
};

// Bytes of one row of pixels, padded to four bytes.
inline std::size_t bmpRowStride(int width, int bitCount) {
  return (static_cast<std::size_t>(width) * bitCount + 31) / 32 * 4;
}

inline std::vector<std::uint8_t> bmpBytes(const BmpLayout& layout) {
  std::vector<std::uint8_t> header;
  const auto u16 = [&header](std::uint32_t v) {
    header.push_back(static_cast<std::uint8_t>(v));
    header.push_back(static_cast<std::uint8_t>(v >> 8));
  };
  const auto u32 = [&u16](std::uint32_t v) {
    u16(v & 0xFFFF);
    u16(v >> 16);
  };
  const bool core = layout.headerSize == 12;
  u32(static_cast<std::uint32_t>(layout.headerSize));
  if (core) {
    u16(static_cast<std::uint32_t>(layout.width));
    u16(static_cast<std::uint32_t>(layout.height));
    u16(1);
    u16(static_cast<std::uint32_t>(layout.bitCount));
  } else {
    u32(static_cast<std::uint32_t>(layout.width));
    u32(static_cast<std::uint32_t>(layout.height));
    u16(1);
    u16(static_cast<std::uint32_t>(layout.bitCount));
    u32(layout.compression);
    u32(static_cast<std::uint32_t>(layout.pixels.size()));
    u32(2835);  // 72 dots per inch
    u32(2835);
    u32(layout.coloursUsed);
    u32(0);
    if (layout.headerSize > 40) {
      for (const std::uint32_t mask : layout.masks) u32(mask);
      header.resize(static_cast<std::size_t>(layout.headerSize), 0);
    }
  }
  if (layout.headerSize == 40)
    for (const std::uint32_t mask : layout.masks) u32(mask);
  for (const auto& colour : layout.palette) {
    header.push_back(colour.b);
    header.push_back(colour.g);
    header.push_back(colour.r);
    if (!core) header.push_back(0);
  }

  const auto pixelOffset = static_cast<std::uint32_t>(14 + header.size());
  const auto fileSize = static_cast<std::uint32_t>(pixelOffset + layout.pixels.size());
  std::vector<std::uint8_t> file{'B', 'M'};
  for (const std::uint32_t v : {fileSize, 0u, pixelOffset})
    for (int shift = 0; shift < 32; shift += 8) file.push_back(static_cast<std::uint8_t>(v >> shift));
  file.insert(file.end(), header.begin(), header.end());
  file.insert(file.end(), layout.pixels.begin(), layout.pixels.end());
  return file;
}

// A 24-bit bottom-up bitmap with the colour of each pixel from `pixel`.
inline std::vector<std::uint8_t> bmpFromPixels(int width, int height,
                                               const std::function<BmpColour(int x, int y)>& pixel) {
  BmpLayout layout{.width = width, .height = height};
  const std::size_t stride = bmpRowStride(width, 24);
  layout.pixels.assign(stride * static_cast<std::size_t>(height), 0);
  for (int y = 0; y < height; ++y) {
    std::uint8_t* row = layout.pixels.data() + stride * static_cast<std::size_t>(height - 1 - y);
    for (int x = 0; x < width; ++x) {
      const BmpColour c = pixel(x, y);
      row[x * 3] = c.b;
      row[x * 3 + 1] = c.g;
      row[x * 3 + 2] = c.r;
    }
  }
  return bmpBytes(layout);
}

}  // namespace tx::testing
