// PNG pixels through libpng, row by row for the scaled copy. libpng turns
// every colour type and depth into 8-bit RGBA; each row is then laid on
// white. An interlaced file delivers its rows in seven passes over the
// whole picture, so it is decoded whole first (within the maker's pixel
// limit). libpng's errors long-jump back into the function that set the
// jump; everything it must release, and every buffer, lives in one object on
// the heap whose destructor runs after the jump.
#include <png.h>

#include <memory>
#include <string>

#include "picture/decoders.h"
#include "picture/pixel_rows.h"

namespace tx::picture {

namespace {

struct PngReader {
  png_structp png = nullptr;
  png_infop info = nullptr;
  FileSource* file = nullptr;
  std::string error;
  std::vector<std::uint8_t> rgba, rgb, whole;
  std::vector<png_bytep> rows;
  ~PngReader() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
};

void readFromFile(png_structp png, png_bytep buffer, png_size_t length) {
  auto* reader = static_cast<PngReader*>(png_get_io_ptr(png));
  std::size_t got = 0;
  try {
    got = reader->file->readNext(std::span(buffer, length));
  } catch (const std::exception& e) {
    reader->error = e.what();
  }
  if (got != length) png_error(png, "the file ends early");
}

[[noreturn]] void onError(png_structp png, png_const_charp message) {
  auto* reader = static_cast<PngReader*>(png_get_error_ptr(png));
  if (reader->error.empty()) reader->error = message;
  png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp) {}

// An RGBA row laid on white, into `rgb`.
void onWhite(const png_byte* rgba, std::size_t width, std::vector<std::uint8_t>& rgb) {
  for (std::size_t x = 0; x < width; ++x) {
    const unsigned alpha = rgba[x * 4 + 3];
    for (int channel = 0; channel < 3; ++channel)
      rgb[x * 3 + channel] = static_cast<std::uint8_t>((rgba[x * 4 + channel] * alpha + 255 * (255 - alpha) + 127) / 255);
  }
}

}  // namespace

void readPngRows(FileSource& file, RgbRows& target) {
  auto reader = std::make_unique<PngReader>();
  reader->file = &file;
  reader->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, reader.get(), onError, onWarning);
  require(reader->png != nullptr, "png: the decoder cannot start");
  reader->info = png_create_info_struct(reader->png);
  require(reader->info != nullptr, "png: the decoder cannot start");
  // Only the chunks the pixels need are read (IHDR, PLTE, tRNS, IDAT):
  // libpng allocates what a text chunk's length claims before reading it.
  png_set_keep_unknown_chunks(reader->png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
  if (setjmp(png_jmpbuf(reader->png))) throw BadPicture("png: " + reader->error);
  png_set_read_fn(reader->png, reader.get(), readFromFile);
  png_read_info(reader->png, reader->info);
  png_set_expand(reader->png);  // palette and grey to RGB(A), transparency chunk to alpha
  png_set_strip_16(reader->png);
  png_set_gray_to_rgb(reader->png);
  png_set_add_alpha(reader->png, 0xFF, PNG_FILLER_AFTER);
  const int passes = png_set_interlace_handling(reader->png);
  png_read_update_info(reader->png, reader->info);

  const png_uint_32 width = png_get_image_width(reader->png, reader->info);
  const png_uint_32 height = png_get_image_height(reader->png, reader->info);
  require(png_get_rowbytes(reader->png, reader->info) == std::size_t{width} * 4, "png: unexpected row layout");
  target.begin(static_cast<int>(width), static_cast<int>(height));
  PngReader& r = *reader;
  r.rgb.resize(std::size_t{width} * 3);
  if (passes == 1) {
    r.rgba.resize(std::size_t{width} * 4);
    for (png_uint_32 y = 0; y < height; ++y) {
      png_read_row(r.png, r.rgba.data(), nullptr);
      onWhite(r.rgba.data(), width, r.rgb);
      target.row(r.rgb);
    }
  } else {
    r.whole.resize(std::size_t{width} * height * 4);
    r.rows.resize(height);
    for (png_uint_32 y = 0; y < height; ++y) r.rows[y] = r.whole.data() + std::size_t{y} * width * 4;
    png_read_image(r.png, r.rows.data());
    for (png_uint_32 y = 0; y < height; ++y) {
      onWhite(r.rows[y], width, r.rgb);
      target.row(r.rgb);
    }
  }
}

}  // namespace tx::picture
