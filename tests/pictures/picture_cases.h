#pragma once
// The valid picture files of the loading tests, each with the kind and size
// it must report. The robustness tests truncate and damage the same files.
#include <string>
#include <vector>

#include "app/picture/picture.h"
#include "pictures/picture_fixtures.h"

namespace tx::testing::pictures {

struct ValidPicture {
  std::string fileName;
  Bytes bytes;
  picture::PictureInfo expected;
};

std::vector<ValidPicture> validPictures();

}  // namespace tx::testing::pictures
