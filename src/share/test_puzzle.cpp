#include "share/test_puzzle.h"

namespace tx::share {

namespace {

constexpr const char* kNoBrowserText =
    "Cannot locate Web browser.  You can test the new web page with your favorite Web browser.";
constexpr const char* kNoBrowserCaption = "Cannot Find Web Browser";

}  // namespace

void testpuzzle(platform::Platform& platform, bool webonlybuild, const std::string& htmlfile,
                const std::string& tempexefile) {
  if (webonlybuild) {
    if (!platform.shell.openDocument(htmlfile))
      platform.ui.messageBox(kNoBrowserText, kNoBrowserCaption, platform::Buttons::Ok, platform::Icon::Plain);
    return;
  }
  // The puzzle runs on its own; a program that cannot start (a later build
  // may have deleted it) shows nothing.
  platform.shell.startProgram(tempexefile);
}

}  // namespace tx::share
