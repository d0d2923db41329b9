#include <windows.h>
#include <shellapi.h>

#include "formats/wide_text.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/shell.h"

namespace tx::platform {

bool NativeShell::openDocument(const std::string& target) {
  if (target.empty()) return false;
  // ShellExecuteW hands the target to its registered handler; a result
  // above 32 means one took it. A path is given with backslashes, an
  // address (it has a scheme) exactly as it is.
  const bool address = target.find("://") != std::string::npos || target.starts_with("mailto:");
  const std::wstring wideTarget = address ? wide::widen(target) : wide::widePath(target);
  const auto result = reinterpret_cast<INT_PTR>(
      ShellExecuteW(nullptr, L"open", wideTarget.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  return result > 32;
}

bool NativeShell::startProgram(const std::string& path, const std::vector<std::string>& args) {
  return spawnDetached(path, args, paths::folderPart(path));
}

}  // namespace tx::platform
