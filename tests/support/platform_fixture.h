#pragma once
// The platform services of one program on test faces: a sandboxed program
// folder and Windows directory, a shell (recording, unless the test asks
// for the desktop's own) and the scripted UI.
#include <filesystem>
#include <string>

#include "platform/paths.h"
#include "platform/platform.h"
#include "support/scripted_ui.h"
#include "support/test_faces.h"
#include "support/temp_dir.h"

namespace tx::testing {

template <class ShellFace = platform::RecordingShell>
struct PlatformFixtureOf {
  TempDir root;
  std::string programFolder = root.folder() + "program/";
  std::string windowsDir = root.folder() + "windows";
  platform::SandboxFiles files;
  ShellFace shell;
  platform::ScriptedUi ui;
  platform::Platform platform{files, shell, ui};

  // `programFile` moves the program's own file away from the program folder.
  explicit PlatformFixtureOf(const std::string& programFile = {}) : files(programFolder, windowsDir, programFile) {
    std::filesystem::create_directories(programFolder);
    std::filesystem::create_directories(windowsDir);
  }
  std::string tempexe() const { return windowsDir + paths::kNativeSeparator + "puzzle.exe"; }
};

using PlatformFixture = PlatformFixtureOf<>;

}  // namespace tx::testing
