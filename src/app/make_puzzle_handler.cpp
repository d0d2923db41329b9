// Make Puzzle: checks the inputs and derives the save-to path, then hands
// the build to the puzzle maker, with the hourglass showing, and shows how
// it ended. Every failure box ends the handler with Make Puzzle enabled again.
#include "app/build_progress.h"
#include "app/build_request.h"
#include "app/main_window.h"
#include "formats/app_info.h"
#include "make/fitting_copy.h"
#include "options/optform.h"
#include "platform/paths.h"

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
  // A picture too large to play that a scaled copy would cure is offered
  // that copy once every other check has passed, so that no copy is written
  // for a build that cannot go on.
  const auto tooLarge = make::tooLargeToPlay(picture, *image.picture());
  if (tooLarge && !make::fittingCopyCures(*image.picture())) return fail(*tooLarge);
  if (const auto refusal = make::notShownByOutputs(picture, *image.picture(), buildForOf(*this), puzzleSystem()))
    return fail(*refusal);

  optmenu.deriveSaveTo(picture, programFolder, windowsbutton.checked, picturechanged,
                       options::Toptmenu::KeptPath::AsTyped);

  if (!webbutton.checked) {
    if (const auto refusal = make::missingCompanion(files, programFolder, puzzleSystem())) return fail(*refusal);
  }

  std::string copy;  // the scaled copy the puzzle is made from, if any
  if (tooLarge) {
    copy = make::fittingCopyPath(picture, paths::folderPart(optmenu.outputbox.text));
    if (platform.ui.messageBox(make::fittingCopyQuestion(*tooLarge, copy), tooLarge->caption, platform::Buttons::YesNo,
                               platform::Icon::Plain) != platform::Answer::Yes) {
      compilebutton.enabled = true;
      return;
    }
    const make::FittingCopyOutcome written = [&] {
      const platform::BusyCursor busy(platform.ui);
      return make::writeFittingCopy(platform, picture, copy);
    }();
    if (written.failure) return fail(*written.failure);
    if (!image.load(files, copy)) return fail({"File: " + copy + " is not a valid picture file.", "Picture Not Valid"});
  }

  tempexefile = platform::windowsdirfile(files, "puzzle.exe");
  make::BuildRequest request = buildRequestOf(*this);
  if (!copy.empty()) {
    // The copy is the puzzle's picture: its size (now in `image`) and its
    // name in every output, which keep the names the picture itself would
    // have given them. The picture box keeps the user's choice.
    request.saveTo = paths::folderPart(request.saveTo) + make::outputBaseName(picture, request.saveTo, programFolder);
    request.picture = copy;
    request.page.pictureName = paths::fileNamePart(copy);
  }
  const make::BuildResult result = [&] {
    const platform::BusyCursor busy(platform.ui);
    const BuildProgress progress(platform.ui, compilebutton);
    return make::buildPuzzle(platform, zip, request);
  }();
  lastBuild = result;
  if (result.stoppedBeforeWriting) {
    // Nothing was written: the last build's files stand, and so does what
    // Test Puzzle and Send To A Friend act on.
    if (result.failure) return fail(*result.failure);
    platform.ui.messageBox(result.summary, formats::kApplicationTitle, platform::Buttons::Ok, platform::Icon::Plain);
    compilebutton.enabled = true;
    return;
  }
  lastWritten = result;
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
