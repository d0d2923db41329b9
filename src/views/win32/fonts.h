#pragma once
// The forms' fonts as GDI fonts: "MS Sans Serif" at the pixel heights of
// the design (bold and plain 9 points, bold and plain 8 points, the small 7
// points, grown with the screen's DPI), or the system's dialog font where
// that face is missing. Made
// once, released with the set.
#include <windows.h>

#include <array>
#include <map>
#include <utility>
#include <string>

#include "forms/form.h"
#include "views/win32/dpi_scale.h"

namespace tx::win32view {

class FontSet {
 public:
  explicit FontSet(const DpiScale& scale);
  ~FontSet();
  FontSet(const FontSet&) = delete;
  FontSet& operator=(const FontSet&) = delete;

  HFONT font(forms::Font font, bool underlined = false) const;
  // The plain font `font` made `pixelsLess` pixels shorter (and so
  // narrower), for a wrapped caption that a stand-in face, wider than the
  // design's, would break into more lines than its box holds. Made on first
  // use, released with the set.
  HFONT shorter(forms::Font font, int pixelsLess) const;
  const std::wstring& face() const { return face_; }

 private:
  std::wstring face_;
  static constexpr int kFonts = 5;
  std::array<HFONT, kFonts * 2> fonts_{};  // plain, then underlined
  DpiScale scale_;
  mutable std::map<std::pair<int, int>, HFONT> shorter_;  // by font and pixels less
  HFONT make(int height, bool bold, bool underlined) const;
};

}  // namespace tx::win32view
