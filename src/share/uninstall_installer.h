#pragma once
// Who put the running program where it is. A program that a package
// manager or an installer put there is removed by them, whole: its package
// record, its links on PATH, its menu entry, its other files. Deleting its
// file from under them would leave a registered package with a dangling
// command, or an "Apps & features" entry that points at nothing.
#include <string>

#include "platform/files.h"

namespace tx::share {

// Where the system keeps its records: "/" on a running system; tests give a
// folder laid out as a system's root, holding what a package install leaves.
struct SystemPlaces {
  std::string root = "/";
};

enum class InstalledBy {
  Nobody,         // a copy the user put there: the program deletes its own file
  DebianPackage,  // dpkg lists the program file as one of a package's files
  WindowsSetup,   // the installer's uninstaller stands beside the program
};

struct Installation {
  InstalledBy by = InstalledBy::Nobody;
  std::string package;      // DebianPackage: the package's name, without its architecture
  std::string uninstaller;  // WindowsSetup: the uninstaller's full path
};

// The name the Windows installer gives its uninstaller, beside the programs.
inline constexpr const char* kSetupUninstaller = "Uninstall.exe";

// How the program file at `programFile` (a full path as the system names
// the running program) came to be there.
Installation installationOf(platform::Files& files, const std::string& programFile, const SystemPlaces& places);

}  // namespace tx::share
