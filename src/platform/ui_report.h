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

}  // namespace tx::platform
