#include "platform/fltk_jpeg_preview.h"

#include <csetjmp>
#include <cstdio>  // before jpeglib.h, which uses size_t and FILE
#include <initializer_list>

#include <FL/Fl_RGB_Image.H>
#include <jpeglib.h>

namespace tx::platform {

namespace {

// libjpeg reports fatal errors through a callback that must not return: it
// long-jumps back to reducedJpeg, past only libjpeg's C frames.
struct JumpingErrors {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

[[noreturn]] void jumpBack(j_common_ptr info) { std::longjmp(reinterpret_cast<JumpingErrors*>(info->err)->jump, 1); }
void quiet(j_common_ptr) {}

// The denominator of libjpeg's scale 1/n (8, 4, 2 or 1) that leaves the
// longer side at least `side` pixels.
unsigned reduction(unsigned width, unsigned height, int side) {
  const unsigned longer = width > height ? width : height;
  for (unsigned denominator : {8u, 4u, 2u})
    if ((longer + denominator - 1) / denominator >= static_cast<unsigned>(side)) return denominator;
  return 1;
}

}  // namespace

Fl_RGB_Image* reducedJpeg(const char* path, int side) {
  std::FILE* file = std::fopen(path, "rb");
  if (!file) return nullptr;
  jpeg_decompress_struct info{};
  JumpingErrors errors{};
  info.err = jpeg_std_error(&errors.manager);
  errors.manager.error_exit = jumpBack;
  errors.manager.output_message = quiet;
  // Plain pointers only between here and the long jump's landing.
  unsigned char* volatile pixels = nullptr;
  if (setjmp(errors.jump) != 0) {
    delete[] pixels;
    jpeg_destroy_decompress(&info);
    std::fclose(file);
    return nullptr;
  }
  jpeg_create_decompress(&info);
  jpeg_stdio_src(&info, file);
  jpeg_read_header(&info, TRUE);
  info.scale_num = 1;
  info.scale_denom = reduction(info.image_width, info.image_height, side);
  // Adobe's CMYK (and YCCK) is stored inverted; libjpeg gives it as CMYK.
  const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
  info.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
  jpeg_start_decompress(&info);
  const unsigned width = info.output_width, height = info.output_height, channels = info.output_components;
  pixels = new unsigned char[static_cast<std::size_t>(width) * height * 3];
  JSAMPARRAY row = (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE, width * channels, 1);
  while (info.output_scanline < height) {
    const unsigned y = info.output_scanline;
    jpeg_read_scanlines(&info, row, 1);
    unsigned char* to = pixels + static_cast<std::size_t>(y) * width * 3;
    for (unsigned x = 0; x < width; ++x) {
      const unsigned char* from = row[0] + x * channels;
      if (cmyk) {
        for (int c = 0; c < 3; ++c) to[3 * x + c] = static_cast<unsigned char>((from[c] * from[3] + 127) / 255);
      } else {
        for (int c = 0; c < 3; ++c) to[3 * x + c] = from[c];
      }
    }
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  std::fclose(file);
  auto* image = new Fl_RGB_Image(pixels, static_cast<int>(width), static_cast<int>(height), 3);
  image->alloc_array = 1;
  return image;
}

}  // namespace tx::platform
