#pragma once
// The layouts are in pixels of the design's screen, 96 dots per inch. The
// program says it is DPI aware, so Windows does not stretch its windows: on
// a screen of more dots per inch every position, size and font height grows
// here in proportion instead, and the forms keep their design units.
#include <windows.h>

#include "forms/form.h"

namespace tx::win32view {

struct DpiScale {
  static constexpr int kDesignDpi = 96;
  int dpi = kDesignDpi;

  static DpiScale ofScreen() {
    const HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return {dpi > 0 ? dpi : kDesignDpi};
  }
  int toScreen(int design) const { return MulDiv(design, dpi, kDesignDpi); }
  int toDesign(int screen) const { return MulDiv(screen, kDesignDpi, dpi); }
  // Edges are scaled, not sizes, so that neighbours stay flush.
  forms::Rect toScreen(const forms::Rect& r) const {
    const int left = toScreen(r.left), top = toScreen(r.top);
    return {left, top, toScreen(r.left + r.width) - left, toScreen(r.top + r.height) - top};
  }
};

}  // namespace tx::win32view
