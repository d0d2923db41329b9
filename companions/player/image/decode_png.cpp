// PNG pictures through libpng, row by row into the (possibly reduced)
// picture, so that a large picture shown small never exists at full size.
// libpng expands every colour type and bit depth to 8-bit RGB with alpha
// (16-bit samples keep their high byte: a picture without gamma information
// is taken as sRGB, as the other formats are); transparent pixels are
// composed over white, as the GIF decoder draws them. An interlaced picture
// is read as its seven passes, each pixel added where it belongs. The size
// is checked before anything of that size is made.
//
// libpng reports fatal errors by a long jump back to the decoder here, which
// then throws; every object with a destructor lives in the PngDecoding,
// outside the frames the jump crosses.
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "image/image.h"
#include "image/reduce.h"

namespace tx::player {

namespace {

struct PngDecoding {
  png_structp png = nullptr;
  png_infop info = nullptr;
  std::span<const std::uint8_t> bytes;
  std::size_t at = 0;
  std::unique_ptr<ReducedCanvas> picture;
  std::vector<std::uint8_t> row;
  char message[160] = "";

  ~PngDecoding() { png_destroy_read_struct(&png, &info, nullptr); }
};

void onError(png_structp png, png_const_charp message) {
  auto* d = static_cast<PngDecoding*>(png_get_error_ptr(png));
  std::snprintf(d->message, sizeof d->message, "%s", message);
  png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp) {}

void readBytes(png_structp png, png_bytep into, png_size_t wanted) {
  auto* d = static_cast<PngDecoding*>(png_get_io_ptr(png));
  if (wanted > d->bytes.size() - d->at) png_error(png, "the file ends inside the picture");
  std::copy_n(d->bytes.data() + d->at, wanted, into);
  d->at += wanted;
}

// Over white: what a transparent part of the picture shows.
std::uint8_t overWhite(unsigned value, unsigned alpha) { return static_cast<std::uint8_t>((value * alpha + 255 * (255 - alpha) + 127) / 255); }

// Runs with plain C state only between setjmp and the last libpng call.
bool decodeInto(PngDecoding& d, Size box) {
  if (setjmp(png_jmpbuf(d.png))) return false;
  png_set_read_fn(d.png, &d, readBytes);
  png_read_info(d.png, d.info);
  const png_uint_32 width = png_get_image_width(d.png, d.info), height = png_get_image_height(d.png, d.info);
  if (!formats::picturePlayable(width, height)) {
    std::snprintf(d.message, sizeof d.message, "the picture is too large (%lu x %lu)", static_cast<unsigned long>(width),
                  static_cast<unsigned long>(height));
    return false;
  }
  png_set_expand(d.png);  // palettes, small greys and a transparent colour to full samples with alpha
  png_set_strip_16(d.png);
  png_set_gray_to_rgb(d.png);
  png_set_add_alpha(d.png, 0xFF, PNG_FILLER_AFTER);  // only where there is none
  png_read_update_info(d.png, d.info);
  if (png_get_rowbytes(d.png, d.info) != static_cast<png_size_t>(width) * 4) {
    std::snprintf(d.message, sizeof d.message, "the picture's samples cannot be read");
    return false;
  }
  d.picture = std::make_unique<ReducedCanvas>(static_cast<int>(width), static_cast<int>(height),
                                              reductionFactor(width, height, box), 0xFF);
  d.row.resize(static_cast<std::size_t>(width) * 4);
  const bool interlaced = png_get_interlace_type(d.png, d.info) == PNG_INTERLACE_ADAM7;
  for (int pass = 0; pass < (interlaced ? 7 : 1); ++pass) {
    const png_uint_32 columns = interlaced ? PNG_PASS_COLS(width, pass) : width;
    const png_uint_32 rows = interlaced ? PNG_PASS_ROWS(height, pass) : height;
    if (columns == 0 || rows == 0) continue;  // libpng skips an empty pass too
    for (png_uint_32 r = 0; r < rows; ++r) {
      png_read_row(d.png, d.row.data(), nullptr);
      const png_uint_32 y = interlaced ? PNG_ROW_FROM_PASS_ROW(r, pass) : r;
      for (png_uint_32 c = 0; c < columns; ++c) {
        const std::uint8_t* p = &d.row[c * 4];
        const png_uint_32 x = interlaced ? PNG_COL_FROM_PASS_COL(c, pass) : c;
        d.picture->add(x, y, overWhite(p[0], p[3]), overWhite(p[1], p[3]), overWhite(p[2], p[3]));
      }
    }
  }
  png_read_end(d.png, nullptr);
  return true;
}

}  // namespace

Image decodePng(std::span<const std::uint8_t> bytes, Size box) {
  auto d = std::make_unique<PngDecoding>();
  d->bytes = bytes;
  d->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, d.get(), onError, onWarning);
  if (d->png) d->info = png_create_info_struct(d->png);
  if (!d->png || !d->info) throw DecodeError("the PNG picture cannot be read: no memory for its reader");
  // Only the chunks the pixels need are read (IHDR, PLTE, tRNS, IDAT):
  // libpng allocates what a text chunk's length claims before reading it,
  // gigabytes for a file of a few hundred bytes. The others are skipped
  // unread.
  png_set_keep_unknown_chunks(d->png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
  if (!decodeInto(*d, box)) throw DecodeError(std::string("the PNG picture does not decode: ") + d->message);
  return d->picture->finish();
}

}  // namespace tx::player
