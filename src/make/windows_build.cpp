// The Windows and Both branch of Make Puzzle: the container, the
// self-extracting program and, for Both, the web page's companions.
#include "make/windows_build.h"

#include <exception>

#include "app_info.h"
#include "make/picture_placement.h"
#include "make/summaries.h"
#include "platform/paths.h"
#include "make/web_companions.h"
#include "package/container_builder.h"
#include "package/makesfx.h"

namespace tx::make {

WindowsBuildOutcome windowsBuild(platform::Platform& platform, zip::TZADEva& zip, const BuildRequest& request,
                                 const std::string& htmlfile, const std::string& exefile, PageOutcome page) {
  auto& files = platform.files;
  const bool both = request.buildFor == BuildFor::Both;
  const std::string outputFolder = paths::folderPart(request.saveTo);
  FileNames publishToo;
  if (both) {
    pictureinrightplace(files, request.picture, request.saveTo);
    if (!files.fileExists(outputFolder + "puzzle.class"))
      files.copyFile(request.programFolder + "puzzle.class", outputFolder + "puzzle.class", true);
    publishToo = placeWebCompanions(files, request, outputFolder);
  }

  WindowsBuildOutcome outcome;
  const package::ContainerInputs inputs{request.tempexefile, request.picture, request.opening,
                                        request.completion,  request.sound,   request.programFolder,
                                        request.system};
  outcome.exebuilt = package::buildcontainer(platform, inputs, htmlfile);
  platform.ui.setCursor(platform::Cursor::Hourglass);
  if (outcome.exebuilt) {
    try {
      package::makesfx(files, zip, request.programFolder, exefile, request.tempexefile, request.system);
    } catch (const std::exception& error) {
      // The window must not stay stuck: report and restore the cursor.
      if (!both && page != PageOutcome::KeptExisting) files.deleteFile(htmlfile);
      platform.ui.setCursor(platform::Cursor::Default);
      platform.ui.messageBox(error.what(), app::kApplicationTitle, platform::Buttons::Ok, platform::Icon::Stop);
      outcome.failed = true;
      return outcome;
    }
  }

  if (both) {
    outcome.summary = outcome.exebuilt ? bothSummary(request.picture, htmlfile, exefile, publishToo, request.system)
                                       : bothWindowsNotBuiltSummary(request.picture, htmlfile, publishToo);
    return outcome;
  }
  // The page was needed only as the container's first member; a page the
  // user chose to keep is not ours to delete.
  if (page != PageOutcome::KeptExisting) files.deleteFile(htmlfile);
  outcome.summary = outcome.exebuilt ? windowsSummary(exefile, request.system) : windowsNotBuiltSummary();
  return outcome;
}

}  // namespace tx::make
