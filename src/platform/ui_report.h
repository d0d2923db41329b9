#pragma once
// Window tests cannot read a box's text off the screen: with TX_UI_REPORT
// naming a file, each box shown is appended to it as its caption, a line
// end and its text (line ends as LF alone), then an empty line. Every face
// that shows real boxes reports them this way.
#include <string>

namespace tx::platform {

void reportBox(const std::string& caption, const std::string& text);

}  // namespace tx::platform
