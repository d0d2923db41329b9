#include "share/uninstall.h"

#include "formats/app_info.h"

namespace tx::share {

bool uninstall(platform::Platform& platform) {
  using platform::Answer;
  using platform::Buttons;
  using platform::Icon;
  if (platform.ui.messageBox("Are you sure you want to uninstall Tessellix?", "Uninstall Tessellix?", Buttons::YesNo,
                             Icon::Plain) != Answer::Yes)
    return false;
  // Saying "removed" when the file is still there would mislead: a refused
  // deletion is named. The program ends either way, as the user asked.
  const std::string program = platform.files.programFile();
  const bool removed = platform.files.deleteFile(program);
  platform.ui.messageBox(removed ? "Tessellix has been removed."
                                 : "Tessellix could not be removed: " + program + " could not be deleted.",
                         formats::kApplicationTitle, Buttons::Ok, Icon::Plain);
  return true;
}

}  // namespace tx::share
