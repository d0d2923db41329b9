#pragma once
// The files that a page playing in today's browsers needs beside it: the web
// player puzzle.js, and the opening picture, completion picture and sound
// that its params name. Those params keep the paths as typed, often on the
// maker's own disk; the web player finds the copies by file name instead.
#include <string>
#include <vector>

#include "make/make_puzzle.h"

namespace tx::make {

// When the page plays in today's browsers, copies each of those files into
// `outputFolder` unless a file of its name is there already (failed copies
// are ignored, as for the picture), and returns the names to publish with
// the page besides puzzle.class and the picture: "puzzle.js" first.
// Otherwise it does nothing and returns no names.
std::vector<std::string> placeWebCompanions(platform::Files& files, const BuildRequest& request,
                                            const std::string& outputFolder);

}  // namespace tx::make
