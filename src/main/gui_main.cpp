// tessellix [PICTURE]: the desktop program. Start-up creates the main
// window, the options dialog and the hidden base dialog form, puts PICTURE
// into the picture box, shows the main window and runs the event loop until
// it closes.
#include <FL/Fl.H>
#include <FL/x.H>

#include <iostream>
#include <string>
#include <vector>

#include "platform/termination.h"
#include "app/application.h"
#include "app/start_arguments.h"
#include "views/fltk/fltk_form_host.h"
#include "platform/fltk_ui.h"

namespace {

// FLTK would end the process with a terse message of its own; say plainly
// what is missing and what works without it.
bool displayAvailable() {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return false;
  XCloseDisplay(display);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (!displayAvailable()) {
    std::cerr << "tessellix: no display found; without a desktop use the console front end, tessellix-cli (try "
                 "tessellix-cli --help).\n";
    return 1;
  }
  Fl::get_system_colors();
  Fl::visual(FL_DOUBLE | FL_INDEX);

  tx::platform::NativeFiles files;
  const tx::platform::CleanUpOnTermination cleanUp(files);
  files.sweepStaleFolders();
  tx::platform::NativeShell shell;
  tx::platform::FltkUi ui;
  tx::platform::Platform platform{files, shell, ui};
  tx::app::Application application(platform);
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  const tx::app::StartArguments start = tx::app::readStartArguments(arguments);
  if (const std::string note = tx::app::ignoredArgumentsNote(start); !note.empty()) std::cerr << note << "\n";
  tx::app::applyStartArguments(application.pfmain, start);
  tx::view::FltkFormHost host(ui);
  application.pfmain.formHost = &host;
  host.runMain(application.pfmain);
  return 0;
}
