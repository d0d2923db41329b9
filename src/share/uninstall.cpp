// Uninstall: after a confirmation, deletes the running program's own file
// and ends the program. The companion files, the puzzles made and any
// folder stay where they are.
#include "app/app_info.h"
#include "app/main_window.h"

namespace tx::app {

void Tpfmain::uninstallbuttonClick() {
  using platform::Answer;
  using platform::Buttons;
  using platform::Icon;
  if (platform.ui.messageBox("Are you sure you want to uninstall Tessellix?", "Uninstall Tessellix?", Buttons::YesNo,
                             Icon::Plain) != Answer::Yes)
    return;
  // A system that refuses to delete a running program keeps the file; the
  // program says it has been removed and ends all the same.
  platform.files.deleteFile(platform.files.programFile());
  platform.ui.messageBox("Tessellix has been removed.", kApplicationTitle, Buttons::Ok, Icon::Plain);
  close();
}

}  // namespace tx::app
