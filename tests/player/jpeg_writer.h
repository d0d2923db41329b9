/*
 * Encodes a test picture as JPEG bytes in memory with libjpeg. jpegOf sets up a compressor that
 * writes into a buffer libjpeg allocates, asks the caller's PixelFunction for every pixel one row
 * at a time from the top, and returns the bytes as a string after freeing that buffer. Gray output
 * keeps only each colour's red value. Quality and progressive scanning are handed straight to
 * libjpeg.
 */
#pragma once
// Writes JPEG files through libjpeg, for tests that need real photographs' format.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "puzzle_files.h"

namespace tx::player::testing {

inline std::string jpegOf(int width, int height, bool gray, const PixelFunction& pixel, int quality = 90,
                          bool progressive = false) {
  jpeg_compress_struct info;
  jpeg_error_mgr errors;
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = width;
  info.image_height = height;
  info.input_components = gray ? 1 : 3;
  info.in_color_space = gray ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  if (progressive) jpeg_simple_progression(&info);
  jpeg_start_compress(&info, TRUE);
  // The row is sized for three values per pixel even when gray; gray rows use only the first width
  // bytes.
  std::vector<unsigned char> row(width * 3);
  while (info.next_scanline < info.image_height) {
    for (int x = 0; x < width; ++x) {
      auto c = pixel(x, static_cast<int>(info.next_scanline));
      if (gray) {
        row[x] = c.r;
      } else {
        row[x * 3] = c.r;
        row[x * 3 + 1] = c.g;
        row[x * 3 + 2] = c.b;
      }
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::string out(reinterpret_cast<char*>(buffer), size);
  std::free(buffer);
  return out;
}

}  // namespace tx::player::testing
