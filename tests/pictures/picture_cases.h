#pragma once
// The valid picture files of the loading tests, each with the kind and size
// it must report. The robustness tests truncate and damage the same files.
#include <string>
#include <vector>

#include "picture/picture.h"
#include "pictures/picture_fixtures.h"

namespace tx::testing::pictures {

struct ValidPicture {
  std::string fileName;
  Bytes bytes;
  picture::PictureInfo expected;
  // The shortest prefix of the file that loads: the whole file, except for
  // a JPEG or a PNG (its header) and a GIF (up to the end of its first image).
  std::size_t loadsFrom = 0;
};

std::vector<ValidPicture> validPictures();

// A PNG's signature, IHDR chunk and CRC: all that the loader reads.
inline constexpr std::size_t kPngHeaderLength = 8 + 8 + 13 + 4;

}  // namespace tx::testing::pictures
