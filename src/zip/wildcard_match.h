#pragma once
// The pattern language of the writer's file specifications and its
// exclude and no-compression lists: "*" any run of characters, "?" one
// character, "<...>" one character of a set ("!" or "^" first negates the
// set, "a-z" is a range). Matching is exact; callers fold the letter case
// of both sides when they want it ignored.
#include <string_view>

namespace tx::zip {

bool wildcardMatch(std::string_view pattern, std::string_view text);

// The characters that make a file-list entry a wildcard specification.
inline constexpr std::string_view kWildcardCharacters = "*?<>|";

}  // namespace tx::zip
