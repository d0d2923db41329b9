// A stand-in for puzzle.exe in the Windows stub's tests: writes its working
// folder, its arguments and the names in that folder to the file that
// TX_MARKER names, one per line, then ends with status 3.
#include <windows.h>

#include <string>

namespace {

void put(HANDLE file, const std::wstring& line) {
  const std::wstring text = line + L"\n";
  const int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), bytes.data(), length, nullptr, nullptr);
  DWORD written = 0;
  WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  wchar_t marker[1024];
  if (GetEnvironmentVariableW(L"TX_MARKER", marker, 1024) == 0) return 2;
  const HANDLE file = CreateFileW(marker, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 2;
  wchar_t folder[MAX_PATH];
  GetCurrentDirectoryW(MAX_PATH, folder);
  put(file, folder);
  std::wstring args;
  for (int i = 1; i < argc; ++i) args += std::wstring(argv[i]) + L"|";
  put(file, args);
  WIN32_FIND_DATAW entry;
  const HANDLE search = FindFirstFileW(L"*", &entry);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      if (entry.cFileName[0] != L'.') put(file, entry.cFileName);
    } while (FindNextFileW(search, &entry));
    FindClose(search);
  }
  CloseHandle(file);
  return 3;
}
