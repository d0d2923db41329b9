#pragma once
// "Make your own puzzle", as both players do it: the maker that the puzzle
// carries is laid out in the user's data folder (see maker_layout.h) and
// started there, detached, so that it outlives the puzzle. What the user
// must be told comes back as one message box for the window to show.
#include <string>

namespace tx::player {

struct MakerStart {
  bool started = false;
  std::string caption;  // a box to show; empty when there is nothing to say
  std::string text;
  std::string note;     // one line for the test report
};

// `containerPath` is the puzzle program file (UTF-8); `dataFolder` the
// player's folder for kept games (empty when there is none).
MakerStart makeYourOwnPuzzle(const std::string& containerPath, const std::string& dataFolder);

}  // namespace tx::player
