/*
 * Copies the text that FormatMessageW allocates before freeing it, strips trailing CR, LF and
 * spaces, and falls back to "error" plus the number when the system has no text or only
 * whitespace.
 */
#pragma once
// The system's own text for a Win32 error code, as UTF-8. Windows only.
#include <windows.h>

#include <string>

#include "formats/wide_text.h"

namespace tx::platform {

inline std::string windowsErrorText(DWORD error) {
  wchar_t* text = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
      reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring message(text ? std::wstring_view(text, length) : std::wstring_view());
  LocalFree(text);
  // System messages end in a line break, which would otherwise split any sentence a caller wraps
  // around the text.
  while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' || message.back() == L' '))
    message.pop_back();
  return message.empty() ? "error " + std::to_string(error) : wide::narrow(message);
}

inline std::string lastErrorText() { return windowsErrorText(GetLastError()); }

}  // namespace tx::platform
