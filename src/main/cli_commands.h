#pragma once
// The subcommands of tessellix-cli. Each takes the words after its own name
// and returns the process exit status: 0 done, 1 failed, 2 bad usage.
#include <iosfwd>
#include <string>
#include <vector>

namespace tx::cli {

using Arguments = std::vector<std::string>;

struct Command {
  const char* name;
  const char* summary;
  int (*run)(const Arguments& args, std::ostream& out, std::ostream& err);
};

}  // namespace tx::cli
