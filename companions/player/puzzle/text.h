#pragma once
// Small text helpers for the single-byte texts that a puzzle carries.
#include <string>
#include <string_view>

namespace tx::player {

// Letter-case folding of A to Z only; other bytes pass unchanged.
std::string lowerAZ(std::string_view text);
bool equalsIgnoringCaseAZ(std::string_view a, std::string_view b);

// The text after the last "/", "\" or ":": a member name may be a DOS-style
// or a POSIX path, and the page may name a file either way.
std::string_view fileNamePart(std::string_view path);

// Page texts are single-byte text of the maker's code page (Windows-1252),
// or UTF-8 when the maker ran on a UTF-8 system. Valid UTF-8 stays as it is;
// anything else is read as Windows-1252.
std::string displayText(std::string_view text);

// Appends the UTF-8 form of one code point.
void appendUtf8(std::string& out, char32_t codePoint);

}  // namespace tx::player
