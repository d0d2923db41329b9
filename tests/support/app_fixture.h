#pragma once
// A whole program on test faces: a sandboxed program folder and Windows
// directory, a recording shell and the scripted UI.
#include <memory>

#include "app/application.h"
#include "platform/scripted_ui.h"
#include "platform/test_faces.h"
#include "support/temp_dir.h"

namespace tx::testing {

struct AppFixture {
  TempDir root;
  std::string programFolder = root.folder() + "program/";
  std::string windowsDir = root.folder() + "windows";
  platform::SandboxFiles files{programFolder, windowsDir};
  platform::RecordingShell shell;
  platform::ScriptedUi ui;
  platform::Platform platform{files, shell, ui};
  std::unique_ptr<app::Application> app;

  AppFixture() {
    std::filesystem::create_directories(programFolder);
    std::filesystem::create_directories(windowsDir);
    app = std::make_unique<app::Application>(platform);
  }
  app::Tpfmain& main() { return app->pfmain; }
  options::Toptmenu& options() { return app->optmenu; }
  std::string tempexe() const { return windowsDir + "/puzzle.exe"; }
};

}  // namespace tx::testing
