#pragma once
// The Windows and Both branch of Make Puzzle.
#include <optional>
#include <string>
#include <string_view>

#include "make/make_puzzle.h"

namespace tx::make {

struct WindowsBuildOutcome {
  bool exebuilt = false;           // the container was built
  std::optional<Refusal> failure;  // wrapping it failed
  std::string summary;             // when not failed
  std::vector<std::string> besidePage;  // published beside a Both build's page
};

// Builds the container at `request.tempexefile` with `pageText` as its first
// member, wraps it into `out.exefile` and, for Both, places the web page's
// files. The page member goes by the name of `out.htmlfile`; a Windows build
// writes no page beside its outputs.
WindowsBuildOutcome windowsBuild(platform::Platform& platform, zip::TZADEva& zip, const BuildRequest& request,
                                 const OutputPaths& out, std::string_view pageText);

}  // namespace tx::make
