// The Windows and Both branch of Make Puzzle: the container, the
// self-extracting program and, for Both, the web page's files.
#include "make/windows_build.h"

#include <exception>

#include "formats/app_info.h"
#include "make/mail_page_step.h"
#include "make/summaries.h"
#include "make/web_companions.h"
#include "package/makesfx.h"

namespace tx::make {

WindowsBuildOutcome windowsBuild(platform::Platform& platform, zip::TZADEva& zip, const BuildRequest& request,
                                 const OutputPaths& out, std::string_view pageText) {
  auto& files = platform.files;
  const bool both = request.buildFor == BuildFor::Both;
  // For Both, the page's companion files are copied beside the page before the container is built,
  // so they stand whatever the container's outcome; a Windows build publishes nothing beside a
  // page.
  const FileNames publishToo = both ? placeWebPage(files, request, out.folder) : FileNames{};

  WindowsBuildOutcome outcome;
  // A container that was not built does not end the build: no program is made, and the not-built
  // summaries below report it.
  outcome.exebuilt = package::buildcontainer(platform, containerInputsOf(request), {out.htmlfile, pageText});
  if (outcome.exebuilt) {
    try {
      package::makesfx(files, zip, request.programFolder, out.exefile, request.tempexefile, request.system);
    } catch (const std::exception& error) {
      // An exception from makesfx ends the build with its text in a Stop box titled with the
      // application title, and no summary is written.
      outcome.failure = Refusal{error.what(), formats::kApplicationTitle, platform::Icon::Stop};
      return outcome;
    }
  }

  outcome.besidePage = publishToo;
  const std::string picture = publishedPicture(request, out);
  const bool mailPage = writesMailPage(request);
  // The summary follows both the Build For choice and whether the container was built, and it
  // names the mail page only through mailPage.
  if (both)
    outcome.summary = outcome.exebuilt
                          ? bothSummary(picture, out.htmlfile, out.exefile, publishToo, request.system, mailPage)
                          : bothWindowsNotBuiltSummary(picture, out.htmlfile, publishToo);
  else
    outcome.summary =
        outcome.exebuilt ? windowsSummary(out.exefile, request.system, mailPage) : windowsNotBuiltSummary();
  return outcome;
}

}  // namespace tx::make
