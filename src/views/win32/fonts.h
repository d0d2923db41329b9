#pragma once
// The forms' fonts as GDI fonts: "MS Sans Serif" at the pixel heights of
// the design (bold and plain 9 points, bold and plain 8 points, the small 7
// points, grown with the screen's DPI), or the system's dialog font where
// that face is missing. Made
// once, released with the set.
#include <windows.h>

#include <array>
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
  const std::wstring& face() const { return face_; }

 private:
  std::wstring face_;
  static constexpr int kFonts = 5;
  std::array<HFONT, kFonts * 2> fonts_{};  // plain, then underlined
};

}  // namespace tx::win32view
