/*
 * Words each WriteProblem as the end of a sentence naming the folder, found by a linear search of
 * a small table of the four explained kinds.
 */
#include "platform/write_problem.h"

#include <array>
#include <utility>

namespace tx::platform {

std::string describeWriteProblem(WriteProblem problem, const std::string& folder) {
  const std::string shown = folder.empty() ? std::string("the current folder") : "the folder " + folder;
  const std::array<std::pair<WriteProblem, std::string>, 4> reasons{{
      {WriteProblem::Missing, shown + " does not exist"},
      {WriteProblem::NoPermission,
       "you have no permission to change " + shown + " (it belongs to another user or to the system)"},
      {WriteProblem::ReadOnly, shown + " is on a read-only disk"},
      {WriteProblem::DiskFull, "the disk that holds " + shown + " is full"},
  }};
  for (const auto& [kind, reason] : reasons)
    if (kind == problem) return reason;
  // Unknown, or any value missing from the table, yields an empty string, so a caller can tell
  // there is no reason to add.
  return {};
}

}  // namespace tx::platform
