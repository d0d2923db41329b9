// Make Puzzle: not built yet.
#include "app/main_window.h"

namespace tx::app {

void Tpfmain::compilebuttonClick() {}
bool Tpfmain::makehtml(const std::string&) { return false; }

}  // namespace tx::app
