#pragma once
// Text between the stub's UTF-8 strings and Windows' wide strings. Bytes
// that are not UTF-8 (a name from an older zip writer) are taken in the
// OEM code page, as zip names without the UTF-8 flag are written.
#include <windows.h>

#include <string>

namespace tx::sfxstub {

inline std::wstring widen(const std::string& text) {
  if (text.empty()) return {};
  UINT codePage = CP_UTF8;
  int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()), nullptr, 0);
  if (length == 0) {
    codePage = CP_OEMCP;
    length = MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  }
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
  return wide;
}

// A path: as widen(), with "/" turned into "\".
inline std::wstring widePath(const std::string& path) {
  std::wstring wide = widen(path);
  for (wchar_t& c : wide)
    if (c == L'/') c = L'\\';
  return wide;
}

inline std::string narrow(const std::wstring& wide) {
  if (wide.empty()) return {};
  const int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), length, nullptr, nullptr);
  return text;
}

}  // namespace tx::sfxstub
