#include "make/web_companions.h"

#include <algorithm>

#include "package/web_address.h"
#include "platform/paths.h"

namespace tx::make {

std::vector<std::string> placeWebCompanions(platform::Files& files, const BuildRequest& request,
                                            const std::string& outputFolder) {
  if (!request.page.playsInBrowsers) return {};
  const auto placeBeside = [&](const std::string& from, const std::string& name) {
    if (!files.fileExists(outputFolder + name)) files.copyFile(from, outputFolder + name, true);
  };

  std::vector<std::string> names{"puzzle.js"};
  placeBeside(request.programFolder + "puzzle.js", "puzzle.js");
  // A web address is opened, not published; a value that names no file is left to the player.
  const bool completionIsFile = !package::isWebAddress(request.completion);
  for (const std::string& path : {request.opening, completionIsFile ? request.completion : std::string(),
                                  request.sound}) {
    const std::string name = paths::fileNamePart(path);
    if (name.empty() || !files.fileExists(path) || std::ranges::find(names, name) != names.end()) continue;
    placeBeside(path, name);
    names.push_back(name);
  }
  return names;
}

}  // namespace tx::make
