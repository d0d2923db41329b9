// Starting programs on Windows: CreateProcessW with the argument vector
// quoted into one command line (see windowsCommandLine). A program started
// from here never opens a console window of its own.
#include <windows.h>

#include "formats/wide_text.h"
#include "platform/paths.h"
#include "platform/process.h"

namespace tx::platform {

namespace {

using wide::narrow;
using wide::widePath;

bool hasFolderPart(const std::string& program) {
  return program.find_first_of(paths::kNativeSeparators) != std::string::npos;
}

bool isProgramFile(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The process and thread handles of a started program, closed when it goes.
struct StartedProcess {
  PROCESS_INFORMATION info{};
  ~StartedProcess() {
    if (info.hThread) CloseHandle(info.hThread);
    if (info.hProcess) CloseHandle(info.hProcess);
  }
};

bool start(const std::wstring& program, const std::vector<std::string>& argv, const std::wstring& workingFolder,
           STARTUPINFOW& startup, bool inheritHandles, StartedProcess& started) {
  // CreateProcessW may write into the command line, so it gets a copy of its own.
  std::wstring commandLine = wide::widen(windowsCommandLine(argv));
  return CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, inheritHandles ? TRUE : FALSE,
                        CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT, nullptr,
                        workingFolder.empty() ? nullptr : workingFolder.c_str(), &startup, &started.info);
}

}  // namespace

std::optional<std::string> findOnPath(const std::string& program) {
  if (program.empty()) return std::nullopt;
  if (hasFolderPart(program)) {
    for (const char* extension : {"", ".exe"})
      if (isProgramFile(widePath(program + extension))) return program + extension;
    return std::nullopt;
  }
  // The folders of PATH only, in order; ".exe" is added when the name has no extension.
  wchar_t found[MAX_PATH + 1];
  std::wstring pathVariable(32767, L'\0');
  const DWORD length = GetEnvironmentVariableW(L"PATH", pathVariable.data(), static_cast<DWORD>(pathVariable.size()));
  pathVariable.resize(length < pathVariable.size() ? length : 0);
  const DWORD foundLength =
      SearchPathW(pathVariable.c_str(), wide::widen(program).c_str(), L".exe", MAX_PATH + 1, found, nullptr);
  if (foundLength == 0 || foundLength > MAX_PATH) return std::nullopt;
  return narrow(std::wstring_view(found, foundLength));
}

ProcessResult runAndCapture(const std::vector<std::string>& argv) {
  ProcessResult result;
  if (argv.empty()) return result;
  const auto program = findOnPath(argv[0]);
  if (!program) return result;

  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, &inheritable, 0)) return result;
  // Only the writing end goes to the child.
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = writeEnd;
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  StartedProcess started;
  const bool running = start(widePath(*program), argv, {}, startup, true, started);
  CloseHandle(writeEnd);
  if (running) {
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(readEnd, buffer, sizeof buffer, &got, nullptr) && got > 0) result.output.append(buffer, got);
    WaitForSingleObject(started.info.hProcess, INFINITE);
    DWORD exitCode = 0;
    if (GetExitCodeProcess(started.info.hProcess, &exitCode)) result.exitCode = static_cast<int>(exitCode);
  }
  CloseHandle(readEnd);
  return result;
}

bool spawnDetached(const std::string& path, const std::vector<std::string>& args, const std::string& workingFolder) {
  const std::wstring program = widePath(path);
  if (!isProgramFile(program)) return false;
  std::vector<std::string> argv{path};
  argv.insert(argv.end(), args.begin(), args.end());
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  StartedProcess started;
  return start(program, argv, widePath(workingFolder), startup, false, started);
}

}  // namespace tx::platform
