/*
 * Gives each carried file a name that no other carried file has, ignoring A-to-Z case. One Namer
 * serves a whole call and remembers every path it named and the name it gave; a clashing file name
 * is numbered from 2 upward until it is free. Files are named in the fixed order picture, opening,
 * completion, sound, so earlier files keep their plain names.
 */
#include "package/carried_names.h"

#include <vector>

#include "package/web_address.h"
#include "platform/paths.h"

namespace tx::package {

namespace {

// "IMG_0001.JPG" and 2 give "IMG_0001-2.JPG"; a name without an extension
// (or one that starts with its only dot) takes the number at its end.
std::string numbered(const std::string& name, int number) {
  const auto dot = name.rfind('.');
  // Only the last dot counts: "a.tar.gz" with 2 gives "a.tar-2.gz", and ".profile" gives
  // ".profile-2".
  const auto stemEnd = dot == std::string::npos || dot == 0 ? name.size() : dot;
  return name.substr(0, stemEnd) + "-" + std::to_string(number) + name.substr(stemEnd);
}

class Namer {
 public:
  std::string nameFor(const std::string& path) {
    // An empty path is not carried, takes no name and so blocks none.
    if (path.empty()) return {};
    for (const auto& given : given_)
      if (given.path == path) return given.name;
    const std::string name = paths::fileNamePart(path);
    std::string candidate = name;
    // "IMG_0001.JPG" already given to another path tries "IMG_0001-2.JPG", then "-3", and so on.
    for (int number = 2; taken(candidate); ++number) candidate = numbered(name, number);
    given_.push_back({path, candidate});
    return candidate;
  }

 private:
  struct Given {
    std::string path;
    std::string name;
  };
  bool taken(const std::string& name) const {
    for (const auto& given : given_)
      if (paths::equalsIgnoringCaseAZ(given.name, name)) return true;
    return false;
  }
  std::vector<Given> given_;
};

}  // namespace

CarriedNames carriedNames(const std::string& picture, const std::string& opening, const std::string& completion,
                          const std::string& sound) {
  Namer namer;
  CarriedNames names;
  names.picture = namer.nameFor(picture);
  names.opening = namer.nameFor(opening);
  names.completion = isWebAddress(completion) ? std::string() : namer.nameFor(completion);
  names.sound = namer.nameFor(sound);
  return names;
}

}  // namespace tx::package
