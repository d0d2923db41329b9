// Writes a JPEG for the browser tests and the size figures:
//   web_test_jpeg WIDTH HEIGHT NOISE QUALITY OUT
// A smooth photograph-like gradient of colour with noise of the given
// amplitude (0 to 255) on every pixel; noise is what makes camera pictures
// large, so a high amplitude gives a file as large as a big photo's.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: web_test_jpeg WIDTH HEIGHT NOISE QUALITY OUT\n");
    return 2;
  }
  const int width = std::atoi(argv[1]), height = std::atoi(argv[2]), noise = std::atoi(argv[3]),
            quality = std::atoi(argv[4]);
  std::FILE* out = std::fopen(argv[5], "wb");
  if (!out || width <= 0 || height <= 0) return 1;
  jpeg_compress_struct c{};
  jpeg_error_mgr error{};
  c.err = jpeg_std_error(&error);
  jpeg_create_compress(&c);
  jpeg_stdio_dest(&c, out);
  c.image_width = static_cast<JDIMENSION>(width);
  c.image_height = static_cast<JDIMENSION>(height);
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, quality, TRUE);
  jpeg_start_compress(&c, TRUE);
  std::vector<JSAMPLE> row(static_cast<std::size_t>(width) * 3);
  unsigned seed = 20261213;
  const auto jitter = [&] { return noise ? static_cast<int>((seed = seed * 1664525u + 1013904223u) >> 16) % (2 * noise + 1) - noise : 0; };
  const auto clamp = [](int v) { return static_cast<JSAMPLE>(v < 0 ? 0 : v > 255 ? 255 : v); };
  while (c.next_scanline < c.image_height) {
    const int y = static_cast<int>(c.next_scanline);
    for (int x = 0; x < width; ++x) {
      row[x * 3] = clamp(60 + 150 * x / width + jitter());
      row[x * 3 + 1] = clamp(40 + 170 * y / height + jitter());
      row[x * 3 + 2] = clamp(200 - 120 * (x + y) / (width + height) + jitter());
    }
    JSAMPROW rows[] = {row.data()};
    jpeg_write_scanlines(&c, rows, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  return std::fclose(out) == 0 ? 0 : 1;
}
