#pragma once
// Starting other programs. Every program is started with an argument
// vector (posix_spawn on Linux; on Windows CreateProcessW with a command line
// quoted so that the program's runtime splits it back into the same vector):
// no shell ever parses a path or an address.
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tx::platform {

struct ProcessResult {
  int exitCode = -1;   // -1 when the program could not be started or was killed
  std::string output;  // what it wrote to standard output
};

// Looks a program name up on PATH (a name with a folder part is taken as it
// is; on Windows ".exe" is tried after the name as it is).
std::optional<std::string> findOnPath(const std::string& program);

// Starts argv[0] (searched on PATH) and waits for it; captures its standard output.
ProcessResult runAndCapture(const std::vector<std::string>& argv);

#ifndef _WIN32
// Starts argv[0] (searched on PATH) and does not wait for it: when it ends,
// `ended` runs with its exit code (-1 when it was killed) on a thread of
// its own. False, and `ended` never runs, when it could not be started.
// The desktop's hand-off tools stay in the foreground while the program
// they start runs, so their outcome is watched this way rather than waited for.
bool spawnWatched(const std::vector<std::string>& argv, std::function<void(int exitCode)> ended);
#endif

// Starts the program at `path` with `args`, in `workingFolder` when given,
// and does not wait for it. False when it could not be started.
bool spawnDetached(const std::string& path, const std::vector<std::string>& args,
                   const std::string& workingFolder = {});

// One command line for CreateProcessW: each argument as it is when it has
// no blank, tab or quote, otherwise quoted, with backslashes doubled only
// where they precede a quote (the rules by which the Microsoft C runtime and
// CommandLineToArgvW split a command line). Used on Windows; pure text, so
// testable anywhere.
std::string windowsCommandLine(const std::vector<std::string>& argv);

}  // namespace tx::platform
