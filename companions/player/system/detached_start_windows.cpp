// Starting a program detached on Windows: a process of its own that the
// player does not wait for, in a process group of its own, and out of the
// job that the stub runs the puzzle in (the stub ends the job, and all in
// it, when the puzzle ends). Where the job allows no breakaway the program
// is started in it still, and lives as long as the puzzle does.
#include <windows.h>

#include "system/detached_start.h"
#include "system/wide.h"

namespace tx::player {

namespace {

std::string reason(DWORD code) {
  wchar_t* text = nullptr;
  FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                 code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string out = text ? win32::narrow(text) : "error " + std::to_string(code);
  LocalFree(text);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == ' ')) out.pop_back();
  return out;
}

}  // namespace

bool startDetached(const std::string& program, const std::string& folder, std::string& why) {
  const std::wstring path = win32::widen(program);
  std::wstring commandLine = L"\"" + path + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  const DWORD flags = CREATE_NEW_PROCESS_GROUP;
  bool started = CreateProcessW(path.c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                                flags | CREATE_BREAKAWAY_FROM_JOB, nullptr, win32::widen(folder).c_str(), &startup,
                                &process);
  if (!started && GetLastError() == ERROR_ACCESS_DENIED)
    started = CreateProcessW(path.c_str(), commandLine.data(), nullptr, nullptr, FALSE, flags, nullptr,
                             win32::widen(folder).c_str(), &startup, &process);
  if (!started) {
    why = "cannot start " + program + ": " + reason(GetLastError());
    return false;
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return true;
}

}  // namespace tx::player
