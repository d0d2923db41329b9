#pragma once
// A checked bitmap, read by readBmp to validate a picture and by readBmpRows
// to decode it. The format itself, shared with the players, is in
// formats/bmp.h.
#include <cstdint>
#include <vector>

#include "formats/bmp.h"
#include "picture/file_source.h"

namespace tx::picture {

// The layout of a bitmap whose colour table and pixel data lie inside the
// file; throws BadPicture otherwise.
formats::BmpLayout readBmpLayout(FileSource& file);

// The coded bytes of a checked run-length bitmap.
std::vector<std::uint8_t> readBmpRunLength(FileSource& file, const formats::BmpLayout& layout);

// Throws BadPicture naming a refusal of formats/bmp.h.
[[noreturn]] void refuseBitmap(const char* why);

}  // namespace tx::picture
