// Test Puzzle, Send To A Friend, Help and Uninstall: not built yet.
#include "app/main_window.h"

namespace tx::app {

void Tpfmain::testbuttonClick() {}
void Tpfmain::tellbuttonClick() {}
void Tpfmain::helpbuttonClick() {}
void Tpfmain::uninstallbuttonClick() {}

}  // namespace tx::app
