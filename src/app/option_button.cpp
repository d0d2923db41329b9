// The main window's Options button: derive the save-to path, lay the
// dialog out for the Build For choice and show it.
#include "app/main_window.h"
#include "options/optform.h"

namespace tx::app {

void Tpfmain::optionbuttonClick() {
  optmenu.rootdlg = rootdlg;
  optmenu.frameHeight = formHost->frameHeight();
  optmenu.prepare({mainpicturebox.text, windowsbutton.checked, platform.files.programFolder(), formHost->screenHeight(),
                   !webbutton.checked},
                  picturechanged);
  formHost->showModal(optmenu);
  picturechanged = false;
  showPuzzleSystem();
}

}  // namespace tx::app
