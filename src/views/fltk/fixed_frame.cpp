#include "views/fltk/fixed_frame.h"

#include <FL/Fl_Window.H>
#include <FL/x.H>

namespace tx::view {

namespace {

// _MOTIF_WM_HINTS: five 32-bit items (flags, functions, decorations, input
// mode, status), as Motif defined them and window managers still read them.
constexpr long kHintsFunctions = 1L << 0;
constexpr long kHintsDecorations = 1L << 1;
constexpr long kFunctionMove = 1L << 2;
constexpr long kFunctionClose = 1L << 5;
constexpr long kDecorationBorder = 1L << 1;
constexpr long kDecorationTitle = 1L << 3;
constexpr long kDecorationMenu = 1L << 4;

}  // namespace

void setFixedDialogFrame(Fl_Window& window) {
  if (!window.shown()) return;
  // Without the "all" bit, the lists name what is offered; the rest
  // (resize, minimise, maximise) is not.
  long hints[5] = {kHintsFunctions | kHintsDecorations, kFunctionMove | kFunctionClose,
                   kDecorationBorder | kDecorationTitle | kDecorationMenu, 0, 0};
  const Atom atom = XInternAtom(fl_display, "_MOTIF_WM_HINTS", False);
  XChangeProperty(fl_display, fl_xid(&window), atom, atom, 32, PropModeReplace, reinterpret_cast<unsigned char*>(hints),
                  5);
  XFlush(fl_display);
}

}  // namespace tx::view
