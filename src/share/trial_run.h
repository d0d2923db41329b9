#pragma once
// Test Puzzle: tries the puzzle of the last build. A web page puzzle is
// opened with the desktop's handler of its file; a Windows or Both build
// starts the intermediate puzzle program, which is what its self-extracting
// program would unpack and run.
#include <string>

#include "platform/platform.h"

namespace tx::share {

void testpuzzle(platform::Platform& platform, bool webonlybuild, const std::string& htmlfile,
                const std::string& tempexefile);

}  // namespace tx::share
