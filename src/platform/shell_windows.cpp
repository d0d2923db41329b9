#include <windows.h>
#include <objbase.h>
#include <shellapi.h>

#include <system_error>
#include <thread>

#include "formats/wide_text.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/shell.h"

namespace tx::platform {

bool NativeShell::openDocument(const std::string& target, NotOpened notOpened) {
  if (target.empty()) return false;
  // A path is given with backslashes, an address (it has a scheme) exactly as it is.
  const bool address = target.find("://") != std::string::npos || target.starts_with("mailto:");
  std::wstring wideTarget = address ? wide::widen(target) : wide::widePath(target);
  // ShellExecuteW may wait on the handler it starts (a mail program's DDE
  // conversation, a slow browser start), so it runs on a thread of its own
  // and the window keeps answering. A result above 32 means a handler took it.
  try {
    std::thread([wideTarget = std::move(wideTarget), notOpened = std::move(notOpened)] {
      // The shell wants a single-threaded apartment without OLE1 DDE on the calling thread.
      const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
      const auto result = reinterpret_cast<INT_PTR>(
          ShellExecuteW(nullptr, L"open", wideTarget.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
      if (SUCCEEDED(com)) CoUninitialize();
      if (result <= 32 && notOpened) notOpened();
    }).detach();
  } catch (const std::system_error&) {
    return false;  // no thread to be had
  }
  return true;
}

bool NativeShell::startProgram(const std::string& path, const std::vector<std::string>& args) {
  return spawnDetached(path, args, paths::folderPart(path));
}

}  // namespace tx::platform
