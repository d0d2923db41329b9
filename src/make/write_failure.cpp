/*
 * Builds the message for an output that could not be written, adding its folder's reason when the
 * system gives one.
 */
#include "make/write_failure.h"

#include "platform/paths.h"
#include "platform/write_problem.h"

namespace tx::make {

std::string notWrittenText(const std::string& path, std::uint64_t bytes) {
  const std::string folder = paths::folderPart(path);
  std::string why = platform::describeWriteProblem(platform::writeProblemOf(folder, bytes), folder);
  // An empty reason adds nothing; otherwise it becomes a capitalised sentence set two spaces after
  // the first.
  if (!why.empty()) why = "  " + paths::upperAZ(why.substr(0, 1)) + why.substr(1) + ".";
  return "File: " + path + " could not be written." + why + "  Options \u203a Save To picks another folder.";
}

}  // namespace tx::make
