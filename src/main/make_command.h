#pragma once
#include "main/cli_commands.h"

namespace tx::cli {

// tessellix-cli make: sets the controls of the main window and the options
// dialog the way a user would, then clicks Make Puzzle.
int runMakeCommand(const Arguments& args, std::ostream& out, std::ostream& err);

}  // namespace tx::cli
