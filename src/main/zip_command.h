#pragma once
// "tessellix-cli zip": a thin console front end on the zip writer, for
// making archives from the shell and for checking archives from outside.
#include <iosfwd>
#include <string>
#include <vector>

namespace tx::zip {

// tessellix-cli zip ARCHIVE FILE... [--level N] [--paths] [--recurse]
//   [--action update|replace|freshen] [--exclude PAT] [--store PAT]
// Prints the number of files added. Returns 0 when done, 1 when the
// operation failed, 2 for bad usage.
int runZipCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace tx::zip
