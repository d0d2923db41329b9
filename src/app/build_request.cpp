/*
 * Reads the main window's and options dialog's controls into build values: pageSettingsOf gathers
 * the page's size, grid and options, buildForOf picks the target from the radio buttons, and
 * buildRequestOf combines both with the paths and the puzzle system.
 */
#include "app/build_request.h"

#include "options/optform.h"
#include "platform/paths.h"

namespace tx::app {

make::PageSettings pageSettingsOf(const Tpfmain& window) {
  const auto& optmenu = window.optmenu;
  make::PageSettings settings;
  // The size is taken from the picture held in `image`, not from the path now typed in the picture
  // box.
  settings.width = window.image.width();
  settings.height = window.image.height();
  // Only the file name goes into the page; the full path goes into `request.picture`.
  settings.pictureName = paths::fileNamePart(window.mainpicturebox.text);
  settings.columns = window.columns.value();
  settings.rows = window.rows.value();
  settings.allowThumbnail = optmenu.thumbbox.checked;
  settings.prescrambled = optmenu.prescrambledbox.checked;
  settings.completion = optmenu.closebox.text;
  settings.title = optmenu.titlebox.text;
  settings.sound = optmenu.soundbox.text;
  settings.repeatSound = optmenu.loopbutton.checked;
  settings.opening = optmenu.openbox.text;
  settings.playsInBrowsers = optmenu.modernpagebox.checked;
  return settings;
}

make::BuildFor buildForOf(const Tpfmain& window) {
  // Web Page is checked first, then Windows; with neither checked, the result is Both.
  return window.webbutton.checked       ? make::BuildFor::WebPage
         : window.windowsbutton.checked ? make::BuildFor::Windows
                                        : make::BuildFor::Both;
}

make::BuildRequest buildRequestOf(const Tpfmain& window) {
  const auto& optmenu = window.optmenu;
  make::BuildRequest request;
  request.buildFor = buildForOf(window);
  request.picture = window.mainpicturebox.text;
  request.saveTo = optmenu.outputbox.text;
  request.programFolder = window.platform.files.programFolder();
  request.tempexefile = window.tempexefile;
  request.page = pageSettingsOf(window);
  request.system = window.puzzleSystem();
  request.mailPage = optmenu.mailpagebox.checked;
  return request;
}

}  // namespace tx::app
