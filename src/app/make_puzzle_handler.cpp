// Make Puzzle: checks the inputs and derives the save-to path, then hands
// the build to the puzzle maker, with the hourglass showing, and shows how
// it ended. Every failure box ends the handler with Make Puzzle enabled again.
#include "app/build_request.h"
#include "app/main_window.h"
#include "formats/app_info.h"
#include "options/optform.h"

namespace tx::app {

void Tpfmain::compilebuttonClick() {
  compilebutton.enabled = false;
  lastBuild.reset();
  const auto fail = [this](const make::Refusal& refusal) {
    platform.ui.messageBox(refusal.text, refusal.caption, platform::Buttons::Ok, refusal.icon);
    compilebutton.enabled = true;
  };
  auto& files = platform.files;
  const std::string picture = mainpicturebox.text;
  const std::string programFolder = files.programFolder();

  if (picture.empty()) return fail({"You must first select a picture file", "No Picture File Selected"});
  if (!files.fileExists(picture)) return fail({"File: " + picture + " does not exist.", "File Does Not Exist"});
  if (!image.load(files, picture))
    return fail({"File: " + picture + " is not a valid picture file.", "Picture Not Valid"});
  if (const auto refusal = make::tooLargeToPlay(picture, *image.picture())) return fail(*refusal);
  if (const auto refusal = make::notShownByOutputs(picture, *image.picture(), buildForOf(*this), puzzleSystem()))
    return fail(*refusal);

  optmenu.deriveSaveTo(picture, programFolder, windowsbutton.checked, picturechanged,
                       options::Toptmenu::KeptPath::AsTyped);

  if (!webbutton.checked) {
    if (const auto refusal = make::missingCompanion(files, programFolder, puzzleSystem())) return fail(*refusal);
  }

  tempexefile = platform::windowsdirfile(files, "puzzle.exe");
  const make::BuildResult result = [&] {
    const platform::BusyCursor busy(platform.ui);
    return make::buildPuzzle(platform, zip, buildRequestOf(*this));
  }();
  lastBuild = result;
  htmlfile = result.htmlfile;
  exefile = result.exefile;
  mailpagefile = result.mailpagefile;
  if (result.webonlybuild) webonlybuild = *result.webonlybuild;
  if (result.exebuilt) exebuilt = *result.exebuilt;
  if (result.failure) return fail(*result.failure);

  if (webonlybuild || exebuilt) {
    testbutton.enabled = true;
    tellbutton.enabled = true;
  }
  if (const auto& failure = result.mailPageFailure)
    platform.ui.messageBox(failure->text, failure->caption, platform::Buttons::Ok, platform::Icon::Stop);
  platform.ui.messageBox(result.summary, formats::kApplicationTitle, platform::Buttons::Ok, platform::Icon::Plain);
  compilebutton.enabled = true;
}

}  // namespace tx::app
