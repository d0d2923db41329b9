#include "app/build_request.h"

#include "options/optform.h"
#include "package/web_address.h"
#include "platform/paths.h"

namespace tx::app {

make::PageSettings pageSettingsOf(const Tpfmain& window) {
  const auto& optmenu = window.optmenu;
  make::PageSettings settings;
  settings.width = window.image.width();
  settings.height = window.image.height();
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
  if (settings.playsInBrowsers) {
    // The page that plays in browsers names the copies beside it (and the
    // container's members, which go by file name) rather than paths on the
    // maker's disk, which a browser could only fail to fetch.
    for (std::string* value : {&settings.opening, &settings.sound}) *value = paths::fileNamePart(*value);
    if (!package::isWebAddress(settings.completion)) settings.completion = paths::fileNamePart(settings.completion);
  }
  return settings;
}

make::BuildRequest buildRequestOf(const Tpfmain& window) {
  const auto& optmenu = window.optmenu;
  make::BuildRequest request;
  request.buildFor = window.webbutton.checked       ? make::BuildFor::WebPage
                     : window.windowsbutton.checked ? make::BuildFor::Windows
                                                    : make::BuildFor::Both;
  request.picture = window.mainpicturebox.text;
  request.saveTo = optmenu.outputbox.text;
  request.programFolder = window.platform.files.programFolder();
  request.tempexefile = window.tempexefile;
  request.page = pageSettingsOf(window);
  request.opening = optmenu.openbox.text;
  request.completion = optmenu.closebox.text;
  request.sound = optmenu.soundbox.text;
  request.system = window.puzzleSystem;
  request.mailPage = optmenu.mailpagebox.checked;
  return request;
}

}  // namespace tx::app
