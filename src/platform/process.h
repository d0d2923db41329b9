#pragma once
// Starting other programs. Every program is started through posix_spawn
// with an argument vector: no shell ever parses a path or an address.
#include <optional>
#include <string>
#include <vector>

namespace tx::platform {

struct ProcessResult {
  int exitCode = -1;   // -1 when the program could not be started or was killed
  std::string output;  // what it wrote to standard output
};

// Looks a program name up on PATH (a name with a "/" is taken as it is).
std::optional<std::string> findOnPath(const std::string& program);

// Starts argv[0] (searched on PATH) and waits for it; captures its standard output.
ProcessResult runAndCapture(const std::vector<std::string>& argv);

// Starts the program at `path` with `args`, in `workingFolder` when given,
// and does not wait for it. False when it could not be started.
bool spawnDetached(const std::string& path, const std::vector<std::string>& args,
                   const std::string& workingFolder = {});

}  // namespace tx::platform
