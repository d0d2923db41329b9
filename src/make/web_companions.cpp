#include "make/web_companions.h"

#include <algorithm>

#include "make/picture_placement.h"
#include "package/carried_names.h"
#include "platform/paths.h"

namespace tx::make {

namespace {

// Sets each file's value with `name(value, carried)`; `carried` is empty
// where there is no file (a web address stays as typed).
template <typename Naming>
PageSettings withCarriedNames(const PageSettings& settings, const std::string& picture, Naming name) {
  PageSettings page = settings;
  const package::CarriedNames names =
      package::carriedNames(picture, settings.opening, settings.completion, settings.sound);
  name(page.opening, names.opening);
  name(page.completion, names.completion);
  name(page.sound, names.sound);
  return page;
}

}  // namespace

PageSettings carriedPage(const PageSettings& settings, const std::string& picture) {
  return withCarriedNames(settings, picture, [](std::string& value, const std::string& carried) {
    if (!carried.empty()) value = carried;
  });
}

PageSettings publishedPage(const PageSettings& settings, const std::string& picture) {
  // Each file's value on the page: its carried name, or for the applet page
  // the text as typed while that still names the file the puzzle carries.
  return withCarriedNames(settings, picture, [&settings](std::string& value, const std::string& carried) {
    if (carried.empty()) return;
    if (settings.playsInBrowsers || carried != paths::fileNamePart(value)) value = carried;
  });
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
  const package::CarriedNames carried = package::carriedNames(request.picture, page.opening, page.completion, page.sound);
  const std::pair<const std::string&, const std::string&> extras[] = {
      {page.opening, carried.opening}, {page.completion, carried.completion}, {page.sound, carried.sound}};
  for (const auto& [path, name] : extras) {
    if (name.empty() || !files.fileExists(path) || std::ranges::find(names, name) != names.end()) continue;
    // The picture is placed under its own name already.
    if (name == carried.picture) continue;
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
