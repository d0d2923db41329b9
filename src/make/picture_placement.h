#pragma once
// Puts the puzzle picture beside the page of a web build.
#include <string>

#include "platform/files.h"

namespace tx::make {

// Copies `picture` into `outputFolder` (empty: the current folder) unless a
// file of the picture's name is already there.
void pictureinrightplace(platform::Files& files, const std::string& picture, const std::string& outputFolder);

}  // namespace tx::make
