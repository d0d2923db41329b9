#pragma once
// What is drawn over the table, free of any toolkit: the labelled preview
// button, the framed thumbnail, the help box and the status line. The
// session decides where each goes and when; these only paint, clipped to
// the part of the canvas being redrawn.
#include <string_view>

#include "render/font.h"
#include "model/geometry.h"
#include "image/image.h"

namespace tx::player {

inline constexpr std::string_view kPreviewLabel = "Preview";

// The preview button's size with its label.
Size previewButtonSize();
void drawPreviewButton(Image& canvas, Rect button, Rect area);
// The thumbnail in a two-pixel frame (dark, then light) at `at`.
void drawThumbnail(Image& canvas, const Image& thumbnail, Rect at, Rect area);
// The keys and what the mouse does, in a box in the middle of `within`.
void drawHelp(Image& canvas, Rect within, Rect area);

// The status line: a strip along the bottom of the window, outside the view
// onto the table, so it never hides a piece or the picture. Its height for
// a window of `windowWidth` (smaller letters in a narrow window).
int statusLineHeight(int windowWidth);
void drawStatusLine(Image& canvas, Rect strip, std::string_view text, Rect area);

}  // namespace tx::player
