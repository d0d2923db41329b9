// The folder as Windows sees it: its attributes for its existence, its
// volume's flags for a read-only disk, a probe file (deleted as it closes)
// for the user's permission, and the free space left to this user.
#include <windows.h>

#include <string>

#include "formats/wide_text.h"
#include "platform/write_problem.h"

namespace tx::platform {

WriteProblem writeProblemOf(const std::string& folder, std::uint64_t bytesNeeded) {
  std::wstring path = folder.empty() ? std::wstring(L".") : wide::widePath(folder);
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return WriteProblem::Missing;
  if (path.back() != L'\\') path += L'\\';

  wchar_t volume[MAX_PATH + 1] = {};
  DWORD volumeFlags = 0;
  if (GetVolumePathNameW(path.c_str(), volume, MAX_PATH) &&
      GetVolumeInformationW(volume, nullptr, 0, nullptr, nullptr, &volumeFlags, nullptr, 0) &&
      (volumeFlags & FILE_READ_ONLY_VOLUME))
    return WriteProblem::ReadOnly;

  const std::wstring probe = path + L".tx-write-probe-" + std::to_wstring(GetCurrentProcessId());
  const HANDLE handle = CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    switch (GetLastError()) {
      case ERROR_ACCESS_DENIED: return WriteProblem::NoPermission;
      case ERROR_WRITE_PROTECT: return WriteProblem::ReadOnly;
      case ERROR_DISK_FULL:
      case ERROR_HANDLE_DISK_FULL: return WriteProblem::DiskFull;
      default: break;
    }
  } else {
    CloseHandle(handle);
  }

  ULARGE_INTEGER room{};
  if (GetDiskFreeSpaceExW(path.c_str(), &room, nullptr, nullptr) &&
      (room.QuadPart == 0 || room.QuadPart < bytesNeeded))
    return WriteProblem::DiskFull;
  return WriteProblem::Unknown;
}

}  // namespace tx::platform
