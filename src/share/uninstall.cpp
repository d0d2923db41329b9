// Uninstall: after a confirmation, deletes the running program's own file
// and ends the program. The companion files, the puzzles made and any
// folder stay where they are.
#include "app_info.h"
#include "app/main_window.h"

namespace tx::app {

void Tpfmain::uninstallbuttonClick() {
  using platform::Answer;
  using platform::Buttons;
  using platform::Icon;
  if (platform.ui.messageBox("Are you sure you want to uninstall Tessellix?", "Uninstall Tessellix?", Buttons::YesNo,
                             Icon::Plain) != Answer::Yes)
    return;
  // Saying "removed" when the file is still there would mislead: a refused
  // deletion is named. The program ends either way, as the user asked.
  const std::string program = platform.files.programFile();
  const bool removed = platform.files.deleteFile(program);
  platform.ui.messageBox(removed ? "Tessellix has been removed."
                                 : "Tessellix could not be removed: " + program + " could not be deleted.",
                         kApplicationTitle, Buttons::Ok, Icon::Plain);
  close();
}

}  // namespace tx::app
