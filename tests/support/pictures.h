#pragma once
// Small real pictures for tests that need a file that loads.
#include <cstdint>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace tx::testing {

// A 24-bit bottom-up BMP of the given size, grey.
inline void writeBmp(const std::string& path, int width, int height) {
  const int stride = (width * 3 + 3) / 4 * 4;
  const std::uint32_t pixelBytes = static_cast<std::uint32_t>(stride * height);
  std::vector<std::uint8_t> b;
  const auto u16 = [&b](unsigned v) { b.push_back(v & 0xFF); b.push_back((v >> 8) & 0xFF); };
  const auto u32 = [&b](std::uint32_t v) { for (int i = 0; i < 4; ++i) b.push_back((v >> (8 * i)) & 0xFF); };
  b.push_back('B');
  b.push_back('M');
  u32(54 + pixelBytes);
  u32(0);
  u32(54);
  u32(40);
  u32(static_cast<std::uint32_t>(width));
  u32(static_cast<std::uint32_t>(height));
  u16(1);
  u16(24);
  u32(0);
  u32(pixelBytes);
  u32(2835);
  u32(2835);
  u32(0);
  u32(0);
  b.resize(b.size() + pixelBytes, 0x80);
  writeFile(path, b);
}

}  // namespace tx::testing
