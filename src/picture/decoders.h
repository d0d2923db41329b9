#pragma once
// The decoders behind loadPicture, one per picture type. Each reads what its
// format needs to be validated and returns the picture's size in pixels, or
// throws BadPicture naming what is wrong. Failed reads of the file itself
// surface as platform::FileError.
#include <cstdint>
#include <stdexcept>

#include "picture/file_source.h"

namespace tx::picture {

class BadPicture : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

inline void require(bool condition, const char* what) {
  if (!condition) throw BadPicture(what);
}

struct PictureSize {
  int width = 0;
  int height = 0;
  std::int64_t jpegCoefficientBytes = 0;  // see PictureInfo
};

PictureSize readBmp(FileSource& file);
PictureSize readJpegHeader(FileSource& file);
PictureSize readGif(FileSource& file);
PictureSize readPngHeader(FileSource& file);
PictureSize readIco(FileSource& file);
PictureSize readWmf(FileSource& file);
PictureSize readEmf(FileSource& file);

}  // namespace tx::picture
