#pragma once
// Where a checked bitmap keeps what its pixels need: read by readBmp to
// validate a picture, and by readBmpRows to decode it.
#include <cstdint>

#include "picture/file_source.h"

namespace tx::picture {

enum BitmapCompression : std::uint32_t { kBitmapRgb = 0, kBitmapRle8 = 1, kBitmapRle4 = 2, kBitmapBitfields = 3 };

struct BitmapLayout {
  int width = 0;
  int height = 0;        // rows
  bool topDown = false;  // the first row in the file is the top one
  std::uint32_t bitCount = 0;
  std::uint32_t compression = kBitmapRgb;
  std::uint64_t colourCount = 0;      // entries in the colour table
  std::uint32_t colourEntrySize = 4;  // 3 in the old core format
  std::uint64_t colourTable = 0;      // file offset of the colour table
  std::uint64_t masks = 0;            // file offset of the three bit-field masks (with kBitmapBitfields)
  std::uint64_t pixels = 0;           // file offset of the pixel data
  std::uint32_t codedSize = 0;        // bytes of run-length data
};

// The layout of a bitmap whose colour table and pixel data lie inside the
// file; throws BadPicture otherwise.
BitmapLayout readBmpLayout(FileSource& file);

}  // namespace tx::picture
