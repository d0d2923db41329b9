// Writes the puzzle page from the main window's and the options dialog's
// controls, as they stand at this moment.
#include "app/main_window.h"
#include "make/puzzle_page.h"
#include "options/optform.h"
#include "platform/paths.h"

namespace tx::app {

Tpfmain::PageOutcome Tpfmain::makehtml(const std::string& path) {
  auto& files = platform.files;
  if (files.fileExists(path)) {
    const auto answer = platform.ui.messageBox("File: " + path + " already exists.  Overwrite?", "File Exists",
                                               platform::Buttons::YesNo, platform::Icon::Plain);
    // Keeping the existing page is no failure: the build goes on with it.
    if (answer != platform::Answer::Yes) return PageOutcome::KeptExisting;
  }

  make::PageSettings settings;
  settings.width = image.width();
  settings.height = image.height();
  settings.pictureName = paths::fileNamePart(mainpicturebox.text);
  settings.columns = columns.value();
  settings.rows = rows.value();
  settings.allowThumbnail = optmenu.thumbbox.checked;
  settings.prescrambled = optmenu.prescrambledbox.checked;
  settings.completion = optmenu.closebox.text;
  settings.title = optmenu.titlebox.text;
  settings.sound = optmenu.soundbox.text;
  settings.repeatSound = optmenu.loopbutton.checked;
  settings.opening = optmenu.openbox.text;
  settings.playsInBrowsers = optmenu.modernpagebox.checked;

  const std::string page = make::puzzlePageText(settings);
  const bool written = platform::writeWholeFile(
      files, path, std::span(reinterpret_cast<const std::uint8_t*>(page.data()), page.size()));
  return written ? PageOutcome::Written : PageOutcome::NotWritten;
}

}  // namespace tx::app
