#pragma once
// The Windows and Both branch of Make Puzzle.
#include <string>

#include "make/make_puzzle.h"
#include "make/makehtml.h"

namespace tx::make {

struct WindowsBuildOutcome {
  bool exebuilt = false;  // the container was built
  bool failed = false;    // wrapping it failed; the error was shown and the cursor restored
  std::string summary;    // when not failed
};

// Builds the container at `request.tempexefile` with the page as its first
// member, wraps it into `exefile` and, for Both, places the web page's
// companions; `page` says whether the page at `htmlfile` is this build's own.
WindowsBuildOutcome windowsBuild(platform::Platform& platform, zip::TZADEva& zip, const BuildRequest& request,
                                 const std::string& htmlfile, const std::string& exefile, PageOutcome page);

}  // namespace tx::make
