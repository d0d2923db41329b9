#pragma once
// Why a folder takes no changes: asked after writing a file into it, or
// deleting one from it, has failed, so that the message can say what to do
// about it. The system is asked about the folder as it is now, not about the
// operation that failed; what it cannot tell is Unknown.
#include <cstdint>
#include <string>

namespace tx::platform {

enum class WriteProblem {
  Unknown,       // nothing the system reports explains the failure
  Missing,       // no folder at that path
  NoPermission,  // the user may not create or delete files in it
  ReadOnly,      // it lies on a disk mounted, or made, read-only
  DiskFull,      // its disk has less room left than the write needed
};

// Why files cannot be created in (or deleted from) `folder` (empty: the
// current folder). `bytesNeeded` is the size of what was to be written; a
// disk with no room at all counts as full whatever it is.
WriteProblem writeProblemOf(const std::string& folder, std::uint64_t bytesNeeded = 0);

// The reason as the end of a sentence, naming the folder: "you have no
// permission to change the folder /x/". Empty for Unknown.
std::string describeWriteProblem(WriteProblem problem, const std::string& folder);

}  // namespace tx::platform
