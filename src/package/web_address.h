#pragma once
// The completion setting names either a picture, packed into the puzzle, or
// a web address, which the player opens when the puzzle is solved.
#include <string>

namespace tx::package {

// A completion value is a web address by the players' own rule
// (formats/puzzle_rules.h), so what one program packs another never ignores.
bool isWebAddress(const std::string& completion);

}  // namespace tx::package
