#include "make/make_puzzle.h"

#include <optional>
#include <vector>

#include "formats/picture_limits.h"
#include "make/mail_page_step.h"
#include "make/mail_page.h"
#include "make/makehtml.h"
#include "make/output_check.h"
#include "make/summaries.h"
#include "make/web_companions.h"
#include "make/windows_build.h"
#include "make/write_failure.h"
#include "platform/paths.h"

namespace tx::make {

namespace {

struct Companion {
  std::string path;
  const char* caption;
};

// Tested in this order for Windows and Both builds; only the first missing one is reported.
std::vector<Companion> requiredCompanions(const std::string& programFolder, package::PuzzleSystem system) {
  const auto paths = package::companionPaths(programFolder, system);
  return {{paths.player, "Runtime.dll Not Found"},
          {programFolder + "puzzle.class", "Puzzle.class Not Found"},
          {paths.stubTested, "Rozuri32.bin Not Found"}};
}

std::string withFirstLetterUpper(std::string text) {
  if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 'a' + 'A');
  return text;
}

}  // namespace

std::optional<Refusal> missingCompanion(platform::Files& files, const std::string& programFolder,
                                       package::PuzzleSystem system) {
  for (const auto& companion : requiredCompanions(programFolder, system)) {
    if (files.fileExists(companion.path)) continue;
    return Refusal{withFirstLetterUpper(companion.path) +
                       " a necessary file, cannot be found.  Please correct and try again.",
                   companion.caption};
  }
  return std::nullopt;
}

std::optional<Refusal> tooLargeToPlay(const std::string& picture, const picture::PictureInfo& info) {
  const int width = info.width, height = info.height;
  if (!formats::jpegCoefficientsPlayable(info.jpegCoefficientBytes))
    return Refusal{"File: " + picture + " is too large to play as a puzzle: it is a progressive JPEG of " +
                       std::to_string(width) + " x " + std::to_string(height) +
                       " pixels, which is decoded whole at any size it is shown at; a progressive JPEG may need at "
                       "most " + std::to_string(formats::kMaxJpegCoefficientBytes >> 20) +
                       " MB for that (about 44 million pixels, 22 million when its colours are not subsampled). "
                       "Save it as a baseline JPEG, or smaller.",
                   "Picture Too Large"};
  if (formats::picturePlayable(width, height)) return std::nullopt;
  return Refusal{"File: " + picture + " is too large to play as a puzzle: it is " + std::to_string(width) + " x " +
                     std::to_string(height) + " pixels, and a puzzle picture may have at most " +
                     std::to_string(formats::kMaxPictureSide) + " pixels a side and " +
                     std::to_string(formats::kMaxPicturePixels) + " pixels in all.",
                 "Picture Too Large"};
}

std::optional<Refusal> notShownByOutputs(const std::string& picture, const picture::PictureInfo& info,
                                         BuildFor buildFor, package::PuzzleSystem system) {
  if (info.kind != picture::PictureKind::Metafile && info.kind != picture::PictureKind::EnhancedMetafile)
    return std::nullopt;
  // Who would have to show the picture, and whether this build asks them to.
  const struct {
    bool asked;
    const char* who;
  } viewers[] = {
      {buildFor != BuildFor::Windows, "web browsers (the puzzle's web page)"},
      {buildFor != BuildFor::WebPage && system == package::PuzzleSystem::Linux, "the Linux puzzle program"},
  };
  std::string who;
  for (const auto& viewer : viewers) {
    if (!viewer.asked) continue;
    who += (who.empty() ? "" : " and ") + std::string(viewer.who);
  }
  if (who.empty()) return std::nullopt;
  return Refusal{"File: " + picture + " is a WMF or EMF metafile, which " + who +
                     " cannot show.  Save it as a JPEG, PNG, GIF or BMP picture, or build a Windows puzzle program "
                     "alone (Build For: Windows, with the puzzle program for Windows), which shows metafiles.",
                 "Picture Cannot Be Shown"};
}

std::string outputBaseName(const std::string& picture, const std::string& saveTo, const std::string& programFolder) {
  const std::string saveToName = paths::fileNamePart(saveTo);
  if (!saveToName.empty() && !paths::equalsIgnoringCaseAZ(saveTo, programFolder + "default.exe") &&
      !paths::equalsIgnoringCaseAZ(saveTo, programFolder + "default.html"))
    return paths::changeExtension(saveToName, ".exe");
  return paths::fileNamePart(picture);
}

package::ContainerInputs containerInputsOf(const BuildRequest& request) {
  return {request.tempexefile,     request.picture,       request.page.opening, request.page.completion,
          request.page.sound,      request.programFolder, request.system};
}

std::string publishedPicture(const BuildRequest& request, const OutputPaths& out) {
  return out.folder + paths::fileNamePart(request.picture);
}

OutputPaths outputPathsOf(const BuildRequest& request) {
  const std::string baseName = outputBaseName(request.picture, request.saveTo, request.programFolder);
  OutputPaths out;
  out.folder = paths::folderPart(request.saveTo);
  out.htmlfile = out.folder + paths::changeExtension(baseName, ".html");
  // A Linux desktop hands a file ending in ".exe" to Wine: a Linux puzzle
  // program goes without it.
  const char* programExtension = request.system == package::PuzzleSystem::Linux ? "" : ".exe";
  out.exefile = out.folder + paths::fileNamePart(paths::changeExtension(baseName, programExtension));
  return out;
}

namespace {

// The files this build writes that may stand already, in the order it
// writes them. A Windows build's page goes into its container only, from
// memory: a page of that name beside the outputs is none of its business.
std::vector<std::string> filesWritten(const BuildRequest& request, const OutputPaths& out) {
  std::vector<std::string> written;
  if (request.buildFor != BuildFor::Windows) written.push_back(out.htmlfile);
  if (request.buildFor != BuildFor::WebPage) written.push_back(out.exefile);
  if (writesMailPage(request)) written.push_back(out.folder + mailPageName(out.htmlfile));
  return written;
}

}  // namespace

BuildResult buildPuzzle(platform::Platform& platform, zip::TZADEva& zip, const BuildRequest& request) {
  auto& files = platform.files;
  const OutputPaths out = outputPathsOf(request);
  BuildResult result;
  result.htmlfile = out.htmlfile;
  result.exefile = out.exefile;
  result.buildFor = request.buildFor;
  result.pictureName = paths::fileNamePart(request.picture);
  // One build at a time per output name: two at once would each finish
  // whole, and leave the page of one beside the program of the other.
  const std::string outputName = paths::changeExtension(paths::fileNamePart(out.htmlfile), "");
  std::optional<platform::NameClaim> claim;
  try {
    claim.emplace(files, out.folder, outputName);
  } catch (const platform::FileError&) {
    // No folder can be made there: writing the page fails and says so.
  }
  if (claim && !claim->held()) {
    result.stoppedBeforeWriting = true;
    result.failure = Refusal{"File: " + out.folder + outputName +
                                 " is being made by another Tessellix right now.  Try again when it has finished.",
                             "Puzzle Being Made"};
    return result;
  }

  const OutputCheck check = checkOutputs(platform, filesWritten(request, out));
  if (!check.clear()) {
    result.stoppedBeforeWriting = true;
    result.failure = check.failure;
    if (check.kept) result.summary = keptFileSummary(*check.kept);
    return result;
  }

  files.deleteFile(request.tempexefile);
  // The page of this build, from the settings as they stand now.
  const std::string pageText = puzzlePageText(publishedPage(request.page, request.picture));
  if (request.buildFor != BuildFor::Windows && makehtml(platform, out.htmlfile, pageText) == PageOutcome::NotWritten) {
    // No summary may claim a page that is not there; the page is written
    // whole or not at all, so nothing of this build stands.
    result.stoppedBeforeWriting = true;
    result.failure = Refusal{notWrittenText(out.htmlfile, pageText.size()), "Page Not Written"};
    return result;
  }

  result.webonlybuild = request.buildFor == BuildFor::WebPage;
  if (request.buildFor == BuildFor::WebPage) {
    result.besidePage = placeWebPage(files, request, out.folder);
    result.summary = webPageSummary(publishedPicture(request, out), out.htmlfile, result.besidePage);
  } else {
    // The page inside the program names its files by their carried names
    // only, whichever page was written beside the picture.
    const WindowsBuildOutcome windows =
        windowsBuild(platform, zip, request, out, puzzlePageText(carriedPage(request.page, request.picture)));
    result.exebuilt = windows.exebuilt;
    result.failure = windows.failure;
    result.summary = windows.summary;
    result.besidePage = windows.besidePage;
  }

  if (request.mailPage && !result.failed()) {
    const bool wholePuzzle = result.webonlybuild.value_or(false) || result.exebuilt.value_or(false);
    const MailPageStep mail = writeMailPageStep(platform, request, out.folder, out.htmlfile, wholePuzzle);
    result.mailpagefile = mail.mailpagefile;
    result.mailPageFailure = mail.failure;
    result.summary += mail.paragraph;
  }
  return result;
}

}  // namespace tx::make
