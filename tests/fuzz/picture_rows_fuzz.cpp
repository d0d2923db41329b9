// The maker's row readers (bitmap, PNG, GIF, JPEG at full scale), which
// make the one-file page's smaller copy, on arbitrary bytes, with the player's decoders as the
// oracle: whenever both decode a file, they must make the same pixels. A
// reader may refuse what the player takes or the other way round (each
// checks its own way), but never crash, read past the data or size a buffer
// from a header beyond the maker's pixel limit. Bitmaps are read by both
// through formats/bmp.h, so there they must also take and refuse the same
// files. Pictures of more than four million pixels are refused before their
// rows, so that a run stays fast.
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

// The reducer, refusing pictures of more than four million pixels before
// any row is read: larger ones only cost time here.
class Bounded final : public tx::picture::RgbRows {
 public:
  void begin(int width, int height) override {
    tooLarge = std::int64_t{width} * height > (std::int64_t{4} << 20);
    if (tooLarge) throw tx::picture::BadPicture("large");
    rows.begin(width, height);
  }
  void row(std::span<const std::uint8_t> rgb) override { rows.row(rgb); }
  // At most 65535 a side: every pixel is kept.
  tx::picture::RowReducer rows{65535};
  bool tooLarge = false;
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
  if (decoded) {
    tx::fuzz::check(rows.complete(), "a reader ended before the last row");
    tx::fuzz::check(rows.pixels().size() == static_cast<std::size_t>(rows.width()) * rows.height() * 3,
                    "the pixels do not fill the picture");
  }

  const bool bitmap = read == tx::picture::readBmpRows;
  if (!decoded && !(bitmap && !bounded.tooLarge)) return 0;
  try {
    const tx::player::Image image = tx::player::decodePicture(bytes);
    tx::fuzz::check(decoded, "the player shows a bitmap that the maker refuses");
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
    tx::fuzz::check(!(bitmap && decoded), "the player refuses a bitmap that the maker takes");
  }
  return 0;
}
