#pragma once
// Text between our UTF-8 strings and the UTF-16 ("wide") strings of the
// Win32 API. Everything inside the programs is UTF-8; text is widened right
// at a Windows call and narrowed right after one. Windows only.
//
// Bytes that are not UTF-8 become U+FFFD when widened: a caller that must
// take them in another code page (the stub, for zip names written without
// the UTF-8 flag) tries that itself first.
#include <windows.h>

#include <string>
#include <string_view>

namespace tx::wide {

inline std::wstring widen(std::string_view text) {
  if (text.empty()) return {};
  const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
  return wide;
}

// UTF-8, or the code page given (CP_ACP for the few calls that take ANSI text).
inline std::string narrow(std::wstring_view wide, UINT codePage = CP_UTF8) {
  if (wide.empty()) return {};
  const int length =
      WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()), text.data(), length, nullptr, nullptr);
  return text;
}

// "/" turned into "\", which every Win32 call takes, for a path built with either.
inline std::wstring backslashed(std::wstring path) {
  for (wchar_t& c : path)
    if (c == L'/') c = L'\\';
  return path;
}

// A path for a Win32 call: widened, with "/" turned into "\".
inline std::wstring widePath(std::string_view path) { return backslashed(widen(path)); }

// A value of the environment, or empty when it is not set.
inline std::wstring environmentValue(const wchar_t* name) {
  const DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
  if (size == 0) return {};
  std::wstring value(size, L'\0');
  const DWORD length = GetEnvironmentVariableW(name, value.data(), size);
  value.resize(length < size ? length : 0);
  return value;
}

}  // namespace tx::wide
