/*
 * Loads through loadPicture; a failure records its reason and keeps the held picture, while a
 * success replaces it.
 */
#include "picture/picture.h"

namespace tx::picture {

bool PictureHolder::load(platform::Files& files, const std::string& path) {
  const PictureLoad result = loadPicture(files, path);
  if (!result) {
    lastError_ = result.error();
    lastErrorDetail_ = result.detail();
    return false;
  }
  picture_ = result.info();
  lastErrorDetail_.clear();
  return true;
}

}  // namespace tx::picture
