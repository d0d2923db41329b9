// The Windows and Both branch of Make Puzzle: the container, the
// self-extracting program and, for Both, the web page's companions.
#include <exception>

#include "app/app_info.h"
#include "app/main_window.h"
#include "make/summaries.h"
#include "make/web_companions.h"
#include "options/optform.h"
#include "package/compiler.h"

namespace tx::app {

std::optional<std::string> Tpfmain::windowsBuild(const std::string& outputFolder, PageOutcome page) {
  auto& files = platform.files;
  const bool both = bothbutton.checked;
  const std::string programFolder = files.programFolder();
  make::FileNames publishToo;
  if (both) {
    pictureinrightplace();
    if (!files.fileExists(outputFolder + "puzzle.class"))
      files.copyFile(programFolder + "puzzle.class", outputFolder + "puzzle.class", true);
    publishToo = placeWebCompanions(*this, outputFolder);
  }

  const package::ContainerInputs inputs{tempexefile,         mainpicturebox.text, optmenu.openbox.text,
                                        optmenu.closebox.text, optmenu.soundbox.text, programFolder};
  exebuilt = package::buildcontainer(platform, inputs, htmlfile);
  platform.ui.setCursor(platform::Cursor::Hourglass);
  if (exebuilt) {
    try {
      makesfx();
    } catch (const std::exception& error) {
      // The window must not stay stuck: report, restore the cursor and Make Puzzle.
      if (!both && page != PageOutcome::KeptExisting) files.deleteFile(htmlfile);
      platform.ui.setCursor(platform::Cursor::Default);
      platform.ui.messageBox(error.what(), kApplicationTitle, platform::Buttons::Ok, platform::Icon::Stop);
      compilebutton.enabled = true;
      return std::nullopt;
    }
  }

  if (both) {
    return exebuilt ? make::bothSummary(mainpicturebox.text, htmlfile, exefile, publishToo)
                    : make::bothWindowsNotBuiltSummary(mainpicturebox.text, htmlfile, publishToo);
  }
  // The page was needed only as the container's first member; a page the
  // user chose to keep is not ours to delete.
  if (page != PageOutcome::KeptExisting) files.deleteFile(htmlfile);
  return exebuilt ? make::windowsSummary(exefile) : make::windowsNotBuiltSummary();
}

}  // namespace tx::app
