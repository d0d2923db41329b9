// GIF through giflib. The size is the logical screen size from the header,
// whatever the size of the frames drawn on it. giflib must read the header,
// the global colour table and the records up to and including the first
// image: its descriptor, its local colour table and its compressed data
// blocks through their terminator. The data blocks are walked, not decoded,
// so no buffer is ever sized from a header.
#include <gif_lib.h>

#include <memory>
#include <string>

#include "picture/decoders.h"

namespace tx::picture {

namespace {

struct ReadContext {
  FileSource* file = nullptr;
  bool failed = false;
  std::string error;
};

int readFromFile(GifFileType* gif, GifByteType* buffer, int length) {
  auto* context = static_cast<ReadContext*>(gif->UserData);
  if (length <= 0) return 0;
  try {
    return static_cast<int>(context->file->readNext(std::span(buffer, static_cast<std::size_t>(length))));
  } catch (const std::exception& e) {
    context->failed = true;
    context->error = e.what();
    return 0;
  }
}

struct GifCloser {
  void operator()(GifFileType* gif) const {
    int ignored = 0;
    DGifCloseFile(gif, &ignored);
  }
};
using GifHandle = std::unique_ptr<GifFileType, GifCloser>;

class GifWalk {
 public:
  GifWalk(GifFileType* gif, const ReadContext& context) : gif_(gif), context_(context) {}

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
    while (block != nullptr) check(DGifGetExtensionNext(gif_, &block));
  }

  void skipImage() {
    check(DGifGetImageDesc(gif_));
    int codeSize = 0;
    GifByteType* block = nullptr;
    check(DGifGetCode(gif_, &codeSize, &block));
    while (block != nullptr) check(DGifGetCodeNext(gif_, &block));
  }

  void check(int result) const {
    if (result == GIF_OK) return;
    if (context_.failed) throw platform::FileError(context_.error, "");
    const char* message = GifErrorString(gif_->Error);
    throw BadPicture(std::string("gif: ") + (message ? message : "read failed"));
  }

  GifFileType* gif_;
  const ReadContext& context_;
};

}  // namespace

PictureSize readGif(FileSource& file) {
  ReadContext context;
  context.file = &file;
  int error = 0;
  const GifHandle gif(DGifOpen(&context, readFromFile, &error));
  if (!gif) {
    if (context.failed) throw platform::FileError(context.error, "");
    const char* message = GifErrorString(error);
    throw BadPicture(std::string("gif: ") + (message ? message : "cannot open"));
  }
  GifWalk(gif.get(), context).throughFirstImage();
  return {gif->SWidth, gif->SHeight};
}

}  // namespace tx::picture
