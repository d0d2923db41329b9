// PNG pictures through libpng's simplified reader, which turns every colour
// type, bit depth and interlacing into 8-bit RGB. Transparent pixels are
// composed over white, as the GIF decoder draws them. A 16-bit picture
// without gamma information is taken as sRGB, as the other formats are; the
// size is checked before the pixel buffer is made.
#include <png.h>

#include <string>

#include "image.h"

namespace tx::player {

namespace {

// png_image owns libpng's reading state until it is freed.
struct PngReading {
  png_image image{};
  PngReading() { image.version = PNG_IMAGE_VERSION; }
  ~PngReading() { png_image_free(&image); }
  PngReading(const PngReading&) = delete;
  PngReading& operator=(const PngReading&) = delete;
};

}  // namespace

Image decodePng(std::span<const std::uint8_t> bytes) {
  PngReading png;
  if (!png_image_begin_read_from_memory(&png.image, bytes.data(), bytes.size()))
    throw DecodeError(std::string("the PNG picture does not open: ") + png.image.message);
  checkPictureSize(png.image.width, png.image.height);
  png.image.format = PNG_FORMAT_RGB;
  png.image.flags |= PNG_IMAGE_FLAG_16BIT_sRGB;
  Image picture(static_cast<int>(png.image.width), static_cast<int>(png.image.height));
  const png_color white{255, 255, 255};
  if (!png_image_finish_read(&png.image, &white, picture.rgb.data(), 0, nullptr))
    throw DecodeError(std::string("the PNG picture does not decode: ") + png.image.message);
  return picture;
}

}  // namespace tx::player
