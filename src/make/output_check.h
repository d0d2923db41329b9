#pragma once
// Before a build writes anything: each output that would replace a file
// asks "File Exists", and an output whose name a folder holds stops the
// build. Every output of one build shows one puzzle, so a file the user
// keeps means no other output is written either: a new program beside a
// kept page (or the other way round) would show another puzzle than it.
#include <optional>
#include <string>
#include <vector>

#include "make/make_puzzle.h"

namespace tx::make {

struct OutputCheck {
  std::optional<std::string> kept;  // the file the user chose to keep
  std::optional<Refusal> failure;   // a folder stands where an output goes
  bool clear() const { return !kept && !failure; }
};

// Asks about `outputs` in the order given (the order the build writes them),
// and stops at the first that may not be written.
OutputCheck checkOutputs(platform::Platform& platform, const std::vector<std::string>& outputs);

// The summary of a build that stopped for a kept file: which file was kept,
// that nothing was written, and why.
std::string keptFileSummary(const std::string& kept);

}  // namespace tx::make
