/*
 * Builds the forms' GDI fonts. The constructor makes the five design fonts, each in a plain and an
 * underlined form, in the design face if it is installed and otherwise in the system's dialog
 * face, with heights scaled to the screen's DPI. shorter() makes reduced plain fonts on first
 * request and caches them by font and pixel count. The destructor deletes both sets. kDesigns must
 * follow the order of forms::Font, because it is indexed by that value.
 */
#include "views/win32/fonts.h"

namespace tx::win32view {

namespace {

constexpr const wchar_t* kDesignFace = L"MS Sans Serif";

struct FontDesign {
  int height;  // in pixels, negative: the character height without leading
  bool bold;
};

// Indexed by forms::Font.
constexpr FontDesign kDesigns[] = {
    {-12, true},   // Bold9
    {-12, false},  // Plain9
    {-11, true},   // Bold8
    {-11, false},  // Window8
    {-9, false},   // Small7
};

int CALLBACK onFamily(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
  *reinterpret_cast<bool*>(found) = true;
  // Returning 0 stops the enumeration at the first matching family; one match is enough to set the
  // flag.
  return 0;
}

bool faceInstalled(const wchar_t* face) {
  LOGFONTW wanted{};
  wanted.lfCharSet = DEFAULT_CHARSET;
  lstrcpynW(wanted.lfFaceName, face, LF_FACESIZE);
  bool found = false;
  const HDC screen = GetDC(nullptr);
  EnumFontFamiliesExW(screen, &wanted, onFamily, reinterpret_cast<LPARAM>(&found), 0);
  ReleaseDC(nullptr, screen);
  return found;
}

// The face dialogs use on this system ("Segoe UI", "Tahoma"...).
std::wstring dialogFace() {
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  // If the query fails, Tahoma is used.
  if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) return metrics.lfMessageFont.lfFaceName;
  return L"Tahoma";
}

}  // namespace

FontSet::FontSet(const DpiScale& scale)
    : face_(faceInstalled(kDesignFace) ? kDesignFace : dialogFace()), scale_(scale) {
  // The plain fonts fill slots 0 to 4 and the underlined ones slots 5 to 9. For example, an
  // underlined Plain9 goes to slot 5 + 1 = 6.
  for (int underlined = 0; underlined < 2; ++underlined)
    for (int i = 0; i < kFonts; ++i)
      fonts_[underlined * kFonts + i] = make(scale.toScreen(kDesigns[i].height), kDesigns[i].bold, underlined != 0);
}

FontSet::~FontSet() {
  for (HFONT font : fonts_)
    if (font) DeleteObject(font);
  for (const auto& [key, font] : shorter_)
    if (font) DeleteObject(font);
}

HFONT FontSet::make(int height, bool bold, bool underlined) const {
  LOGFONTW design{};
  design.lfHeight = height;
  design.lfWeight = bold ? FW_BOLD : FW_NORMAL;
  design.lfUnderline = underlined ? TRUE : FALSE;
  design.lfCharSet = DEFAULT_CHARSET;
  design.lfQuality = DEFAULT_QUALITY;
  lstrcpynW(design.lfFaceName, face_.c_str(), LF_FACESIZE);
  return CreateFontIndirectW(&design);
}

HFONT FontSet::shorter(forms::Font font, int pixelsLess) const {
  // A reduction of zero or less returns the shared design font, which is never stored in the
  // cache.
  if (pixelsLess <= 0) return this->font(font);
  const auto key = std::pair{static_cast<int>(font), pixelsLess};
  if (const auto found = shorter_.find(key); found != shorter_.end()) return found->second;
  // At 96 DPI, Plain9 made 2 pixels less becomes -12 + 2 = -10, which is 10 pixels high.
  const FontDesign& d = kDesigns[static_cast<int>(font)];
  // Heights are negative: a shorter font is a larger number.
  const HFONT made = make(scale_.toScreen(d.height) + pixelsLess, d.bold, false);
  shorter_.emplace(key, made);
  return made;
}

HFONT FontSet::font(forms::Font font, bool underlined) const {
  return fonts_[(underlined ? kFonts : 0) + static_cast<int>(font)];
}

}  // namespace tx::win32view
