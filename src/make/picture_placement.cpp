#include "make/picture_placement.h"

#include "platform/paths.h"

namespace tx::make {

void pictureinrightplace(platform::Files& files, const std::string& picture, const std::string& outputFolder) {
  // Only the name is tested: a file of the picture's name already in the
  // output folder stays untouched, and a picture already there is not copied.
  const std::string target = outputFolder + paths::fileNamePart(picture);
  if (!files.fileExists(target)) files.copyFile(picture, target, false);
}

}  // namespace tx::make
