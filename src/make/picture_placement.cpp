// Puts the puzzle picture beside the page of a web build.
#include "app/main_window.h"
#include "options/optform.h"
#include "platform/paths.h"

namespace tx::app {

void Tpfmain::pictureinrightplace() {
  const std::string& saveTo = optmenu.outputbox.text;
  if (saveTo.empty()) return;
  // Only the name is tested: a file of the picture's name already in the
  // output folder stays untouched, and a picture already there is not copied.
  const std::string target = paths::folderPart(saveTo) + paths::fileNamePart(mainpicturebox.text);
  if (!platform.files.fileExists(target)) platform.files.copyFile(mainpicturebox.text, target, false);
}

}  // namespace tx::app
