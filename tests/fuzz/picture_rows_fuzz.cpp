// The maker's row readers (bitmap, PNG, GIF, JPEG at full scale), which
// make the one-file page's smaller copy, on arbitrary bytes, with the player's decoders as the
// oracle: whenever both decode a file, they must make the same pixels. A
// reader may refuse what the player takes or the other way round (each
// checks its own way), but never crash, read past the data or size a buffer
// from a header beyond the maker's pixel limit. (Run-length bitmaps are
// compared where both read the same coded bytes.) Pictures of more than four
// million pixels are refused before their rows, so that a run stays fast.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "fuzz_support.h"
#include "image/image.h"
#include "picture/decoders.h"
#include "picture/pixel_rows.h"

namespace {

using Reader = void (*)(tx::picture::FileSource&, tx::picture::RgbRows&);

// The reader a file's first bytes call for.
Reader readerFor(std::span<const std::uint8_t> bytes) {
  const auto startsWith = [&](const char* magic) {
    const std::size_t n = std::strlen(magic);
    return bytes.size() >= n && std::memcmp(bytes.data(), magic, n) == 0;
  };
  if (startsWith("BM")) return tx::picture::readBmpRows;
  if (startsWith("\x89PNG")) return tx::picture::readPngRows;
  if (startsWith("GIF")) return tx::picture::readGifRows;
  if (startsWith("\xFF\xD8"))
    return [](tx::picture::FileSource& source, tx::picture::RgbRows& target) {
      tx::picture::readJpegRows(source, 65535, target);  // no DCT scaling below this
    };
  return nullptr;
}

// The player reads run-length pixels to the end of the file, the maker's
// reader only the coded size the header gives: they see the same pixels
// when that size reaches the end.
bool sameRunLengthData(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < 38 || bytes[0] != 'B') return true;
  const auto le32 = [&](std::size_t at) {
    return static_cast<std::uint64_t>(bytes[at]) | bytes[at + 1] << 8 | bytes[at + 2] << 16 |
           static_cast<std::uint64_t>(bytes[at + 3]) << 24;
  };
  const std::uint64_t compression = le32(30);
  if (compression != 1 && compression != 2) return true;
  return le32(10) + le32(34) == bytes.size();
}

// The reducer, refusing pictures of more than four million pixels before
// any row is read: larger ones only cost time here.
class Bounded final : public tx::picture::RgbRows {
 public:
  void begin(int width, int height) override {
    if (std::int64_t{width} * height > (std::int64_t{4} << 20)) throw tx::picture::BadPicture("large");
    rows.begin(width, height);
  }
  void row(std::span<const std::uint8_t> rgb) override { rows.row(rgb); }
  // At most 65535 a side: every pixel is kept.
  tx::picture::RowReducer rows{65535};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  const Reader read = readerFor(bytes);
  if (!read) return 0;
  tx::fuzz::InputHandle handle(bytes);
  tx::picture::FileSource source(handle);
  Bounded bounded;
  const tx::picture::RowReducer& rows = bounded.rows;
  bool decoded = false;
  try {
    read(source, bounded);
    decoded = true;
  } catch (const tx::picture::BadPicture&) {
  }
  if (!decoded) return 0;
  tx::fuzz::check(rows.complete(), "a reader ended before the last row");
  tx::fuzz::check(rows.pixels().size() == static_cast<std::size_t>(rows.width()) * rows.height() * 3,
                  "the pixels do not fill the picture");

  if (!sameRunLengthData(bytes)) return 0;
  try {
    const tx::player::Image image = tx::player::decodePicture(bytes);
    tx::fuzz::check(image.width == rows.width() && image.height == rows.height(),
                    "the player decodes another size");
    const auto [theirs, ours] = std::mismatch(image.rgb.begin(), image.rgb.end(), rows.pixels().begin());
    if (theirs != image.rgb.end()) {
      const auto at = static_cast<std::size_t>(theirs - image.rgb.begin()) / 3;
      std::fprintf(stderr, "pixel %zu of %d x %d: the player %d, the maker %d\n", at, image.width, image.height,
                   *theirs, *ours);
      tx::fuzz::fail("the player decodes other pixels");
    }
  } catch (const tx::player::DecodeError&) {
  }
  return 0;
}
