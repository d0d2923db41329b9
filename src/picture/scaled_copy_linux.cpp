// The copy through libjpeg-turbo: decode at a DCT scale, encode at
// kScaledCopyQuality. libjpeg's fatal errors long-jump back here (as in the
// header reader); everything that must be released lives in one object on
// the heap whose destructor runs after the jump.
#include <csetjmp>
#include <cstdio>  // before jpeglib.h
#include <cstdlib>
#include <memory>
#include <vector>

#include <jerror.h>
#include <jpeglib.h>

#include "picture/picture.h"
#include "picture/scaled_copy.h"

namespace tx::picture {

namespace {

struct ErrorManager {
  jpeg_error_mgr pub;  // first, so that libjpeg's pointer is also ours
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void exitWithError(j_common_ptr info) {
  auto* error = reinterpret_cast<ErrorManager*>(info->err);
  (*info->err->format_message)(info, error->message);
  std::longjmp(error->jump, 1);
}

void ignoreMessage(j_common_ptr) {}

struct Scaler {
  jpeg_decompress_struct in{};
  jpeg_compress_struct out{};
  ErrorManager error{};
  std::vector<std::uint8_t> file;
  std::vector<JSAMPLE> pixels;
  unsigned char* encoded = nullptr;
  unsigned long encodedSize = 0;
  bool inCreated = false, outCreated = false;
  ~Scaler() {
    if (inCreated) jpeg_destroy_decompress(&in);
    if (outCreated) jpeg_destroy_compress(&out);
    std::free(encoded);
  }
};

}  // namespace

std::optional<ScaledCopy> scaledJpegCopy(platform::Files& files, const std::string& path, int maxSide,
                                         std::string& why) {
  if (pictureKindForPath(path) != PictureKind::Jpeg) {
    why = "only a JPEG picture can be made smaller.";
    return std::nullopt;
  }
  auto s = std::make_unique<Scaler>();
  try {
    s->file = platform::readWholeFile(files, path);
  } catch (const platform::FileError& error) {
    why = error.what();
    return std::nullopt;
  }
  s->in.err = jpeg_std_error(&s->error.pub);
  s->out.err = &s->error.pub;
  s->error.pub.error_exit = exitWithError;
  s->error.pub.output_message = ignoreMessage;
  if (setjmp(s->error.jump)) {
    why = s->error.message;
    return std::nullopt;
  }
  jpeg_create_decompress(&s->in);
  s->inCreated = true;
  jpeg_mem_src(&s->in, s->file.data(), static_cast<unsigned long>(s->file.size()));
  jpeg_read_header(&s->in, TRUE);
  s->in.out_color_space = JCS_RGB;
  s->in.scale_num = static_cast<unsigned>(dctScaleNumerator(static_cast<int>(s->in.image_width),
                                                            static_cast<int>(s->in.image_height), maxSide));
  s->in.scale_denom = 8;
  jpeg_start_decompress(&s->in);
  const JDIMENSION width = s->in.output_width, height = s->in.output_height;
  const std::size_t stride = static_cast<std::size_t>(width) * 3;
  s->pixels.resize(stride * height);
  while (s->in.output_scanline < height) {
    JSAMPROW row = s->pixels.data() + stride * s->in.output_scanline;
    jpeg_read_scanlines(&s->in, &row, 1);
  }
  jpeg_finish_decompress(&s->in);

  jpeg_create_compress(&s->out);
  s->outCreated = true;
  jpeg_mem_dest(&s->out, &s->encoded, &s->encodedSize);
  s->out.image_width = width;
  s->out.image_height = height;
  s->out.input_components = 3;
  s->out.in_color_space = JCS_RGB;
  jpeg_set_defaults(&s->out);
  jpeg_set_quality(&s->out, kScaledCopyQuality, TRUE);
  jpeg_start_compress(&s->out, TRUE);
  while (s->out.next_scanline < height) {
    JSAMPROW row = s->pixels.data() + stride * s->out.next_scanline;
    jpeg_write_scanlines(&s->out, &row, 1);
  }
  jpeg_finish_compress(&s->out);
  return ScaledCopy{std::string(reinterpret_cast<const char*>(s->encoded), s->encodedSize), static_cast<int>(width),
                    static_cast<int>(height)};
}

}  // namespace tx::picture
