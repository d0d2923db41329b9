#pragma once
// Window tests cannot read a box's text off the screen: with TX_UI_REPORT
// naming a file, each box shown is appended to it as its caption, a line
// end and its text (line ends as LF alone), then an empty line. Every face
// that shows real boxes reports them this way.
//
// Nor can they tell from a screenshot whether a window has finished
// drawing: with TX_UI_PAINTED naming a file, each time the drawing of a
// form's window (the window and every control in it) has settled and the
// display has what was drawn, a line "window CAPTION" is appended to it,
// and "preview PATH" once the open dialog's preview shows the picture at
// PATH. Each report above adds "report CAPTION" there too, so that a test
// that waits for a report (a dialog closed) sees which drawings came after.
#include <string>

namespace tx::platform {

void reportBox(const std::string& caption, const std::string& text);
// A form's window is on the screen and takes input: reported as a box
// captioned "Window shown" whose text is the window's caption.
void reportWindowShown(const std::string& caption);
// A file dialog is on the screen and takes input: "File dialog shown", with
// the dialog's title and the folder it shows on two lines (the folder
// without a separator at its end).
void reportFileDialogShown(const std::string& title, const std::string& folder);
// A file dialog has closed: "File dialog closed", with the path it gives
// back, empty when it was cancelled.
void reportFileDialogClosed(const std::string& chosen);

// True when TX_UI_PAINTED names a file: read once, so that a face may ask
// at every paint at no cost when the reports are off.
bool paintReporting();
// A form's window has drawn whole and the display has it.
void reportWindowPainted(const std::string& caption);
// The open dialog's preview shows the picture at `path`.
void reportPreviewPainted(const std::string& path);

}  // namespace tx::platform
