#pragma once
// The program's forms in the order start-up creates them: the main window,
// the options dialog (hidden), then the hidden base dialog form whose colour
// both windows take. They live as long as the program.
#include "app/main_window.h"
#include "app/rootdlg.h"
#include "options/optform.h"

namespace tx::app {

class Application {
 public:
  explicit Application(platform::Platform& platform)
      : platform(platform), pfmain(platform, optmenu), optmenu(platform, pfmain.getfile) {
    pfmain.rootdlg = &rootdlg;
    optmenu.rootdlg = &rootdlg;
  }

  platform::Platform& platform;
  Tpfmain pfmain;
  options::Toptmenu optmenu;
  Trootdlg rootdlg;
};

}  // namespace tx::app
