#pragma once
// Make Puzzle once its inputs have passed the checks: names the outputs,
// writes the page and finishes a web page puzzle, or runs the Windows and
// Both builds. What goes wrong on the way (a missing member) is shown in its
// own box as it happens; a failure that ends the build, and the summary of
// one that did not, are handed back for the caller to show.
#include <optional>
#include <string>
#include <vector>

#include "make/puzzle_page.h"
#include "package/companions.h"
#include "package/container_builder.h"
#include "picture/picture.h"
#include "platform/platform.h"

namespace tx::zip {
class TZADEva;
}

namespace tx::make {

enum class BuildFor { WebPage, Windows, Both };

// A failure box: its text, caption and icon.
struct Refusal {
  std::string text;
  std::string caption;
  platform::Icon icon = platform::Icon::Plain;
};

// The first of the companion files that a Windows or Both build needs and
// the program folder (ending in "/") lacks, as its failure box.
std::optional<Refusal> missingCompanion(platform::Files& files, const std::string& programFolder,
                                       package::PuzzleSystem system);

// A picture larger than the player shows, as its failure box: the maker
// makes nothing that cannot be played.
std::optional<Refusal> tooLargeToPlay(const std::string& picture, const picture::PictureInfo& info);

// A metafile picture with an output that cannot show it, as its failure
// box: no browser shows a WMF or EMF picture (the page of a web page or
// Both build), nor does the Linux puzzle program. The Windows puzzle
// program draws metafiles, so a Windows build for Windows takes them (its
// one-file page for e-mail is left out, and its summary says why).
std::optional<Refusal> notShownByOutputs(const std::string& picture, const picture::PictureInfo& info,
                                         BuildFor buildFor, package::PuzzleSystem system);

// The outputs are named after the save-to path, or after the picture while
// the save-to path names no file or is one of the program folder's placeholders.
std::string outputBaseName(const std::string& picture, const std::string& saveTo, const std::string& programFolder);

// Everything one build reads, taken from the forms when it starts. The
// options' texts (opening, completion, sound) live in `page` alone.
struct BuildRequest {
  BuildFor buildFor = BuildFor::Both;
  std::string picture;        // the picture box text, as typed
  std::string saveTo;         // the save-to path, already derived
  std::string programFolder;  // ends in "/"
  std::string tempexefile;    // where the container is built
  PageSettings page;
  package::PuzzleSystem system = package::PuzzleSystem::Windows;  // whose player and stub to pack
  bool mailPage = false;      // also write the one-file page for e-mail
};

// What the container of `request` is made of.
package::ContainerInputs containerInputsOf(const BuildRequest& request);

// Where one build puts its outputs, derived once from the save-to path.
struct OutputPaths {
  std::string folder;    // the folder part of the save-to path; empty for the current folder
  std::string htmlfile;  // the page
  std::string exefile;   // the self-extracting program
};
OutputPaths outputPathsOf(const BuildRequest& request);
// The picture as a web page or Both build publishes it: the copy beside the page.
std::string publishedPicture(const BuildRequest& request, const OutputPaths& out);

struct BuildResult {
  std::string htmlfile;
  std::string exefile;
  // The one-file page for e-mail, when the build wrote it; empty otherwise.
  std::string mailpagefile;
  // Set once the page stands: true for a web page build.
  std::optional<bool> webonlybuild;
  // Set by Windows and Both builds: whether the container was built.
  std::optional<bool> exebuilt;
  // A failure that ends the build without a summary, for the caller to show.
  std::optional<Refusal> failure;
  // The one-file page was asked for and could not be made: for the caller
  // to show before the summary, for the other outputs stand.
  std::optional<Refusal> mailPageFailure;
  std::string summary;
  // What the build made, for the commands after it: its Build For choice
  // and the files published beside the page besides the picture and
  // puzzle.class ("puzzle.js" and the files the page names).
  BuildFor buildFor = BuildFor::Both;
  std::string pictureName;  // the picture's file name, as copied beside the page
  std::vector<std::string> besidePage;
  // The build stopped before it wrote any file: a file the user chose to
  // keep (the summary says so), a folder where an output goes or a page
  // that could not be written (the failure). The last build's files stand, and so does what the commands
  // after it act on.
  bool stoppedBeforeWriting = false;

  bool failed() const { return failure.has_value(); }
  // Every output asked for was made.
  bool madePuzzle() const {
    return !failed() && !mailPageFailure && (webonlybuild.value_or(false) || exebuilt.value_or(false));
  }
};

// Runs the build; the caller shows the hourglass meanwhile.
BuildResult buildPuzzle(platform::Platform& platform, zip::TZADEva& zip, const BuildRequest& request);

}  // namespace tx::make
