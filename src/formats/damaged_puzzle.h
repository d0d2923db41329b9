#pragma once
// What a friend reads when a puzzle program cannot be unpacked or played
// because its own file is damaged or incomplete: first a line in plain words
// that says what to do, then the technical detail on a line of its own (for
// whoever tries to help). The self-extractor and both players say it the
// same way.
#include <string>
#include <string_view>

namespace tx::formats {

inline constexpr std::string_view kDamagedPuzzleText =
    "This puzzle file is damaged or incomplete; it may have been cut short while it was copied. "
    "Ask the sender for a new copy.";

// The two lines, the detail with a full stop.
inline std::string damagedPuzzleMessage(std::string_view detail) {
  std::string text(kDamagedPuzzleText);
  text += "\n";
  text += detail;
  if (!detail.empty() && detail.back() != '.') text += ".";
  return text;
}

}  // namespace tx::formats
