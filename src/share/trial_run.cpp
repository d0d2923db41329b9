// Test Puzzle: tries the puzzle of the last build. A web page puzzle is
// opened with the desktop's handler of its file; a Windows or Both build
// plays the intermediate puzzle program, which is what its self-extracting
// program would unpack and run (on Linux in the Linux player, whichever
// system the program was made for).
#include "share/trial_run.h"

#include "package/companions.h"

namespace tx::share {

namespace {

constexpr const char* kNoBrowserText =
    "Cannot locate Web browser.  You can test the new web page with your favorite Web browser.";
constexpr const char* kNoBrowserCaption = "Cannot Find Web Browser";

}  // namespace

void testpuzzle(platform::Platform& platform, bool webonlybuild, const std::string& htmlfile,
                const std::string& tempexefile) {
  if (webonlybuild) {
    auto& ui = platform.ui;
    const auto noBrowser = [&ui] {
      ui.messageBox(kNoBrowserText, kNoBrowserCaption, platform::Buttons::Ok, platform::Icon::Plain);
    };
    // The browser runs on its own; that none took the page may only be
    // known later, and is then said from the window's own thread.
    if (!platform.shell.openDocument(htmlfile, [&ui, noBrowser] { ui.post(noBrowser); })) noBrowser();
    return;
  }
  // The puzzle runs on its own; a program that cannot start (a later build
  // may have deleted it) shows nothing.
  if (!platform.files.fileExists(tempexefile)) return;
  const auto start = package::testPuzzleStart(platform.files.programFolder(), tempexefile);
  platform.shell.startProgram(start.program, start.args);
}

}  // namespace tx::share
