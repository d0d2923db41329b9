// tessellix: the desktop program. Start-up creates the main window, the
// options dialog and the hidden base dialog form, shows the main window and
// runs the event loop until it closes.
#include <FL/Fl.H>
#include <FL/x.H>

#include <iostream>

#include "platform/termination.h"
#include "app/application.h"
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

int main() {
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
  tx::view::FltkFormHost host(ui);
  application.pfmain.formHost = &host;
  host.runMain(application.pfmain);
  return 0;
}
