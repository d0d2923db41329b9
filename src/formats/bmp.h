#pragma once
// Windows bitmaps, read one way by the maker (which checks a picture and
// makes its smaller copy) and by the players (which show it), so that a
// bitmap the maker takes is one every player shows with the same pixels.
//
//   file header   "BM", file size, 0, offset of the pixel data (14 bytes)
//   info header   12 bytes (the old core header, 16-bit sizes), or 40, 52,
//                 56, 108 or 124 (32-bit sizes; a negative height stores the
//                 rows top-down)
//   masks         red, green, blue (and alpha) of bit-field pixels: after a
//                 40-byte header, the first fields after it in the longer ones
//   colour table  4 bytes an entry (3 after a core header)
//   pixels        at the offset the file header names
//
//   bits   compression                  stored as                  colour
//   1-8    none                         palette indices, MSB first colour table (entries it lacks black)
//   4, 8   run-length (RLE4, RLE8)      runs, bottom row first     colour table; pixels no run reaches black
//   16     none                         5-5-5                      each channel scaled to 0..255
//   24     none                         blue, green, red
//   32     none                         blue, green, red, unused
//   16/32  bit fields, alpha bit fields three (or four) masks      each channel scaled to 0..255; alpha ignored
//
// A bitmap is accepted only when its colour table and all of its pixel data
// lie inside the file, and a run-length one only when its runs reach the
// last row or an end-of-picture mark before the coded bytes run out.
// Nothing is allocated from a header's numbers here but the colour table
// (at most 256 entries); the size limits of a puzzle picture are the
// caller's to check.
#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <optional>
#include <span>
#include <vector>

#include "formats/little_endian.h"

namespace tx::formats {

enum BmpCompression : std::uint32_t {
  kBmpRgb = 0,
  kBmpRle8 = 1,
  kBmpRle4 = 2,
  kBmpBitfields = 3,
  kBmpAlphaBitfields = 6,
};

inline constexpr std::size_t kBmpFileHeaderSize = 14;
inline constexpr std::uint32_t kBmpCoreHeaderSize = 12;
inline constexpr std::uint32_t kBmpInfoHeaderSize = 40;
inline constexpr std::size_t kBmpLargestInfoHeader = 124;
// The first bytes of a file that hold every header, mask and colour table
// entry a bitmap may have: what checkBmp reads.
inline constexpr std::size_t kBmpHeadBytes = kBmpFileHeaderSize + kBmpLargestInfoHeader + 256 * 4;

using BmpRgb = std::array<std::uint8_t, 3>;

// One channel of 16- and 32-bit pixels, named by a bit mask, scaled to 0..255.
class BmpChannel {
 public:
  constexpr BmpChannel() = default;
  explicit constexpr BmpChannel(std::uint32_t mask)
      : mask_(mask), shift_(mask ? std::countr_zero(mask) : 0), max_(mask >> shift_) {}
  std::uint8_t of(std::uint32_t value) const {
    // In 64 bits: a channel may be up to 32 bits wide.
    return max_ ? static_cast<std::uint8_t>(std::uint64_t{(value & mask_) >> shift_} * 255 / max_) : 0;
  }

 private:
  std::uint32_t mask_ = 0;
  int shift_ = 0;
  std::uint32_t max_ = 0;
};

// What a checked bitmap's pixels need.
struct BmpLayout {
  int width = 0;
  int height = 0;        // rows
  bool topDown = false;  // the first stored row is the top one
  std::uint32_t bitCount = 0;
  std::uint32_t compression = kBmpRgb;
  std::uint64_t pixels = 0;      // offset of the pixel data
  std::uint64_t pixelBytes = 0;  // uncompressed: stride x rows; run-length: the coded bytes
  std::uint64_t stride = 0;      // bytes of one stored row, uncompressed
  std::vector<BmpRgb> palette;   // 1 to 8 bits: an entry for every index
  std::array<BmpChannel, 3> channels{};  // 16 and 32 bits: red, green, blue

  bool runLength() const { return compression == kBmpRle8 || compression == kBmpRle4; }
  // Where the stored row shown `y` rows from the top starts, from `pixels`.
  std::uint64_t rowOffset(int y) const {
    return static_cast<std::uint64_t>(topDown ? y : height - 1 - y) * stride;
  }
};

// A checked layout, or why the bitmap is refused.
struct BmpCheck {
  BmpLayout layout;
  const char* refusal = nullptr;  // a fixed text; nullptr when accepted
};

namespace bmp_detail {

// The fields of either info header that the checks need.
struct InfoHeader {
  std::uint32_t size = 0;
  std::int64_t width = 0;
  std::int64_t height = 0;  // negative for top-down rows
  std::uint32_t planes = 0;
  std::uint32_t bitCount = 0;
  std::uint32_t compression = kBmpRgb;
  std::uint32_t imageSize = 0;    // bytes of pixel data; required for run-length
  std::uint64_t colourCount = 0;  // entries in the colour table
  std::uint32_t colourEntrySize = 4;
};

inline bool oneOf(std::uint32_t value, std::initializer_list<std::uint32_t> allowed) {
  return std::find(allowed.begin(), allowed.end(), value) != allowed.end();
}

// `info` holds the whole info header, of a known size. Returns a refusal or nullptr.
inline const char* readInfoHeader(std::span<const std::uint8_t> info, InfoHeader& h) {
  h.size = static_cast<std::uint32_t>(info.size());
  if (h.size == kBmpCoreHeaderSize) {
    h.width = readLE16(info, 4);
    h.height = readLE16(info, 6);
    h.planes = readLE16(info, 8);
    h.bitCount = readLE16(info, 10);
    h.colourEntrySize = 3;
    if (!oneOf(h.bitCount, {1, 4, 8, 24})) return "unsupported bit depth in the core header";
    if (h.bitCount <= 8) h.colourCount = std::uint64_t{1} << h.bitCount;
  } else {
    h.width = static_cast<std::int32_t>(readLE32(info, 4));
    h.height = static_cast<std::int32_t>(readLE32(info, 8));
    h.planes = readLE16(info, 12);
    h.bitCount = readLE16(info, 14);
    h.compression = readLE32(info, 16);
    h.imageSize = readLE32(info, 20);
    const std::uint32_t coloursUsed = readLE32(info, 32);
    if (!oneOf(h.bitCount, {1, 4, 8, 16, 24, 32})) return "unsupported bit depth";
    if (h.bitCount <= 8) {
      const std::uint64_t full = std::uint64_t{1} << h.bitCount;
      if (coloursUsed > full) return "more colours than the bit depth allows";
      h.colourCount = coloursUsed == 0 ? full : coloursUsed;
    } else {
      h.colourCount = coloursUsed;  // an optional table for the display
    }
  }
  if (h.width <= 0 || h.height == 0) return "empty or negative size";
  if (h.planes != 1) return "plane count is not 1";
  if (h.height < -std::int64_t{std::numeric_limits<std::int32_t>::max()}) return "height out of range";
  switch (h.compression) {
    case kBmpRgb: return nullptr;
    case kBmpRle8:
      if (h.bitCount != 8) return "RLE8 needs 8 bits per pixel";
      break;
    case kBmpRle4:
      if (h.bitCount != 4) return "RLE4 needs 4 bits per pixel";
      break;
    case kBmpBitfields:
    case kBmpAlphaBitfields:
      if (h.bitCount != 16 && h.bitCount != 32) return "bit fields need 16 or 32 bits per pixel";
      return nullptr;
    default: return "unsupported compression";
  }
  if (h.height < 0) return "run-length rows must be stored bottom-up";
  return nullptr;
}

// Bytes between the info header and the colour table: the colour masks
// that follow a 40-byte header when the pixels use bit fields.
inline std::uint64_t masksAfterHeader(const InfoHeader& h) {
  if (h.size != kBmpInfoHeaderSize) return 0;
  return h.compression == kBmpBitfields ? 12 : h.compression == kBmpAlphaBitfields ? 16 : 0;
}

inline BmpCheck refused(const char* why) {
  BmpCheck check;
  check.refusal = why;
  return check;
}

// The layout of a bitmap whose info header starts at `infoAt` of `head`
// (the first bytes of the `size` bytes the bitmap lies in), its pixels at
// `pixelOffset`, or right after the colour table without one.
// `halfHeight`: the stored height counts mask rows as well (icons).
inline BmpCheck layoutAt(std::span<const std::uint8_t> head, std::uint64_t size, std::uint64_t infoAt,
                         std::optional<std::uint64_t> pixelOffset, bool halfHeight) {
  if (head.size() < infoAt + 4) return refused("file shorter than its headers");
  const std::uint32_t headerSize = readLE32(head, infoAt);
  if (!oneOf(headerSize, {12, 40, 52, 56, 108, 124})) return refused("unknown info header size");
  if (head.size() < infoAt + headerSize) return refused("file shorter than its info header");
  InfoHeader h;
  if (const char* why = readInfoHeader(head.subspan(infoAt, headerSize), h)) return refused(why);
  if (halfHeight) h.height = h.height / 2 ? h.height / 2 : 1;

  const std::uint64_t tableStart = infoAt + headerSize + masksAfterHeader(h);
  const std::uint64_t tableEnd = tableStart + h.colourCount * h.colourEntrySize;
  if (tableEnd > size) return refused("colour table runs past the end of the file");
  const std::uint64_t pixels = pixelOffset.value_or(tableEnd);
  if (pixels < infoAt + headerSize || pixels > size) return refused("pixel data offset outside the file");

  BmpCheck check;
  BmpLayout& l = check.layout;
  l.width = static_cast<int>(h.width);
  l.height = static_cast<int>(h.height < 0 ? -h.height : h.height);
  l.topDown = h.height < 0;
  l.bitCount = h.bitCount;
  l.compression = h.compression;
  l.pixels = pixels;
  const std::uint64_t available = size - pixels;
  if (l.runLength()) {
    if (h.imageSize == 0 || h.imageSize > available) return refused("run-length data missing or cut short");
    l.pixelBytes = h.imageSize;
  } else {
    l.stride = (static_cast<std::uint64_t>(l.width) * l.bitCount + 31) / 32 * 4;
    if (l.stride > available / static_cast<std::uint64_t>(l.height)) return refused("pixel data cut short");
    l.pixelBytes = l.stride * static_cast<std::uint64_t>(l.height);
  }

  if (l.bitCount <= 8) {
    l.palette.assign(std::size_t{1} << l.bitCount, BmpRgb{0, 0, 0});
    const std::uint64_t count = std::min<std::uint64_t>(h.colourCount, l.palette.size());
    if (head.size() < tableStart + count * h.colourEntrySize) return refused("colour table cut short");
    for (std::size_t i = 0; i < count; ++i) {
      const std::uint8_t* entry = head.data() + tableStart + i * h.colourEntrySize;
      l.palette[i] = {entry[2], entry[1], entry[0]};
    }
  } else if (h.compression == kBmpBitfields || h.compression == kBmpAlphaBitfields) {
    const std::uint64_t masksAt = infoAt + kBmpInfoHeaderSize;
    if (head.size() < masksAt + 12) return refused("bit-field masks cut short");
    l.channels = {BmpChannel(readLE32(head, masksAt)), BmpChannel(readLE32(head, masksAt + 4)),
                  BmpChannel(readLE32(head, masksAt + 8))};
  } else if (l.bitCount == 16) {
    l.channels = {BmpChannel(0x7C00), BmpChannel(0x03E0), BmpChannel(0x001F)};
  } else {
    l.channels = {BmpChannel(0xFF0000), BmpChannel(0x00FF00), BmpChannel(0x0000FF)};
  }
  return check;
}

inline void put(std::uint8_t* rgb, const BmpRgb& colour) {
  rgb[0] = colour[0];
  rgb[1] = colour[1];
  rgb[2] = colour[2];
}

}  // namespace bmp_detail

// A bitmap file of `fileSize` bytes, from its first bytes: `head` holds at
// least the first kBmpHeadBytes of them (or all, in a shorter file).
inline BmpCheck checkBmp(std::span<const std::uint8_t> head, std::uint64_t fileSize) {
  if (head.size() < kBmpFileHeaderSize + 4) return bmp_detail::refused("file shorter than its headers");
  if (head[0] != 'B' || head[1] != 'M') return bmp_detail::refused("no \"BM\" signature");
  return bmp_detail::layoutAt(head, fileSize, kBmpFileHeaderSize, readLE32(head, 10), false);
}

// A bitmap without its file header, as an icon holds its images: its colour
// table follows the info header and its pixels follow the table. Its stored
// height counts the rows of the mask that follows the pixels as well.
inline BmpCheck checkIconBitmap(std::span<const std::uint8_t> dib) {
  return bmp_detail::layoutAt(dib, dib.size(), 0, std::nullopt, true);
}

// One stored row of an uncompressed bitmap (`stride` bytes) as `width`
// pixels of red, green, blue.
inline void bmpRowToRgb(const BmpLayout& l, const std::uint8_t* stored, std::uint8_t* rgb) {
  using bmp_detail::put;
  const std::size_t width = static_cast<std::size_t>(l.width);
  switch (l.bitCount) {
    case 1:
      for (std::size_t x = 0; x < width; ++x) put(rgb + x * 3, l.palette[(stored[x / 8] >> (7 - x % 8)) & 1]);
      return;
    case 4:
      for (std::size_t x = 0; x < width; ++x) put(rgb + x * 3, l.palette[(stored[x / 2] >> (x % 2 ? 0 : 4)) & 0xF]);
      return;
    case 8:
      for (std::size_t x = 0; x < width; ++x) put(rgb + x * 3, l.palette[stored[x]]);
      return;
    case 24:
      for (std::size_t x = 0; x < width; ++x, stored += 3) put(rgb + x * 3, {stored[2], stored[1], stored[0]});
      return;
    case 16:
    case 32: {
      const auto& [red, green, blue] = l.channels;
      const std::size_t bytes = l.bitCount / 8;
      for (std::size_t x = 0; x < width; ++x, stored += bytes) {
        std::uint32_t value = 0;
        for (std::size_t byte = 0; byte < bytes; ++byte) value |= static_cast<std::uint32_t>(stored[byte]) << (8 * byte);
        put(rgb + x * 3, {red.of(value), green.of(value), blue.of(value)});
      }
      return;
    }
  }
}

// Walks run-length pixels, bottom row first: (count, index) runs, or an
// escape 0 then 0 (end of row), 1 (end of picture), 2 dx dy (move right and
// up) or n (n indices, padded to an even number of bytes). `put(x, row,
// index)` gets every pixel inside the picture, `row` counted from the
// bottom; those past the right edge are dropped. Returns a refusal when the
// coded bytes end before the last row or an end-of-picture mark.
template <typename Put>
const char* walkBmpRunLength(std::span<const std::uint8_t> coded, const BmpLayout& l, Put&& put) {
  constexpr const char* kCutShort = "run-length data ends before the picture";
  const bool four = l.compression == kBmpRle4;
  const std::int64_t width = l.width, height = l.height;
  std::int64_t x = 0, row = 0;
  std::size_t at = 0;
  const auto index = [four](std::span<const std::uint8_t> from, int i) -> std::uint8_t {
    return four ? static_cast<std::uint8_t>(i % 2 ? from[i / 2] & 0xF : from[i / 2] >> 4) : from[i];
  };
  while (row < height) {
    if (coded.size() - at < 2) return kCutShort;
    const std::uint8_t count = coded[at], value = coded[at + 1];
    at += 2;
    if (count > 0) {
      // RLE4 runs alternate the two indices of their byte.
      for (int i = 0; i < count && x + i < width; ++i)
        put(x + i, row, four ? static_cast<std::uint8_t>(i % 2 ? value & 0xF : value >> 4) : value);
      x += count;
    } else if (value == 0) {
      x = 0;
      ++row;
    } else if (value == 1) {
      return nullptr;
    } else if (value == 2) {
      if (coded.size() - at < 2) return kCutShort;
      x += coded[at];
      row += coded[at + 1];
      at += 2;
    } else {
      const std::size_t bytes = four ? (value + 1u) / 2 : value;
      if (coded.size() - at < bytes) return kCutShort;
      const auto literal = coded.subspan(at, bytes);
      for (int i = 0; i < value && x + i < width; ++i) put(x + i, row, index(literal, i));
      x += value;
      at = std::min(coded.size(), at + bytes + bytes % 2);
    }
  }
  return nullptr;
}

// Run-length pixels laid out, top row first: each pixel's palette index,
// and whether any run reached it (those no run reaches are black).
struct BmpRunLengthPixels {
  std::vector<std::uint8_t> indices;
  std::vector<bool> reached;
};

// Returns a refusal, as walkBmpRunLength does; the picture's width x height
// must be within what the caller accepts to hold.
inline const char* expandBmpRunLength(std::span<const std::uint8_t> coded, const BmpLayout& l,
                                      BmpRunLengthPixels& out) {
  const std::size_t width = static_cast<std::size_t>(l.width), height = static_cast<std::size_t>(l.height);
  out.indices.assign(width * height, 0);
  out.reached.assign(width * height, false);
  return walkBmpRunLength(coded, l, [&](std::int64_t x, std::int64_t row, std::uint8_t index) {
    const std::size_t at = (height - 1 - static_cast<std::size_t>(row)) * width + static_cast<std::size_t>(x);
    out.indices[at] = index;
    out.reached[at] = true;
  });
}

// Row `y` (from the top) of expanded run-length pixels as red, green, blue.
inline void bmpRunLengthRowToRgb(const BmpLayout& l, const BmpRunLengthPixels& pixels, int y, std::uint8_t* rgb) {
  constexpr BmpRgb kBlack{0, 0, 0};
  const std::size_t width = static_cast<std::size_t>(l.width);
  for (std::size_t x = 0, at = static_cast<std::size_t>(y) * width; x < width; ++x, ++at)
    bmp_detail::put(rgb + x * 3, pixels.reached[at] ? l.palette[pixels.indices[at]] : kBlack);
}

}  // namespace tx::formats
