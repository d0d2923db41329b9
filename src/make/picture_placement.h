#pragma once
// Puts the puzzle picture beside the page of a web build.
#include <string>

#include "platform/files.h"

namespace tx::make {

// Copies `picture` into the folder part of `saveTo` unless a file of the
// picture's name is already there; nothing when `saveTo` is empty.
void pictureinrightplace(platform::Files& files, const std::string& picture, const std::string& saveTo);

}  // namespace tx::make
