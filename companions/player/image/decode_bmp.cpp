// Windows bitmaps: the file header, then an info header of 12 (OS/2 core)
// or 40 and more bytes, the colour table and the rows, bottom row first
// unless the height is negative. Handles 1, 4, 8, 16, 24 and 32 bits per
// pixel, uncompressed, with bit-field masks, or run-length coded (RLE8, RLE4).
// Icons hold the same bitmaps without the file header, at twice the height.
#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>

#include "image.h"
#include "reduce.h"

namespace tx::player {

namespace {

enum Compression : std::uint32_t { kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3, kAlphaBitFields = 6 };

struct Reader {
  std::span<const std::uint8_t> bytes;
  std::uint32_t u8(size_t at) const { return at < bytes.size() ? bytes[at] : throw DecodeError("the bitmap is cut short"); }
  std::uint32_t u16(size_t at) const { return u8(at) | u8(at + 1) << 8; }
  std::uint32_t u32(size_t at) const { return u16(at) | u16(at + 2) << 16; }
};

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
};

// One channel described by a bit mask, scaled to 0..255.
struct Channel {
  std::uint32_t mask = 0;
  int shift = 0;
  std::uint32_t max = 0;
  explicit Channel(std::uint32_t m = 0) : mask(m) {
    if (!m) return;
    shift = std::countr_zero(m);
    max = m >> shift;
  }
  std::uint8_t of(std::uint32_t value) const {
    if (!mask) return 0;
    return static_cast<std::uint8_t>(((value & mask) >> shift) * 255u / max);
  }
};

struct Layout {
  std::int64_t width = 0, height = 0;
  bool topDown = false;
  int bits = 0;
  std::uint32_t compression = kRgb;
  std::vector<Rgb> palette;
  Channel red, green, blue;
  size_t pixelsAt = 0;  // in the span holding the pixel data
};

Layout readLayout(const Reader& dib, int heightOverride) {
  Layout l;
  std::uint32_t headerSize = dib.u32(0);
  size_t paletteAt = 0, entrySize = 4;
  std::uint32_t colorsUsed = 0;
  if (headerSize == 12) {
    l.width = dib.u16(4);
    l.height = static_cast<std::int16_t>(dib.u16(6));
    l.bits = static_cast<int>(dib.u16(10));
    paletteAt = 12;
    entrySize = 3;
  } else if (headerSize >= 40 && headerSize <= 256) {
    l.width = static_cast<std::int32_t>(dib.u32(4));
    l.height = static_cast<std::int32_t>(dib.u32(8));
    l.bits = static_cast<int>(dib.u16(14));
    l.compression = dib.u32(16);
    colorsUsed = dib.u32(32);
    paletteAt = headerSize;
    if (l.compression == kBitFields || l.compression == kAlphaBitFields) {
      // A 40-byte header is followed by the masks; longer ones hold them.
      size_t masksAt = 40;
      l.red = Channel(dib.u32(masksAt));
      l.green = Channel(dib.u32(masksAt + 4));
      l.blue = Channel(dib.u32(masksAt + 8));
      if (headerSize == 40) paletteAt += l.compression == kAlphaBitFields ? 16 : 12;
    }
  } else {
    throw DecodeError("the bitmap has an unknown header of " + std::to_string(headerSize) + " bytes");
  }
  if (heightOverride) l.height = heightOverride;
  l.topDown = l.height < 0;
  l.height = l.height < 0 ? -l.height : l.height;
  checkPictureSize(l.width, l.height);

  const bool supported =
      (l.compression == kRgb && (l.bits == 1 || l.bits == 4 || l.bits == 8 || l.bits == 16 || l.bits == 24 ||
                                 l.bits == 32)) ||
      ((l.compression == kBitFields || l.compression == kAlphaBitFields) && (l.bits == 16 || l.bits == 32)) ||
      (l.compression == kRle8 && l.bits == 8) || (l.compression == kRle4 && l.bits == 4);
  if (!supported)
    throw DecodeError("the bitmap's kind (" + std::to_string(l.bits) + " bits, compression " +
                      std::to_string(l.compression) + ") is not supported");
  if (l.compression == kRgb && l.bits == 16) {
    l.red = Channel(0x7C00);
    l.green = Channel(0x03E0);
    l.blue = Channel(0x001F);
  }
  if (l.compression == kRgb && l.bits == 32) {
    l.red = Channel(0xFF0000);
    l.green = Channel(0x00FF00);
    l.blue = Channel(0x0000FF);
  }
  if (l.bits <= 8) {
    size_t count = colorsUsed ? colorsUsed : size_t{1} << l.bits;
    count = std::min<size_t>(count, 256);
    for (size_t i = 0; i < count; ++i) {
      size_t at = paletteAt + i * entrySize;
      if (at + 3 > dib.bytes.size()) break;  // a short table: the rest stays black
      l.palette.push_back({static_cast<std::uint8_t>(dib.u8(at + 2)), static_cast<std::uint8_t>(dib.u8(at + 1)),
                           static_cast<std::uint8_t>(dib.u8(at))});
    }
    l.palette.resize(size_t{1} << l.bits);
    paletteAt += count * entrySize;
  }
  l.pixelsAt = paletteAt;
  return l;
}

void put(ReducedCanvas& img, const Layout& l, std::int64_t x, std::int64_t row, Rgb c) {
  if (row < 0 || row >= l.height) return;
  img.add(x, l.topDown ? row : l.height - 1 - row, c.r, c.g, c.b);
}

void decodeRows(ReducedCanvas& img, const Layout& l, std::span<const std::uint8_t> data) {
  const size_t stride = static_cast<size_t>((l.width * l.bits + 31) / 32) * 4;
  if (data.size() / stride < static_cast<size_t>(l.height)) throw DecodeError("the bitmap's pixels are cut short");
  for (std::int64_t row = 0; row < l.height; ++row) {
    const std::uint8_t* src = data.data() + row * stride;
    for (std::int64_t x = 0; x < l.width; ++x) {
      Rgb c;
      switch (l.bits) {
        case 1: c = l.palette[(src[x / 8] >> (7 - x % 8)) & 1]; break;
        case 4: c = l.palette[(src[x / 2] >> (x % 2 ? 0 : 4)) & 0xF]; break;
        case 8: c = l.palette[src[x]]; break;
        case 24: c = {src[x * 3 + 2], src[x * 3 + 1], src[x * 3]}; break;
        case 16: {
          std::uint32_t v = src[x * 2] | src[x * 2 + 1] << 8;
          c = {l.red.of(v), l.green.of(v), l.blue.of(v)};
          break;
        }
        case 32: {
          const std::uint8_t* p = src + x * 4;
          std::uint32_t v = p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
          c = {l.red.of(v), l.green.of(v), l.blue.of(v)};
          break;
        }
      }
      put(img, l, x, row, c);
    }
  }
}

// Run-length coded rows: (count, value) runs, or an escape 0 followed by
// 0 (end of row), 1 (end of picture), 2 dx dy (skip) or n (n literal values).
void decodeRunLength(ReducedCanvas& img, const Layout& l, std::span<const std::uint8_t> data) {
  const bool four = l.bits == 4;
  std::int64_t x = 0, row = 0;
  size_t at = 0;
  auto need = [&](size_t n) {
    if (data.size() - at < n) throw DecodeError("the bitmap's coded pixels are cut short");
  };
  while (row < l.height) {
    need(2);
    std::uint8_t count = data[at], value = data[at + 1];
    at += 2;
    if (count > 0) {
      for (int i = 0; i < count; ++i) {
        std::uint8_t index = four ? (i % 2 ? value & 0xF : value >> 4) : value;
        put(img, l, x++, row, l.palette[index]);
      }
    } else if (value == 0) {
      x = 0;
      ++row;
    } else if (value == 1) {
      return;
    } else if (value == 2) {
      need(2);
      x += data[at];
      row += data[at + 1];
      at += 2;
    } else {
      size_t bytes = four ? (value + 1) / 2 : value;
      need(bytes);
      for (int i = 0; i < value; ++i) {
        std::uint8_t index = four ? (i % 2 ? data[at + i / 2] & 0xF : data[at + i / 2] >> 4) : data[at + i];
        put(img, l, x++, row, l.palette[index]);
      }
      at += bytes + (bytes % 2);  // literal runs are padded to a 16-bit boundary
      at = std::min(at, data.size());
    }
  }
}

}  // namespace

Image decodeDib(std::span<const std::uint8_t> dib, std::span<const std::uint8_t> file, int heightOverride,
                Size box) {
  Layout l = readLayout(Reader{dib}, heightOverride);
  // In a bitmap file the pixels lie where the file header says; in an icon
  // they follow the colour table directly.
  std::span<const std::uint8_t> pixels;
  if (!file.empty()) {
    std::uint32_t offset = Reader{file}.u32(10);
    if (offset > file.size()) throw DecodeError("the bitmap's pixels lie past its end");
    pixels = file.subspan(offset);
  } else {
    if (l.pixelsAt > dib.size()) throw DecodeError("the bitmap's pixels lie past its end");
    pixels = dib.subspan(l.pixelsAt);
  }
  // Pixels that run-length coding skips stay black.
  ReducedCanvas img(static_cast<int>(l.width), static_cast<int>(l.height), reductionFactor(l.width, l.height, box), 0);
  if (l.compression == kRle8 || l.compression == kRle4)
    decodeRunLength(img, l, pixels);
  else
    decodeRows(img, l, pixels);
  return img.finish();
}

Image decodeBmp(std::span<const std::uint8_t> bytes, Size box) {
  if (bytes.size() < 14 + 12) throw DecodeError("the bitmap is cut short");
  return decodeDib(bytes.subspan(14), bytes, 0, box);
}

// An icon file: a directory of images; the largest one made of a bitmap is
// decoded (its mask is ignored: transparent parts keep their colour).
Image decodeIcon(std::span<const std::uint8_t> bytes) {
  Reader r{bytes};
  size_t count = r.u16(4);
  const std::uint8_t* best = nullptr;
  size_t bestSize = 0;
  std::int64_t bestArea = -1;
  for (size_t i = 0; i < count; ++i) {
    size_t entry = 6 + i * 16;
    std::int64_t w = r.u8(entry) ? r.u8(entry) : 256, h = r.u8(entry + 1) ? r.u8(entry + 1) : 256;
    std::uint32_t size = r.u32(entry + 8), offset = r.u32(entry + 12);
    if (offset >= bytes.size() || size > bytes.size() - offset || size < 40) continue;
    if (r.u32(offset) != 40) continue;  // not a bitmap (for instance a PNG image)
    if (w * h > bestArea) {
      bestArea = w * h;
      best = bytes.data() + offset;
      bestSize = size;
    }
  }
  if (!best) throw DecodeError("the icon holds no bitmap image");
  std::span<const std::uint8_t> dib(best, bestSize);
  std::int32_t doubled = static_cast<std::int32_t>(Reader{dib}.u32(8));
  return decodeDib(dib, {}, doubled / 2 ? doubled / 2 : 1);
}

}  // namespace tx::player
