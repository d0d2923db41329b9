#include "platform/shell.h"

#include "platform/paths.h"
#include "platform/process.h"

namespace tx::platform {

bool NativeShell::openDocument(const std::string& target) {
  if (target.empty()) return false;
  // xdg-open hands the target to the desktop's handler and reports through
  // its exit status whether one took it. The target is one argument, so it
  // can never be read as an option or a command.
  // A relative path that starts with "-" is prefixed so that it cannot pass for an option.
  const std::string argument = target.front() == '-' ? "./" + target : target;
  return runAndCapture({"xdg-open", argument}).exitCode == 0;
}

bool NativeShell::startProgram(const std::string& path, const std::vector<std::string>& args) {
  return spawnDetached(path, args, paths::folderPart(path));
}

}  // namespace tx::platform
