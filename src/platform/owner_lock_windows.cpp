// The Windows face of the owner marks: the mark is held open without
// delete sharing, so nobody can delete it until the system closes its
// owner's handle, which it does however the owner ends.
#include <windows.h>

#include "formats/wide_text.h"
#include "platform/files.h"
#include "platform/owner_lock.h"

namespace tx::platform {

namespace {

using wide::widePath;

std::string markOf(const std::string& folder) {
  std::string mark = folder;
  if (mark.empty() || (mark.back() != '\\' && mark.back() != '/')) mark += '\\';
  return mark + kOwnerMark;
}

std::uint64_t ticks(FILETIME time) { return (std::uint64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime; }

}  // namespace

OwnerLock::OwnerLock(const std::string& folder) {
  const std::string mark = markOf(folder);
  // Made and held in one step: there is no moment when the mark stands unheld.
  const HANDLE file = CreateFileW(widePath(mark).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_HIDDEN, nullptr);
  if (file == INVALID_HANDLE_VALUE) throw FileError("Cannot create file " + mark, mark);
  const std::string pid = std::to_string(GetCurrentProcessId()) + "\r\n";
  DWORD written = 0;
  WriteFile(file, pid.data(), static_cast<DWORD>(pid.size()), &written, nullptr);
  handle_ = reinterpret_cast<std::intptr_t>(file);
}

OwnerLock::~OwnerLock() { CloseHandle(reinterpret_cast<HANDLE>(handle_)); }

bool ownerGone(const std::string& folder, bool unmarkedMayGo) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(widePath(folder).c_str(), GetFileExInfoStandard, &data)) return false;
  if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
    return false;
  const std::wstring mark = widePath(markOf(folder));
  if (DeleteFileW(mark.c_str())) return true;
  // A mark that cannot be deleted is held: its owner runs.
  if (GetLastError() != ERROR_FILE_NOT_FOUND || !unmarkedMayGo) return false;
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  return ticks(now) - ticks(data.ftLastWriteTime) > std::uint64_t{kUnmarkedGraceSeconds} * 10'000'000;
}

}  // namespace tx::platform
