#pragma once
// Private folders that a killed program cannot strand. Every private folder
// carries a mark of its owner, the file ".owner" holding the owner's process
// id, which the owner keeps open and locked for as long as the folder is in
// use. The system lets go of that lock however the owner ends, a kill
// included, so a folder whose mark nobody holds is stale: the next program
// that makes a folder of that kind in that place removes it.
//
// The mark appears already locked (it is made and locked under another
// name, then renamed), so a folder with an unheld mark is never one still
// being set up. A folder with no mark at all is removed only once it has
// stood unchanged for a while: its owner may be between making it and
// marking it, or it may come from a program that made no marks.
#include <cstdint>
#include <string>

namespace tx::platform {

inline constexpr const char* kOwnerMark = ".owner";

class OwnerLock {
 public:
  // Marks `folder` (ending in a separator) as this process's. Throws
  // FileError when the mark cannot be made.
  explicit OwnerLock(const std::string& folder);
  ~OwnerLock();
  OwnerLock(const OwnerLock&) = delete;
  OwnerLock& operator=(const OwnerLock&) = delete;

 private:
  std::intptr_t handle_;
};

// Whether `folder` (no separator at the end) is a private folder of this
// user whose owner has gone. Links and other people's folders never are.
// A folder without a mark counts only with `unmarkedMayGo`, once it has
// stood unchanged for kUnmarkedGraceSeconds.
bool ownerGone(const std::string& folder, bool unmarkedMayGo = true);

// How long a folder without a mark must stand unchanged before it counts as stale.
inline constexpr int kUnmarkedGraceSeconds = 120;

}  // namespace tx::platform
