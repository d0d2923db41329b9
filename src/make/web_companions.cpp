#include "make/web_companions.h"

#include <algorithm>

#include "make/picture_placement.h"
#include "package/web_address.h"
#include "platform/paths.h"

namespace tx::make {

PageSettings carriedPage(const PageSettings& settings) {
  PageSettings page = settings;
  page.opening = paths::fileNamePart(page.opening);
  page.sound = paths::fileNamePart(page.sound);
  if (!package::isWebAddress(page.completion)) page.completion = paths::fileNamePart(page.completion);
  return page;
}

PageSettings publishedPage(const PageSettings& settings) {
  return settings.playsInBrowsers ? carriedPage(settings) : settings;
}

namespace {

// The files only a page playing in today's browsers needs.
FileNames placeWebCompanions(platform::Files& files, const BuildRequest& request, const std::string& outputFolder) {
  if (!request.page.playsInBrowsers) return {};
  const auto placeBeside = [&](const std::string& from, const std::string& name) {
    if (!files.fileExists(outputFolder + name)) files.copyFile(from, outputFolder + name, true);
  };

  FileNames names{"puzzle.js"};
  placeBeside(request.programFolder + "puzzle.js", "puzzle.js");
  // A web address is opened, not published; a value that names no file is left to the player.
  const auto& page = request.page;
  const bool completionIsFile = !package::isWebAddress(page.completion);
  for (const std::string& path : {page.opening, completionIsFile ? page.completion : std::string(), page.sound}) {
    const std::string name = paths::fileNamePart(path);
    if (name.empty() || !files.fileExists(path) || std::ranges::find(names, name) != names.end()) continue;
    placeBeside(path, name);
    names.push_back(name);
  }
  return names;
}

}  // namespace

FileNames placeWebPage(platform::Files& files, const BuildRequest& request, const std::string& outputFolder) {
  pictureinrightplace(files, request.picture, outputFolder);
  if (!files.fileExists(outputFolder + "puzzle.class"))
    files.copyFile(request.programFolder + "puzzle.class", outputFolder + "puzzle.class", true);
  return placeWebCompanions(files, request, outputFolder);
}

}  // namespace tx::make
