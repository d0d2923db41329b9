// The copy on Linux: the picture is decoded row by row into a smaller one
// (RowReducer), which libjpeg-turbo encodes at kScaledCopyQuality. A JPEG is
// first decoded at a DCT scale, which skips most of the work of a full
// decode; the other kinds through the readers of pixel_rows.h. libjpeg's
// fatal errors long-jump back here (as in the header reader); everything
// that must be released lives in one object on the heap whose destructor
// runs after the jump.
#include <array>
#include <csetjmp>
#include <cstdio>  // before jpeglib.h
#include <cstdlib>
#include <memory>
#include <vector>

#include <jerror.h>
#include <jpeglib.h>

#include "picture/decoders.h"
#include "picture/jpeg_errors.h"
#include "picture/picture.h"
#include "picture/pixel_rows.h"
#include "picture/scaled_copy.h"

namespace tx::picture {

namespace {

struct JpegCoder {
  jpeg_decompress_struct in{};
  jpeg_compress_struct out{};
  JpegErrors error{};
  std::vector<std::uint8_t> file;
  std::vector<JSAMPLE> row;
  unsigned char* encoded = nullptr;
  unsigned long encodedSize = 0;
  bool inCreated = false, outCreated = false;
  JpegCoder() {
    in.err = out.err = error.install();
  }
  ~JpegCoder() {
    if (inCreated) jpeg_destroy_decompress(&in);
    if (outCreated) jpeg_destroy_compress(&out);
    std::free(encoded);
  }
};

// A JPEG file's rows at the DCT scale that comes nearest to `maxSide`
// without falling below it where an eighth allows; false with the reason.
bool readJpegRows(platform::Files& files, const std::string& path, int maxSide, RgbRows& target, std::string& why) {
  auto c = std::make_unique<JpegCoder>();
  c->file = platform::readWholeFile(files, path);
  if (setjmp(c->error.jump)) {
    why = c->error.message;
    return false;
  }
  jpeg_create_decompress(&c->in);
  c->inCreated = true;
  jpeg_mem_src(&c->in, c->file.data(), static_cast<unsigned long>(c->file.size()));
  jpeg_read_header(&c->in, TRUE);
  c->in.out_color_space = JCS_RGB;
  c->in.scale_num = static_cast<unsigned>(
      dctScaleNumerator(static_cast<int>(c->in.image_width), static_cast<int>(c->in.image_height), maxSide));
  c->in.scale_denom = 8;
  jpeg_start_decompress(&c->in);
  target.begin(static_cast<int>(c->in.output_width), static_cast<int>(c->in.output_height));
  c->row.resize(static_cast<std::size_t>(c->in.output_width) * 3);
  while (c->in.output_scanline < c->in.output_height) {
    JSAMPROW row = c->row.data();
    jpeg_read_scanlines(&c->in, &row, 1);
    target.row(c->row);
  }
  jpeg_finish_decompress(&c->in);
  return true;
}

std::optional<std::string> encodeJpeg(const std::vector<std::uint8_t>& pixels, int width, int height, std::string& why) {
  auto c = std::make_unique<JpegCoder>();
  if (setjmp(c->error.jump)) {
    why = c->error.message;
    return std::nullopt;
  }
  jpeg_create_compress(&c->out);
  c->outCreated = true;
  jpeg_mem_dest(&c->out, &c->encoded, &c->encodedSize);
  c->out.image_width = static_cast<JDIMENSION>(width);
  c->out.image_height = static_cast<JDIMENSION>(height);
  c->out.input_components = 3;
  c->out.in_color_space = JCS_RGB;
  jpeg_set_defaults(&c->out);
  jpeg_set_quality(&c->out, kScaledCopyQuality, TRUE);
  jpeg_start_compress(&c->out, TRUE);
  const std::size_t stride = static_cast<std::size_t>(width) * 3;
  while (c->out.next_scanline < c->out.image_height) {
    auto row = const_cast<JSAMPROW>(pixels.data() + stride * c->out.next_scanline);
    jpeg_write_scanlines(&c->out, &row, 1);
  }
  jpeg_finish_compress(&c->out);
  return std::string(reinterpret_cast<const char*>(c->encoded), c->encodedSize);
}

// The readers of the kinds other than JPEG that the copy can be made of.
struct RowReader {
  PictureKind kind;
  void (*read)(FileSource&, RgbRows&);
};
constexpr std::array kRowReaders{RowReader{PictureKind::Bitmap, readBmpRows},
                                 RowReader{PictureKind::Png, readPngRows},
                                 RowReader{PictureKind::Gif, readGifRows}};

bool readRows(platform::Files& files, const std::string& path, PictureKind kind, RgbRows& target, std::string& why) {
  for (const RowReader& reader : kRowReaders) {
    if (reader.kind != kind) continue;
    const auto handle = files.open(path, platform::OpenMode::Read);
    FileSource source(*handle);
    reader.read(source, target);
    return true;
  }
  why = "only a JPEG, PNG, GIF or BMP picture can be made smaller.";
  return false;
}

}  // namespace

std::optional<ScaledCopy> scaledJpegCopy(platform::Files& files, const std::string& path, int maxSide,
                                         std::string& why) {
  const auto kind = pictureKindForPath(path);
  RowReducer reducer(maxSide);
  try {
    const bool read = kind == PictureKind::Jpeg ? readJpegRows(files, path, maxSide, reducer, why)
                                                : kind && readRows(files, path, *kind, reducer, why);
    if (!read) {
      if (why.empty()) why = "only a JPEG, PNG, GIF or BMP picture can be made smaller.";
      return std::nullopt;
    }
  } catch (const BadPicture& bad) {
    why = bad.what();
    return std::nullopt;
  } catch (const platform::FileError& error) {
    why = error.what();
    return std::nullopt;
  }
  if (!reducer.complete()) {
    why = "the picture ends before its last row.";
    return std::nullopt;
  }
  auto bytes = encodeJpeg(reducer.pixels(), reducer.width(), reducer.height(), why);
  if (!bytes) return std::nullopt;
  return ScaledCopy{std::move(*bytes), reducer.width(), reducer.height()};
}

}  // namespace tx::picture
