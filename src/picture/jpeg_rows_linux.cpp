// JPEG pixels through libjpeg, for the scaled copy: decoded at the DCT
// scale that comes nearest to the copy's size (which skips most of the work
// of a full decode), read from the file a block at a time, and stopped at
// too many scans. CMYK and YCCK pictures come as the players show them:
// Adobe's inverted CMYK, each byte 255 minus the ink.
//
// libjpeg's fatal errors long-jump back here; everything that must be
// released lives in one object on the heap whose destructor runs after the
// jump, and nothing of ours that throws is called while libjpeg is inside.
#include <csetjmp>
#include <cstdio>  // before jpeglib.h
#include <memory>
#include <vector>

#include <jpeglib.h>

#include "picture/decoders.h"
#include "picture/jpeg_errors.h"
#include "picture/jpeg_file_source.h"
#include "picture/pixel_rows.h"
#include "picture/scaled_copy.h"

namespace tx::picture {

namespace {

struct JpegRows {
  jpeg_decompress_struct info{};
  JpegErrors error{};
  JpegFileSource source{};
  std::vector<JSAMPLE> row;
  std::vector<std::uint8_t> rgb;
  bool created = false;
  ~JpegRows() {
    if (created) jpeg_destroy_decompress(&info);
  }
};

void toRgb(const std::vector<JSAMPLE>& from, std::vector<std::uint8_t>& rgb, bool cmyk) {
  if (!cmyk) {
    rgb.assign(from.begin(), from.end());
    return;
  }
  for (std::size_t x = 0; x < rgb.size() / 3; ++x) {
    const unsigned k = from[x * 4 + 3];
    for (std::size_t c = 0; c < 3; ++c) rgb[x * 3 + c] = static_cast<std::uint8_t>(from[x * 4 + c] * k / 255);
  }
}

}  // namespace

void readJpegRows(FileSource& file, int maxSide, RgbRows& target) {
  readJpegRowsScaled(
      file, [maxSide](int width, int height) { return dctScaleNumerator(width, height, maxSide); }, target);
}

void readJpegRowsScaled(FileSource& file, const std::function<int(int width, int height)>& numeratorFor,
                        RgbRows& target) {
  const auto d = std::make_unique<JpegRows>();
  d->info.err = d->error.install();
  if (setjmp(d->error.jump)) {
    if (d->source.readFailed) throw platform::FileError(d->source.readError, "");
    throw BadPicture(std::string("jpeg: ") + d->error.message);
  }
  jpeg_create_decompress(&d->info);
  d->created = true;
  d->error.limitScans(&d->info);
  d->source.install(&d->info, file);
  jpeg_read_header(&d->info, TRUE);
  const bool cmyk = d->info.jpeg_color_space == JCS_CMYK || d->info.jpeg_color_space == JCS_YCCK;
  d->info.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
  d->info.scale_num = static_cast<unsigned>(
      numeratorFor(static_cast<int>(d->info.image_width), static_cast<int>(d->info.image_height)));
  d->info.scale_denom = 8;
  jpeg_start_decompress(&d->info);
  const int width = static_cast<int>(d->info.output_width), height = static_cast<int>(d->info.output_height);
  // Between libjpeg's calls: what the target throws passes no libjpeg frame.
  target.begin(width, height);
  d->row.resize(static_cast<std::size_t>(width) * d->info.output_components);
  d->rgb.resize(static_cast<std::size_t>(width) * 3);
  while (d->info.output_scanline < d->info.output_height) {
    JSAMPROW row = d->row.data();
    jpeg_read_scanlines(&d->info, &row, 1);
    toRgb(d->row, d->rgb, cmyk);
    target.row(d->rgb);
  }
  jpeg_finish_decompress(&d->info);
}

}  // namespace tx::picture
