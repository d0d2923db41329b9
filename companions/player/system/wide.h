#pragma once
// The player's Win32 helpers: the program's shared UTF-8/UTF-16 text
// (formats/wide_text.h) and a temporary file of the player's own.
#include <windows.h>

#include <string>

#include "formats/wide_text.h"

namespace tx::player::win32 {

using wide::environmentValue;
using wide::narrow;
using wide::widen;

// A new file of its own in the temporary folder, created exclusively, with
// `bytes` in it; empty when it cannot be made. The caller deletes it.
inline std::wstring writeTemporaryFile(const void* bytes, DWORD size) {
  wchar_t folder[MAX_PATH + 1], path[MAX_PATH + 1];
  if (!GetTempPathW(MAX_PATH + 1, folder) || !GetTempFileNameW(folder, L"txp", 0, path)) return {};
  const HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING, FILE_ATTRIBUTE_TEMPORARY, nullptr);
  DWORD written = 0;
  const bool ok = file != INVALID_HANDLE_VALUE && WriteFile(file, bytes, size, &written, nullptr) && written == size;
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  if (!ok) {
    DeleteFileW(path);
    return {};
  }
  return path;
}

}  // namespace tx::player::win32
