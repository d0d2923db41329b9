// Writes a large JPEG quickly and in little memory, for the tests of
// pictures too large to play: the left half one colour, the right half
// another, encoded row by row (flat areas compress to almost nothing, so a
// 108-megapixel photo's stand-in is a few megabytes).
//
//   flat_jpeg WIDTH HEIGHT PATH
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: flat_jpeg WIDTH HEIGHT PATH\n");
    return 2;
  }
  const auto width = static_cast<JDIMENSION>(std::strtoul(argv[1], nullptr, 10));
  const auto height = static_cast<JDIMENSION>(std::strtoul(argv[2], nullptr, 10));
  std::FILE* file = std::fopen(argv[3], "wb");
  if (!file || width == 0 || height == 0) return 1;
  jpeg_compress_struct info;
  jpeg_error_mgr errors;
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  jpeg_stdio_dest(&info, file);
  info.image_width = width;
  info.image_height = height;
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 90, TRUE);
  jpeg_start_compress(&info, TRUE);
  std::vector<JSAMPLE> row(static_cast<std::size_t>(width) * 3);
  for (JDIMENSION x = 0; x < width; ++x) {
    const bool left = x < width / 2;
    row[x * 3] = left ? 200 : 30;
    row[x * 3 + 1] = left ? 120 : 90;
    row[x * 3 + 2] = left ? 40 : 210;
  }
  JSAMPROW rows[] = {row.data()};
  while (info.next_scanline < info.image_height) jpeg_write_scanlines(&info, rows, 1);
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  return std::fclose(file) == 0 ? 0 : 1;
}
