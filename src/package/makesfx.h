#pragma once
// The self-extracting puzzle program: the stub, the configuration block and
// a one-member zip archive holding the container as "puzzle.exe".
#include <string>

#include "package/companions.h"
#include "platform/files.h"

namespace tx::zip {
class TZADEva;
}

namespace tx::package {

// Wraps the container at `tempexefile` into the self-extracting program at
// `exefile`, with the stub "RozURI32.bin" of `system` from `programFolder`. The program
// is built beside `exefile` and renamed over it when complete, so a failed
// rebuild leaves an earlier program in place. The zip writer's and the file
// system's errors are raised to the caller.
void makesfx(platform::Files& files, zip::TZADEva& zip, const std::string& programFolder, const std::string& exefile,
             const std::string& tempexefile, PuzzleSystem system = PuzzleSystem::Windows);

}  // namespace tx::package
