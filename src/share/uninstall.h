#pragma once
// Uninstall. A program that a package or the installer put in place is
// removed by them: Uninstall says how (the package manager's command), or
// starts the installer's own uninstaller, and deletes nothing itself. A copy
// the user put somewhere is removed as before: after a confirmation, the
// running program's own file is deleted, and the message names what was
// deleted and which of the program's companion files stay beside it. The
// puzzles made and any folder stay where they are.
#include "platform/platform.h"
#include "share/uninstall_installer.h"

namespace tx::share {

inline constexpr const char* kUninstallCaption = "Uninstall Tessellix";

// True when the program must now end: the user agreed and its file was
// deleted (or could not be), or the installer's uninstaller was started and
// needs the program's files free.
bool uninstall(platform::Platform& platform, const SystemPlaces& places = {});

}  // namespace tx::share
