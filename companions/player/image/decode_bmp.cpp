// Windows bitmaps, and the bitmaps inside icons, read as formats/bmp.h reads
// them for the maker too, so that the player shows every bitmap the maker
// takes with the same pixels. Rows are shrunk as they are read (reduce.h).
#include <cstdint>
#include <string>
#include <vector>

#include "formats/bmp.h"
#include "image/image.h"
#include "image/reduce.h"

namespace tx::player {

namespace {

[[noreturn]] void refuse(const char* why) { throw DecodeError(std::string("bitmap: ") + why); }

// The picture of a checked bitmap lying in `bytes`.
Image decodeChecked(std::span<const std::uint8_t> bytes, const formats::BmpCheck& check, Size box) {
  if (check.refusal) refuse(check.refusal);
  const formats::BmpLayout& l = check.layout;
  checkPictureSize(l.width, l.height);
  const std::span<const std::uint8_t> pixels = bytes.subspan(l.pixels, l.pixelBytes);
  RowReducer picture(l.width, l.height, reductionFactor(l.width, l.height, box), 0);
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(l.width) * 3);
  if (l.runLength()) {
    formats::BmpRunLengthPixels expanded;
    if (const char* why = formats::expandBmpRunLength(pixels, l, expanded)) refuse(why);
    for (int y = 0; y < l.height; ++y) {
      formats::bmpRunLengthRowToRgb(l, expanded, y, rgb.data());
      picture.addRow(rgb.data());
    }
  } else {
    for (int y = 0; y < l.height; ++y) {
      formats::bmpRowToRgb(l, pixels.data() + l.rowOffset(y), rgb.data());
      picture.addRow(rgb.data());
    }
  }
  return picture.finish();
}

struct Reader {
  std::span<const std::uint8_t> bytes;
  std::uint32_t u8(size_t at) const { return at < bytes.size() ? bytes[at] : throw DecodeError("the icon is cut short"); }
  std::uint32_t u16(size_t at) const { return u8(at) | u8(at + 1) << 8; }
  std::uint32_t u32(size_t at) const { return u16(at) | u16(at + 2) << 16; }
};

}  // namespace

Image decodeBmp(std::span<const std::uint8_t> bytes, Size box) {
  return decodeChecked(bytes, formats::checkBmp(bytes, bytes.size()), box);
}

// An icon file: a directory of images; the largest one made of a bitmap is
// decoded (its mask is ignored: transparent parts keep their colour).
Image decodeIcon(std::span<const std::uint8_t> bytes) {
  Reader r{bytes};
  size_t count = r.u16(4);
  std::span<const std::uint8_t> best;
  std::int64_t bestArea = -1;
  for (size_t i = 0; i < count; ++i) {
    size_t entry = 6 + i * 16;
    std::int64_t w = r.u8(entry) ? r.u8(entry) : 256, h = r.u8(entry + 1) ? r.u8(entry + 1) : 256;
    std::uint32_t size = r.u32(entry + 8), offset = r.u32(entry + 12);
    if (offset >= bytes.size() || size > bytes.size() - offset || size < 40) continue;
    if (r.u32(offset) != 40) continue;  // not a bitmap (for instance a PNG image)
    if (w * h > bestArea) {
      bestArea = w * h;
      best = bytes.subspan(offset, size);
    }
  }
  if (best.empty()) throw DecodeError("the icon holds no bitmap image");
  return decodeChecked(best, formats::checkIconBitmap(best), {});
}

}  // namespace tx::player
