#pragma once
// The files a web page puzzle needs beside its page: the picture, the
// applet "puzzle.class" and, when the page plays in today's browsers, the
// web player puzzle.js with the opening picture, completion picture and
// sound that its params name. Those params keep the paths as typed, often
// on the maker's own disk; the web player finds the copies by file name.
#include <string>
#include <vector>

#include "make/make_puzzle.h"
#include "make/summaries.h"

namespace tx::make {

// The settings as the page is written. A page that plays in today's
// browsers names the copies beside it (and the container's members, which
// go by file name) in its opening, sound and goto params, not the paths on
// the maker's disk that a browser could only fail to fetch; a web address
// stays as typed. The applet page keeps every text as typed. Either page
// names a file by its carried name (package/carried_names.h) where that
// differs from its file name, as the container and the copies do.
PageSettings publishedPage(const PageSettings& settings, const std::string& picture);
// The settings as the page travels inside the puzzle program, whichever
// page is written beside the picture: every file by its carried name alone,
// since the players look the members up by that name, and the folders of
// the maker's machine stay on it.
PageSettings carriedPage(const PageSettings& settings, const std::string& picture);

// Copies each of those files into `outputFolder` unless a file of its name
// is there already (failed copies are ignored), and returns the names to
// publish with the page besides puzzle.class and the picture: "puzzle.js"
// first, none for a page of the applet alone.
FileNames placeWebPage(platform::Files& files, const BuildRequest& request, const std::string& outputFolder);

}  // namespace tx::make
