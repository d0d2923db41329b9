#pragma once
// Window tests cannot read a box's text off the screen: with TX_UI_REPORT
// naming a file, each box shown is appended to it as its caption, a line
// end and its text (line ends as LF alone), then an empty line. Every face
// that shows real boxes reports them this way.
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

}  // namespace tx::platform
