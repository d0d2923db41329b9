#include "make/web_companions.h"

#include <algorithm>

#include "app/main_window.h"
#include "options/optform.h"
#include "platform/paths.h"

namespace tx::app {

std::vector<std::string> placeWebCompanions(Tpfmain& main, const std::string& outputFolder) {
  const auto& options = main.optmenu;
  if (!options.modernpagebox.checked) return {};
  auto& files = main.platform.files;
  const auto placeBeside = [&](const std::string& from, const std::string& name) {
    if (!files.fileExists(outputFolder + name)) files.copyFile(from, outputFolder + name, true);
  };

  std::vector<std::string> names{"puzzle.js"};
  placeBeside(files.programFolder() + "puzzle.js", "puzzle.js");
  // A web address is opened, not published; a value that names no file is left to the player.
  const bool completionIsFile = !options::isWebAddress(options.closebox.text);
  for (const std::string& path : {options.openbox.text, completionIsFile ? options.closebox.text : std::string(),
                                  options.soundbox.text}) {
    const std::string name = paths::fileNamePart(path);
    if (name.empty() || !files.fileExists(path) || std::ranges::find(names, name) != names.end()) continue;
    placeBeside(path, name);
    names.push_back(name);
  }
  return names;
}

}  // namespace tx::app
