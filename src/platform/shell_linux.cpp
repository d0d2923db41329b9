#include "platform/shell.h"

#include "platform/paths.h"
#include "platform/process.h"

namespace tx::platform {

bool xdgOpenOpenedNothing(int exitCode) {
  return exitCode == 1 || exitCode == 2 || exitCode == 3 || exitCode == 5;
}

bool NativeShell::openDocument(const std::string& target, NotOpened notOpened) {
  if (target.empty()) return false;
  // xdg-open stays in the foreground while a handler that it had to start
  // runs (a browser or mail program that was not running yet), so it is
  // watched, never waited for. The target is one argument, so it can never
  // be read as an option or a command; a relative path that starts with "-"
  // is prefixed so that it cannot pass for an option.
  const std::string argument = target.front() == '-' ? "./" + target : target;
  return spawnWatched({"xdg-open", argument}, [notOpened = std::move(notOpened)](int exitCode) {
    if (notOpened && xdgOpenOpenedNothing(exitCode)) notOpened();
  });
}

bool NativeShell::startProgram(const std::string& path, const std::vector<std::string>& args) {
  return spawnDetached(path, args, paths::folderPart(path));
}

}  // namespace tx::platform
