#pragma once
// Small real pictures for tests that need a file that loads.
#include <cstdint>
#include <string>
#include <vector>

#include "support/bmp_writer.h"
#include "support/temp_dir.h"

namespace tx::testing {

// A 24-bit bottom-up BMP of the given size, grey.
inline void writeBmp(const std::string& path, int width, int height) {
  BmpLayout layout{.width = width, .height = height};
  layout.pixels.assign(bmpRowStride(width, 24) * static_cast<std::size_t>(height), 0x80);
  writeFile(path, bmpBytes(layout));
}

}  // namespace tx::testing
