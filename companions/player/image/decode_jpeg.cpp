// JPEG pictures through libjpeg. libjpeg reports fatal errors through a
// callback that must not return; it jumps back to the decoder here, which
// then throws. Warnings (damaged image data) do not stop decoding: like
// other viewers, the player shows what could be decoded. A picture of more
// scans than any photograph has (formats::kMaxJpegScans) is refused as
// soon as the decoder reaches the first scan too many: each scan passes
// over every block again, and thousands would keep the player busy for
// minutes.
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <memory>

#include <jpeglib.h>
#include <jerror.h>

#include "image/detail.h"
#include "formats/jpeg_scans.h"
#include "image/image.h"

namespace tx::player {

namespace {

struct ErrorManager {
  jpeg_error_mgr base;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
  jpeg_progress_mgr progress;
};

void onFatalError(j_common_ptr info) {
  auto* errors = reinterpret_cast<ErrorManager*>(info->err);
  (*info->err->format_message)(info, errors->message);
  std::longjmp(errors->jump, 1);
}

void onMessage(j_common_ptr, int) {}

// libjpeg calls this at least once for every row of blocks it takes in.
void checkScans(j_common_ptr info) {
  const int scan = reinterpret_cast<j_decompress_ptr>(info)->input_scan_number;
  if (formats::jpegScansPlayable(scan)) return;
  auto* errors = reinterpret_cast<ErrorManager*>(info->err);
  std::snprintf(errors->message, sizeof errors->message, "it has more than %d scans", formats::kMaxJpegScans);
  std::longjmp(errors->jump, 1);
}

// libjpeg's source of bytes read from a PictureSource a block at a time.
// A source that fails or ends early gives libjpeg an end-of-image marker,
// as its own file source does: what was decoded stays, with a warning.
struct StreamSource {
  jpeg_source_mgr base;  // first, so that libjpeg's pointer is ours
  PictureSource* source = nullptr;
  std::int64_t offset = 0;
  bool failed = false;
  std::uint8_t buffer[64 * 1024];
};

StreamSource& streamOf(j_decompress_ptr info) { return *reinterpret_cast<StreamSource*>(info->src); }

void initStream(j_decompress_ptr) {}
void termStream(j_decompress_ptr) {}

boolean fillStream(j_decompress_ptr info) {
  StreamSource& stream = streamOf(info);
  std::size_t got = 0;
  if (!stream.failed) {
    // Nothing may be thrown through libjpeg's C frames.
    try {
      got = stream.source->read(stream.offset, stream.buffer);
    } catch (...) {
      stream.failed = true;
    }
  }
  if (got == 0) {
    WARNMS(info, JWRN_JPEG_EOF);
    stream.buffer[0] = 0xFF;
    stream.buffer[1] = JPEG_EOI;
    got = 2;
  }
  stream.offset += static_cast<std::int64_t>(got);
  stream.base.next_input_byte = stream.buffer;
  stream.base.bytes_in_buffer = got;
  return TRUE;
}

void skipStream(j_decompress_ptr info, long count) {
  StreamSource& stream = streamOf(info);
  if (count <= 0) return;
  if (static_cast<size_t>(count) <= stream.base.bytes_in_buffer) {
    stream.base.next_input_byte += count;
    stream.base.bytes_in_buffer -= static_cast<size_t>(count);
    return;
  }
  stream.offset += count - static_cast<long>(stream.base.bytes_in_buffer);
  stream.base.bytes_in_buffer = 0;
}

struct Decoding {
  jpeg_decompress_struct info;
  ErrorManager errors;
  StreamSource stream;
  std::vector<std::uint8_t> row;     // as libjpeg gives it
  std::vector<std::uint8_t> rgbRow;  // as the sink takes it
};

// The whole picture, row by row.
class ImageSink : public RowSink {
 public:
  void begin(int width, int height) override { image = Image(width, height); }
  void row(const std::uint8_t* rgb) override {
    if (next < image.height) std::memcpy(image.pixel(0, next++), rgb, static_cast<size_t>(image.width) * 3);
  }
  Image image;

 private:
  int next = 0;
};

void convertRow(const std::uint8_t* src, std::uint8_t* dst, int width, int components, bool cmyk) {
  for (int x = 0; x < width; ++x) {
    const std::uint8_t* p = src + x * components;
    std::uint8_t* q = dst + x * 3;
    if (components == 1) {
      q[0] = q[1] = q[2] = p[0];
    } else if (cmyk) {
      // Adobe writes CMYK inverted: each byte is 255 minus the ink.
      unsigned k = p[3];
      for (int c = 0; c < 3; ++c) q[c] = static_cast<std::uint8_t>(p[c] * k / 255);
    } else {
      std::memcpy(q, p, 3);
    }
  }
}

// libjpeg can decode at m/8 of the stored size (m from 1 to 8) at a fraction
// of the cost: the smallest m that still gives at least the size shown.
unsigned scaleEighths(std::int64_t width, std::int64_t height, Size box) {
  if (box.empty()) return 8;
  const Size shown = fitInto(static_cast<int>(width), static_cast<int>(height), box.width, box.height, false);
  for (unsigned m = 1; m < 8; ++m)
    if ((width * m + 7) / 8 >= shown.width && (height * m + 7) / 8 >= shown.height) return m;
  return 8;
}

// Runs with plain C state only between setjmp and the last libjpeg call.
bool decodeInto(Decoding& d, std::span<const std::uint8_t> bytes, Size box, RowSink& sink) {
  d.info.err = jpeg_std_error(&d.errors.base);
  d.errors.base.error_exit = onFatalError;
  d.errors.base.emit_message = onMessage;
  if (setjmp(d.errors.jump)) {
    jpeg_destroy_decompress(&d.info);
    return false;
  }
  jpeg_create_decompress(&d.info);
  d.errors.progress.progress_monitor = checkScans;
  d.info.progress = &d.errors.progress;
  if (d.stream.source) {
    d.stream.base.init_source = initStream;
    d.stream.base.fill_input_buffer = fillStream;
    d.stream.base.skip_input_data = skipStream;
    d.stream.base.resync_to_restart = jpeg_resync_to_restart;
    d.stream.base.term_source = termStream;
    d.stream.base.bytes_in_buffer = 0;
    d.stream.base.next_input_byte = nullptr;
    d.info.src = &d.stream.base;
  } else {
    jpeg_mem_src(&d.info, bytes.data(), static_cast<unsigned long>(bytes.size()));
  }
  jpeg_read_header(&d.info, TRUE);
  // The size is checked from the header alone: a progressive picture gets
  // buffers for all its coefficients as decoding starts, so a small file
  // that claims a huge size must be refused before that.
  const std::int64_t storedWidth = d.info.image_width, storedHeight = d.info.image_height;
  if (storedWidth <= 0 || storedHeight <= 0 || storedWidth > kMaxSide || storedHeight > kMaxSide ||
      storedWidth * storedHeight > kMaxPixels) {
    std::snprintf(d.errors.message, sizeof d.errors.message, "the picture is too large (%lld x %lld)",
                  static_cast<long long>(storedWidth), static_cast<long long>(storedHeight));
    jpeg_destroy_decompress(&d.info);
    return false;
  }
  // A progressive picture keeps its coefficients whole at any scale.
  if (d.info.progressive_mode) {
    formats::JpegComponentSampling sampling[MAX_COMPONENTS];
    for (int c = 0; c < d.info.num_components && c < MAX_COMPONENTS; ++c)
      sampling[c] = {d.info.comp_info[c].h_samp_factor, d.info.comp_info[c].v_samp_factor};
    const std::int64_t bytes = formats::jpegCoefficientBytes(
        storedWidth, storedHeight, std::span(sampling, static_cast<size_t>(std::min(d.info.num_components, MAX_COMPONENTS))));
    if (!formats::jpegCoefficientsPlayable(bytes)) {
      std::snprintf(d.errors.message, sizeof d.errors.message,
                    "the progressive picture is too large (%lld x %lld, %lld MB to decode)",
                    static_cast<long long>(storedWidth), static_cast<long long>(storedHeight),
                    static_cast<long long>(bytes >> 20));
      jpeg_destroy_decompress(&d.info);
      return false;
    }
  }
  d.info.scale_num = scaleEighths(storedWidth, storedHeight, box);
  d.info.scale_denom = 8;
  const bool cmyk = d.info.jpeg_color_space == JCS_CMYK || d.info.jpeg_color_space == JCS_YCCK;
  const bool gray = d.info.jpeg_color_space == JCS_GRAYSCALE;
  d.info.out_color_space = cmyk ? JCS_CMYK : gray ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_start_decompress(&d.info);
  const int width = static_cast<int>(d.info.output_width), height = static_cast<int>(d.info.output_height);
  const int components = d.info.output_components;
  if (width <= 0 || height <= 0 || static_cast<std::int64_t>(width) * height > kMaxPixels) {
    std::snprintf(d.errors.message, sizeof d.errors.message, "the picture's size %d x %d is not usable", width, height);
    jpeg_destroy_decompress(&d.info);
    return false;
  }
  sink.begin(width, height);
  d.row.resize(static_cast<size_t>(width) * components);
  d.rgbRow.resize(static_cast<size_t>(width) * 3);
  while (d.info.output_scanline < d.info.output_height) {
    JSAMPROW rows[1] = {d.row.data()};
    if (jpeg_read_scanlines(&d.info, rows, 1) != 1) break;
    convertRow(d.row.data(), d.rgbRow.data(), width, components, cmyk);
    sink.row(d.rgbRow.data());
  }
  jpeg_finish_decompress(&d.info);
  jpeg_destroy_decompress(&d.info);
  return true;
}

}  // namespace

void decodeJpegRows(std::span<const std::uint8_t> bytes, Size box, RowSink& sink) {
  auto d = std::make_unique<Decoding>();
  std::memset(&d->info, 0, sizeof d->info);
  d->errors.message[0] = 0;
  if (!decodeInto(*d, bytes, box, sink))
    throw DecodeError(std::string("the JPEG picture does not decode: ") + d->errors.message);
}

void decodeJpegRows(PictureSource& source, Size box, RowSink& sink) {
  auto d = std::make_unique<Decoding>();
  std::memset(&d->info, 0, sizeof d->info);
  d->errors.message[0] = 0;
  d->stream.source = &source;
  const bool decoded = decodeInto(*d, {}, box, sink);
  if (d->stream.failed) throw DecodeError("the JPEG picture cannot be read again");
  if (!decoded) throw DecodeError(std::string("the JPEG picture does not decode: ") + d->errors.message);
}

Image decodeJpeg(std::span<const std::uint8_t> bytes, Size box) {
  ImageSink sink;
  decodeJpegRows(bytes, box, sink);
  return std::move(sink.image);
}

}  // namespace tx::player
