// Make Puzzle: checks the inputs and derives the save-to path, then hands
// the build to the puzzle maker and shows its summary. Every failure box
// ends the handler with Make Puzzle enabled again.
#include "app/build_request.h"
#include "app/main_window.h"
#include "app_info.h"
#include "options/optform.h"
#include "platform/paths.h"

namespace tx::app {

void Tpfmain::compilebuttonClick() {
  compilebutton.enabled = false;
  lastBuild.reset();
  const auto fail = [this](const std::string& text, const std::string& caption) {
    platform.ui.messageBox(text, caption, platform::Buttons::Ok, platform::Icon::Plain);
    compilebutton.enabled = true;
  };
  auto& files = platform.files;
  const std::string picture = mainpicturebox.text;
  const std::string programFolder = files.programFolder();

  if (picture.empty()) return fail("You must first select a picture file", "No Picture File Selected");
  if (!files.fileExists(picture)) return fail("File: " + picture + " does not exist.", "File Does Not Exist");
  // An empty file reads as a picture of no pixels; that is no picture either.
  if (!image.load(files, picture) || image.width() <= 0 || image.height() <= 0)
    return fail("File: " + picture + " is not a valid picture file.", "Picture Not Valid");
  if (const auto refusal = make::tooLargeToPlay(picture, *image.picture()))
    return fail(refusal->text, refusal->caption);

  // The save-to path follows the picture until the user names another.
  auto& outputbox = optmenu.outputbox;
  if (outputbox.text.empty() || picturechanged) {
    outputbox.setText(picture);
    picturechanged = false;
    outputbox.setText(paths::changeExtension(outputbox.text, windowsbutton.checked ? ".exe" : ".html"));
  }

  if (!webbutton.checked) {
    if (const auto refusal = make::missingCompanion(files, programFolder, puzzleSystem())) return fail(refusal->text, refusal->caption);
  }

  tempexefile = platform::windowsdirfile(files, "puzzle.exe");
  const make::BuildResult result = make::buildPuzzle(platform, zip, buildRequestOf(*this));
  lastBuild = result;
  htmlfile = result.htmlfile;
  exefile = result.exefile;
  if (result.webonlybuild) webonlybuild = *result.webonlybuild;
  if (result.exebuilt) exebuilt = *result.exebuilt;
  if (result.failed) {
    compilebutton.enabled = true;
    return;
  }

  if (webonlybuild || exebuilt) {
    testbutton.enabled = true;
    tellbutton.enabled = true;
  }
  platform.ui.setCursor(platform::Cursor::Default);
  platform.ui.messageBox(result.summary, kApplicationTitle, platform::Buttons::Ok, platform::Icon::Plain);
  compilebutton.enabled = true;
}

}  // namespace tx::app
