// tessellix.exe: the desktop program on Windows. Start-up creates the main
// window, the options dialog and the hidden base dialog form, shows the
// main window and runs the message loop until it closes, as the FLTK
// program does, with the Windows faces of the platform layer and native
// controls.
#include <windows.h>
// after windows.h, whose types it uses
#include <shellapi.h>

#include <string>
#include <vector>

#include "platform/termination.h"
#include "app/application.h"
#include "app/start_arguments.h"
#include "formats/wide_text.h"
#include "views/win32/picture_preview.h"
#include "views/win32/win32_form_host.h"
#include "platform/win32_ui.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  tx::platform::NativeFiles files;
  const tx::platform::CleanUpOnTermination cleanUp(files);
  files.sweepStaleFolders();
  tx::platform::NativeShell shell;
  tx::platform::Win32Ui ui;
  ui.picturePreview = [&files](const std::string& path, int width, int height) {
    return tx::win32view::picturePreview(files, path, width, height);
  };
  tx::platform::Platform platform{files, shell, ui};
  tx::app::Application application(platform);
  // "tessellix.exe PICTURE", as Explorer's "Open with" starts it. A window
  // program has no console to note ignored arguments on.
  std::vector<std::string> arguments;
  int count = 0;
  if (wchar_t** words = CommandLineToArgvW(GetCommandLineW(), &count)) {
    for (int i = 1; i < count; ++i) arguments.push_back(tx::wide::narrow(words[i]));
    LocalFree(words);
  }
  tx::app::applyStartArguments(application.pfmain, tx::app::readStartArguments(arguments));
  tx::win32view::Win32FormHost host(ui);
  application.pfmain.formHost = &host;
  host.runMain(application.pfmain);
  return 0;
}
