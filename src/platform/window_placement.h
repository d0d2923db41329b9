#pragma once
// Dialogs and boxes open centred over the window that opens them, kept on
// the screen. The arithmetic, shared by the toolkit faces.
namespace tx::platform {

struct WindowRect {
  int x = 0, y = 0, width = 0, height = 0;
  friend bool operator==(const WindowRect&, const WindowRect&) = default;
};

// A window of the size centred over `owner`, moved inside `screen` where it
// would stick out (its top left corner wins when it is larger).
WindowRect centredOver(const WindowRect& owner, int width, int height, const WindowRect& screen);

}  // namespace tx::platform
