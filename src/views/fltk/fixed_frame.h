#pragma once
// Window managers size a window's frame from hints. Fixed minimum and
// maximum sizes alone still leave most of them offering maximise (which then
// does nothing) and minimise; a dialog frame also needs the Motif hints,
// which say which functions and decorations the frame offers.
class Fl_Window;

namespace tx::view {

// Gives a shown window a fixed dialog frame: title bar, border and window
// menu; it can be moved and closed, not resized, minimised or maximised.
void setFixedDialogFrame(Fl_Window& window);

}  // namespace tx::view
