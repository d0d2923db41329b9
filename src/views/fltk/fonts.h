#pragma once
// The forms' fonts on Linux. The design's "MS Sans Serif" is missing here,
// and the usual substitutes are wider: at the design's heights they no
// longer fit the labels' design widths ("Columns" in 48 pixels, "Build
// For:" in 44). DejaVu Sans Condensed fits them all at the pixel sizes
// below, which were chosen by measuring every label of both forms (the
// label table test measures them again).
#include <FL/Enumerations.H>

#include "forms/form.h"

namespace tx::view {

struct FontSpec {
  Fl_Font face;
  int size;  // pixels
};

FontSpec fontFor(forms::Font font);

}  // namespace tx::view
