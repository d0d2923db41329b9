#pragma once
// The names a puzzle carries its files under. The players, the web page's
// folder and the one-file page all find a carried file by its file name, and
// cameras give different photos the same names: a/IMG_0001.JPG as the
// picture and b/IMG_0001.JPG as the completion picture would both answer to
// "IMG_0001.JPG", and the friend would see the picture twice. So every
// carried file gets a name of its own, and every output uses that name.
#include <string>

namespace tx::package {

// One name per carried file; empty for a file that is not carried (an
// empty field, or a completion that is a web address).
struct CarriedNames {
  std::string picture;
  std::string opening;
  std::string completion;
  std::string sound;
};

// The picture keeps its file name. Each later file (opening, completion,
// sound, in that order) keeps its file name too, unless an earlier file of
// another path has that name, compared ignoring the case of A to Z (as
// Windows, the players and a web server on Windows compare names): then it
// gets the first free name of the form "IMG_0001-2.JPG", "IMG_0001-3.JPG".
// One path chosen twice is one file and keeps one name.
CarriedNames carriedNames(const std::string& picture, const std::string& opening, const std::string& completion,
                          const std::string& sound);

}  // namespace tx::package
