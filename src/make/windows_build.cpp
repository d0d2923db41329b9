// The Windows and Both branch of Make Puzzle.
#include "app/main_window.h"

namespace tx::app {

std::optional<std::string> Tpfmain::windowsBuild(const std::string&, PageOutcome) {
  // Packaging puzzle programs is not in this build yet: say so plainly
  // rather than claim a puzzle.
  platform.ui.setCursor(platform::Cursor::Default);
  platform.ui.messageBox("Windows puzzles cannot be made by this build yet.", "Puzzle Not Built",
                         platform::Buttons::Ok, platform::Icon::Stop);
  compilebutton.enabled = true;
  return std::nullopt;
}

}  // namespace tx::app
