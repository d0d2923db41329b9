#pragma once
// Uninstall: after a confirmation, deletes the running program's own file.
// The companion files, the puzzles made and any folder stay where they are.
#include "platform/platform.h"

namespace tx::share {

// Asks first; true when the user agreed, and the program must then end
// whether or not its file could be deleted.
bool uninstall(platform::Platform& platform);

}  // namespace tx::share
