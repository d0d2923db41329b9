#pragma once
// Help: the help page "puzinstruct.html" in the current directory, else the
// one in the program folder, or the built-in help text when neither is there.
#include <string>

#include "platform/platform.h"

namespace tx::share {

inline constexpr const char* kHelpPageName = "puzinstruct.html";

// Seven paragraphs separated by blank lines (CR LF CR LF), with no line
// break before the first or after the last.
std::string builtInHelpText();

// Opens the help page found (current directory, then program folder) through the shell, or
// shows the built-in text in a message box under the application title.
void showhelp(platform::Platform& platform);

}  // namespace tx::share
