// The copy on Linux: the picture is decoded row by row by the readers of
// pixel_rows.h (a JPEG first at a DCT scale, which skips most of the work
// of a full decode) into a smaller one (RowReducer), which libjpeg-turbo
// encodes at kScaledCopyQuality. libjpeg's fatal errors long-jump back here
// (as in the header reader); everything that must be released lives in one
// object on the heap whose destructor runs after the jump.
#include <array>
#include <csetjmp>
#include <cstdio>  // before jpeglib.h
#include <cstdlib>
#include <memory>
#include <optional>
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

struct JpegEncoder {
  jpeg_compress_struct out{};
  JpegErrors error{};
  unsigned char* encoded = nullptr;
  unsigned long encodedSize = 0;
  bool created = false;
  JpegEncoder() { out.err = error.install(); }
  ~JpegEncoder() {
    if (created) jpeg_destroy_compress(&out);
    std::free(encoded);
  }
};

std::optional<std::string> encodeJpeg(const std::vector<std::uint8_t>& pixels, int width, int height, std::string& why) {
  auto c = std::make_unique<JpegEncoder>();
  if (setjmp(c->error.jump)) {
    why = c->error.message;
    return std::nullopt;
  }
  jpeg_create_compress(&c->out);
  c->created = true;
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

// The readers of the kinds that the copy can be made of; only a JPEG's
// reader makes use of the copy's size.
struct RowReader {
  PictureKind kind;
  void (*read)(FileSource&, int maxSide, RgbRows&);
};
constexpr std::array kRowReaders{
    RowReader{PictureKind::Jpeg, readJpegRows},
    RowReader{PictureKind::Bitmap, [](FileSource& file, int, RgbRows& target) { readBmpRows(file, target); }},
    RowReader{PictureKind::Png, [](FileSource& file, int, RgbRows& target) { readPngRows(file, target); }},
    RowReader{PictureKind::Gif, [](FileSource& file, int, RgbRows& target) { readGifRows(file, target); }}};

bool readRows(platform::Files& files, const std::string& path, std::optional<PictureKind> kind, int maxSide,
              RgbRows& target) {
  for (const RowReader& reader : kRowReaders) {
    if (reader.kind != kind) continue;
    const auto handle = files.open(path, platform::OpenMode::Read);
    FileSource source(*handle);
    reader.read(source, maxSide, target);
    return true;
  }
  return false;
}

}  // namespace

std::optional<ScaledCopy> scaledJpegCopy(platform::Files& files, const std::string& path, int maxSide,
                                         std::string& why) {
  const auto kind = pictureKindForPath(path);
  RowReducer reducer(maxSide);
  try {
    if (!readRows(files, path, kind, maxSide, reducer)) {
      why = "only a JPEG, PNG, GIF or BMP picture can be made smaller.";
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
