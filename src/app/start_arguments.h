#pragma once
// The desktop program's command line: "tessellix [PICTURE]", which is what a
// file manager's "Open With" passes. The picture goes into the picture box
// as if typed, so Make Puzzle checks it with the usual messages; the window
// is otherwise the same as without it.
#include <span>
#include <string>
#include <vector>

#include "app/main_window.h"

namespace tx::app {

struct StartArguments {
  std::string picture;               // empty when none was given
  std::vector<std::string> ignored;  // every argument after the first
};

StartArguments readStartArguments(std::span<const std::string> arguments);

// Puts the picture, if any, into the picture box.
void applyStartArguments(Tpfmain& pfmain, const StartArguments& arguments);

// The line that tells which arguments were left out; empty when none were.
std::string ignoredArgumentsNote(const StartArguments& arguments);

}  // namespace tx::app
