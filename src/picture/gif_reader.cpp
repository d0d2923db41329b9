// GIF through giflib. The size is the logical screen size from the header,
// whatever the size of the frames drawn on it. giflib must read the header,
// the global colour table and the records up to and including the first
// image: its descriptor, its local colour table and its compressed data
// blocks through their terminator. The data blocks are walked, not decoded,
// so no buffer is ever sized from a header. A graphic control extension of
// the wrong size before the image is refused (formats::kGifGraphicControlSize).
#include <string>

#include "formats/picture_header.h"
#include "picture/decoders.h"
#include "picture/gif_source.h"

namespace tx::picture {

namespace {

class GifWalk {
 public:
  GifWalk(GifFileType* gif, const GifReadContext& context) : gif_(gif), context_(context) {}

  // Reads records until the first image's data has been read through.
  void throughFirstImage() {
    for (;;) {
      GifRecordType record = UNDEFINED_RECORD_TYPE;
      check(DGifGetRecordType(gif_, &record));
      switch (record) {
        case EXTENSION_RECORD_TYPE: skipExtension(); break;
        case IMAGE_DESC_RECORD_TYPE: skipImage(); return;
        case TERMINATE_RECORD_TYPE: throw BadPicture("gif: no image before the trailer");
        default: throw BadPicture("gif: unknown record");
      }
    }
  }

 private:
  void skipExtension() {
    int code = 0;
    GifByteType* block = nullptr;
    check(DGifGetExtension(gif_, &code, &block));
    if (code == GRAPHICS_EXT_FUNC_CODE && (block == nullptr || block[0] != formats::kGifGraphicControlSize))
      throw BadPicture("gif: a graphic control extension of the wrong size");
    while (block != nullptr) check(DGifGetExtensionNext(gif_, &block));
  }

  void skipImage() {
    check(DGifGetImageDesc(gif_));
    int codeSize = 0;
    GifByteType* block = nullptr;
    check(DGifGetCode(gif_, &codeSize, &block));
    while (block != nullptr) check(DGifGetCodeNext(gif_, &block));
  }

  void check(int result) const { checkGif(gif_, context_, result); }

  GifFileType* gif_;
  const GifReadContext& context_;
};

int readFromFile(GifFileType* gif, GifByteType* buffer, int length) {
  auto* context = static_cast<GifReadContext*>(gif->UserData);
  if (length <= 0) return 0;
  try {
    return static_cast<int>(context->file->readNext(std::span(buffer, static_cast<std::size_t>(length))));
  } catch (const std::exception& e) {
    context->failed = true;
    context->error = e.what();
    return 0;
  }
}

}  // namespace

GifHandle openGif(GifReadContext& context) {
  int error = 0;
  GifHandle gif(DGifOpen(&context, readFromFile, &error));
  if (!gif) {
    if (context.failed) throw platform::FileError(context.error, "");
    const char* message = GifErrorString(error);
    throw BadPicture(std::string("gif: ") + (message ? message : "cannot open"));
  }
  return gif;
}

void checkGif(GifFileType* gif, const GifReadContext& context, int result) {
  if (result == GIF_OK) return;
  if (context.failed) throw platform::FileError(context.error, "");
  const char* message = GifErrorString(gif->Error);
  throw BadPicture(std::string("gif: ") + (message ? message : "read failed"));
}

PictureSize readGif(FileSource& file) {
  GifReadContext context;
  context.file = &file;
  const GifHandle gif = openGif(context);
  GifWalk(gif.get(), context).throughFirstImage();
  return {gif->SWidth, gif->SHeight};
}

}  // namespace tx::picture
