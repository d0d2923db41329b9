// The console runs a control handler on a thread of its own: the folders
// are removed there, and the default handler then ends the program.
#include <windows.h>

#include <atomic>
#include <mutex>

#include "platform/termination.h"

namespace tx::platform {

namespace {

std::atomic<NativeFiles*> heldFiles{nullptr};
std::mutex heldMutex;

BOOL WINAPI removeOwnFolders(DWORD) {
  const std::lock_guard hold(heldMutex);
  if (NativeFiles* files = heldFiles.load()) files->removeOwnFolders();
  return FALSE;
}

}  // namespace

CleanUpOnTermination::CleanUpOnTermination(NativeFiles& files) {
  heldFiles = &files;
  SetConsoleCtrlHandler(removeOwnFolders, TRUE);
}

CleanUpOnTermination::~CleanUpOnTermination() {
  // The folders still held go while the handler is still there, so that a
  // Ctrl+C that comes later finds nothing left to strand.
  {
    const std::lock_guard hold(heldMutex);
    if (NativeFiles* files = heldFiles.load()) files->removeOwnFolders();
    heldFiles = nullptr;
  }
  SetConsoleCtrlHandler(removeOwnFolders, FALSE);
}

}  // namespace tx::platform
