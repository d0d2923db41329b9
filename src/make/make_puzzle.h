#pragma once
// Make Puzzle once its inputs have passed the checks: names the outputs,
// writes the page and finishes a web page puzzle, or runs the Windows and
// Both builds. Failures are shown in their own boxes as they happen; the
// result says what was made and which summary the caller shows.
#include <optional>
#include <string>

#include "make/puzzle_page.h"
#include "package/companions.h"
#include "picture/picture.h"
#include "platform/platform.h"

namespace tx::zip {
class TZADEva;
}

namespace tx::make {

enum class BuildFor { WebPage, Windows, Both };

// A failure box: its text and caption.
struct Refusal {
  std::string text;
  std::string caption;
};

// The first of the companion files that a Windows or Both build needs and
// the program folder (ending in "/") lacks, as its failure box.
std::optional<Refusal> missingCompanion(platform::Files& files, const std::string& programFolder,
                                       package::PuzzleSystem system);

// A picture larger than the player shows, as its failure box: the maker
// makes nothing that cannot be played.
std::optional<Refusal> tooLargeToPlay(const std::string& picture, const picture::PictureInfo& info);

// The outputs are named after the save-to path, or after the picture while
// the save-to path names no file or is one of the program folder's placeholders.
std::string outputBaseName(const std::string& picture, const std::string& saveTo, const std::string& programFolder);

// Everything one build reads, taken from the forms when it starts.
struct BuildRequest {
  BuildFor buildFor = BuildFor::Both;
  std::string picture;        // the picture box text, as typed
  std::string saveTo;         // the save-to path, already derived
  std::string programFolder;  // ends in "/"
  std::string tempexefile;    // where the container is built
  PageSettings page;
  std::string opening;        // the options' texts the container packs
  std::string completion;
  std::string sound;
  package::PuzzleSystem system = package::PuzzleSystem::Windows;  // whose player and stub to pack
};

struct BuildResult {
  std::string htmlfile;
  std::string exefile;
  // Set once the page stands: true for a web page build.
  std::optional<bool> webonlybuild;
  // Set by Windows and Both builds: whether the container was built.
  std::optional<bool> exebuilt;
  // A failure was shown in its own box and ends the build without a summary.
  bool failed = false;
  std::string summary;

  // Every output asked for was made.
  bool madePuzzle() const { return !failed && (webonlybuild.value_or(false) || exebuilt.value_or(false)); }
};

// Runs the build with the hourglass showing. On return the cursor is the
// default again after a failure, and still the hourglass before a summary.
BuildResult buildPuzzle(platform::Platform& platform, zip::TZADEva& zip, const BuildRequest& request);

}  // namespace tx::make
