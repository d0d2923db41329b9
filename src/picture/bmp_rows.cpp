// Bitmap pixels, row by row, for the scaled copy, decoded as formats/bmp.h
// decodes them for the players. Uncompressed rows are read one at a time
// from where they lie in the file (bottom-up files from their last row
// back), so the picture is never held whole. Run-length rows may skip about
// the picture, so they are expanded into one byte (and one bit) a pixel
// first: within the maker's pixel limit, which RowReducer::begin holds.
#include <vector>

#include "picture/bmp_layout.h"
#include "picture/decoders.h"
#include "picture/pixel_rows.h"

namespace tx::picture {

void readBmpRows(FileSource& file, RgbRows& target) {
  const formats::BmpLayout layout = readBmpLayout(file);
  target.begin(layout.width, layout.height);
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(layout.width) * 3);
  if (layout.runLength()) {
    formats::BmpRunLengthPixels pixels;
    if (const char* why = formats::expandBmpRunLength(readBmpRunLength(file, layout), layout, pixels))
      refuseBitmap(why);
    for (int y = 0; y < layout.height; ++y) {
      formats::bmpRunLengthRowToRgb(layout, pixels, y, rgb.data());
      target.row(rgb);
    }
    return;
  }
  std::vector<std::uint8_t> stored(static_cast<std::size_t>(layout.stride));
  for (int y = 0; y < layout.height; ++y) {
    require(file.readAt(layout.pixels + layout.rowOffset(y), stored), "bitmap: pixel data cut short");
    formats::bmpRowToRgb(layout, stored.data(), rgb.data());
    target.row(rgb);
  }
}

}  // namespace tx::picture
