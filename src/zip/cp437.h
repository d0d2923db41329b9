#pragma once
// The OEM code page of zip member names: IBM PC code page 437. Names are
// UTF-8 on our side; in the archive they are single CP437 bytes. ASCII
// passes unchanged both ways; a character that CP437 lacks (or a byte that
// is no valid UTF-8) becomes "_".
#include <string>
#include <string_view>

namespace tx::zip {

std::string utf8ToCp437(std::string_view utf8);
std::string cp437ToUtf8(std::string_view cp437);

// A name after a pass to the OEM code page and back.
inline std::string throughCp437(std::string_view utf8) { return cp437ToUtf8(utf8ToCp437(utf8)); }

}  // namespace tx::zip
