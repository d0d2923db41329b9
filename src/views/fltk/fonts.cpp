#include "views/fltk/fonts.h"

#include <FL/Fl.H>

namespace tx::view {

namespace {

constexpr Fl_Font kPlain = FL_FREE_FONT;
constexpr Fl_Font kBold = FL_FREE_FONT + 1;

// FLTK names an Xft face by its family with a leading letter for the
// style: a blank for plain, "B" for bold.
void registerFaces() {
  static const bool registered = [] {
    Fl::set_font(kPlain, " DejaVu Sans Condensed");
    Fl::set_font(kBold, "BDejaVu Sans Condensed");
    return true;
  }();
  (void)registered;
}

}  // namespace

FontSpec fontFor(forms::Font font) {
  registerFaces();
  switch (font) {
    case forms::Font::Bold9: return {kBold, 11};
    case forms::Font::Plain9: return {kPlain, 9};
    case forms::Font::Bold8: return {kBold, 10};
    case forms::Font::Window8: return {kPlain, 9};
    case forms::Font::Small7: return {kPlain, 8};
  }
  return {kPlain, 9};
}

}  // namespace tx::view
