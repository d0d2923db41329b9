#pragma once
// A small built-in bitmap font (5 x 7 dots in cells of 6 x 9, printable
// ASCII), so that the player draws its few words (the preview button's
// label, the help, "Solved in m:ss") the same way on every system, without
// the toolkit. A character outside the font shows as a small box.
#include <cstdint>
#include <string_view>

#include "model/geometry.h"
#include "image/image.h"

namespace tx::player {

struct Rgb8 {
  std::uint8_t r, g, b;
};

inline constexpr int kGlyphWidth = 6;   // with the space after it
inline constexpr int kGlyphHeight = 9;  // with the space below it

// The size of a text drawn with dots of `dot` x `dot` pixels.
inline int textWidth(std::string_view text, int dot) { return static_cast<int>(text.size()) * kGlyphWidth * dot; }
inline int textHeight(int dot) { return kGlyphHeight * dot; }

// Draws the text with its top left corner at `at`, clipped to `clip` and the canvas.
void drawText(Image& canvas, std::string_view text, Point at, int dot, Rgb8 color, Rect clip);

}  // namespace tx::player
