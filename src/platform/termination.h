#pragma once
// What a request to end the program does: the signals that can be caught
// (on Linux SIGTERM, SIGHUP and SIGINT; on Windows the console's Ctrl+C,
// Ctrl+Break and close) first remove the private folders the program holds,
// then end it as the request asked. A kill that cannot be caught leaves them
// to the sweep of the next program (owner_lock.h).
#include "platform/files.h"

namespace tx::platform {

// For its lifetime, an ending signal removes the private folders of `files`
// first; at its end it removes those still held, and `files` makes no more.
// Made at start, before any other thread, and one at a time, and gone only
// as the program finishes.
class CleanUpOnTermination {
 public:
  explicit CleanUpOnTermination(NativeFiles& files);
  ~CleanUpOnTermination();
  CleanUpOnTermination(const CleanUpOnTermination&) = delete;
  CleanUpOnTermination& operator=(const CleanUpOnTermination&) = delete;
};

}  // namespace tx::platform
