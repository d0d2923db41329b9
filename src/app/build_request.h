#pragma once
// What the main window's and the options dialog's controls say a build is
// made of, read as they stand at this moment.
#include "app/main_window.h"
#include "make/make_puzzle.h"

namespace tx::app {

make::PageSettings pageSettingsOf(const Tpfmain& window);

// The Build For choice of the main window.
make::BuildFor buildForOf(const Tpfmain& window);

// The request for the build that Make Puzzle starts: the controls, the
// save-to path as it stands in the options dialog, and `tempexefile`.
make::BuildRequest buildRequestOf(const Tpfmain& window);

}  // namespace tx::app
