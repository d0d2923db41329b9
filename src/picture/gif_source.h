#pragma once
// giflib over a FileSource, for the header check and the scaled copy.
#include <gif_lib.h>

#include <memory>
#include <string>

#include "picture/file_source.h"

namespace tx::picture {

struct GifReadContext {
  FileSource* file = nullptr;
  bool failed = false;  // the file itself could not be read
  std::string error;
};

struct GifCloser {
  void operator()(GifFileType* gif) const {
    int ignored = 0;
    DGifCloseFile(gif, &ignored);
  }
};
using GifHandle = std::unique_ptr<GifFileType, GifCloser>;

// giflib reading through `context`, which must outlive the handle; throws
// BadPicture, or platform::FileError when the file cannot be read.
GifHandle openGif(GifReadContext& context);
// Throws for a giflib call that did not return GIF_OK.
void checkGif(GifFileType* gif, const GifReadContext& context, int result);

}  // namespace tx::picture
