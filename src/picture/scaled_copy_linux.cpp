// The copy on Linux: the picture is decoded row by row by the readers of
// pixel_rows.h (a JPEG first at a DCT scale, which skips most of the work
// of a full decode) into a smaller one (RowReducer), which libjpeg-turbo
// encodes at kScaledCopyQuality. libjpeg's fatal errors long-jump back here
// (as in the header reader); everything that must be released lives in one
// object on the heap whose destructor runs after the jump.
#include <algorithm>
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

// Rows encoded as they arrive. libjpeg's fatal errors long-jump back into
// the call that met them and leave it as BadPicture, so that nothing jumps
// over the frames of the reader that hands the rows.
class StreamingJpegEncoder final : public RgbRows {
 public:
  StreamingJpegEncoder() : c_(std::make_unique<JpegEncoder>()) {}
  void begin(int width, int height) override {
    if (setjmp(c_->error.jump)) fail();
    jpeg_create_compress(&c_->out);
    c_->created = true;
    jpeg_mem_dest(&c_->out, &c_->encoded, &c_->encodedSize);
    c_->out.image_width = static_cast<JDIMENSION>(width);
    c_->out.image_height = static_cast<JDIMENSION>(height);
    c_->out.input_components = 3;
    c_->out.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c_->out);
    jpeg_set_quality(&c_->out, kScaledCopyQuality, TRUE);
    jpeg_start_compress(&c_->out, TRUE);
  }
  void row(std::span<const std::uint8_t> rgb) override {
    if (setjmp(c_->error.jump)) fail();
    auto row = const_cast<JSAMPROW>(rgb.data());
    jpeg_write_scanlines(&c_->out, &row, 1);
  }
  ScaledCopy finish() {
    if (setjmp(c_->error.jump)) fail();
    jpeg_finish_compress(&c_->out);
    return ScaledCopy{std::string(reinterpret_cast<const char*>(c_->encoded), c_->encodedSize),
                      static_cast<int>(c_->out.image_width), static_cast<int>(c_->out.image_height)};
  }

 private:
  [[noreturn]] void fail() { throw BadPicture(std::string("jpeg: ") + c_->error.message); }
  std::unique_ptr<JpegEncoder> c_;
};

// A picture held whole, encoded.
std::optional<std::string> encodeJpeg(const std::vector<std::uint8_t>& pixels, int width, int height, std::string& why) {
  try {
    StreamingJpegEncoder encoder;
    encoder.begin(width, height);
    const std::size_t stride = static_cast<std::size_t>(width) * 3;
    for (int y = 0; y < height; ++y)
      encoder.row(std::span(pixels).subspan(stride * static_cast<std::size_t>(y), stride));
    return encoder.finish().bytes;
  } catch (const BadPicture& bad) {
    why = bad.what();
    return std::nullopt;
  }
}

// A JPEG copied at the largest DCT scale that fits: each decoded row goes
// straight into the encoder, so neither picture is held whole (a
// progressive JPEG's decoder still holds its coefficients).
ScaledCopy fittingCopyOfJpeg(platform::Files& files, const std::string& path) {
  const auto handle = files.open(path, platform::OpenMode::Read);
  FileSource source(*handle);
  StreamingJpegEncoder encoder;
  readJpegRowsScaled(source, fittingScaleNumerator, encoder);
  return encoder.finish();
}

// The picture's rows through `reducer`, encoded; nothing and the reason
// when it cannot be read or made smaller.
std::optional<ScaledCopy> reducedCopy(platform::Files& files, const std::string& path, int maxSide,
                                      RowReducer& reducer, std::string& why) {
  try {
    if (!readRows(files, path, pictureKindForPath(path), maxSide, reducer)) {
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

}  // namespace

std::optional<ScaledCopy> fittingJpegCopy(platform::Files& files, const std::string& path, std::string& why) {
  try {
    if (pictureKindForPath(path) == PictureKind::Jpeg) return fittingCopyOfJpeg(files, path);
    RowReducer reducer = RowReducer::toFitAPuzzle();
    return reducedCopy(files, path, 0, reducer, why);
  } catch (const BadPicture& bad) {
    why = bad.what();
  } catch (const platform::FileError& error) {
    why = error.what();
  } catch (const std::bad_alloc&) {
    why = "there is not enough memory to make it smaller.";
  }
  return std::nullopt;
}

std::optional<ScaledCopy> scaledJpegCopy(platform::Files& files, const std::string& path, int maxSide,
                                         std::string& why) {
  RowReducer reducer(maxSide);
  return reducedCopy(files, path, maxSide, reducer, why);
}

}  // namespace tx::picture
