#pragma once
// Text between the stub's UTF-8 strings and Windows' wide strings, through
// the program's shared helper, with one addition of the stub's own: bytes
// that are not UTF-8 (a name from an older zip writer) are taken in the OEM
// code page, as zip names without the UTF-8 flag are written.
#include <windows.h>

#include <string>

#include "formats/wide_text.h"

namespace tx::sfxstub {

using wide::environmentValue;
using wide::narrow;

inline std::wstring widen(const std::string& text) {
  const int utf8Length =
      MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()), nullptr, 0);
  if (text.empty() || utf8Length > 0) return wide::widen(text);
  const int length = MultiByteToWideChar(CP_OEMCP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring oem(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_OEMCP, 0, text.data(), static_cast<int>(text.size()), oem.data(), length);
  return oem;
}

// A path: as widen(), with "/" turned into "\".
inline std::wstring widePath(const std::string& path) { return wide::backslashed(widen(path)); }

}  // namespace tx::sfxstub
