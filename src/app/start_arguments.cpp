/*
 * Splits the command line into the one picture to open and the arguments left over, puts that
 * picture into the picture box, and builds a note naming the leftovers.
 */
#include "app/start_arguments.h"

namespace tx::app {

StartArguments readStartArguments(std::span<const std::string> arguments) {
  StartArguments start;
  if (arguments.empty()) return start;
  start.picture = arguments.front();
  // For arguments a b c, the picture is a and b c are ignored.
  start.ignored.assign(arguments.begin() + 1, arguments.end());
  return start;
}

void applyStartArguments(Tpfmain& pfmain, const StartArguments& arguments) {
  if (!arguments.picture.empty()) pfmain.mainpicturebox.setText(arguments.picture);
}

std::string ignoredArgumentsNote(const StartArguments& arguments) {
  // An empty note means no arguments were ignored.
  if (arguments.ignored.empty()) return "";
  std::string note = "tessellix: only one picture is opened at a time; ignored:";
  for (const std::string& argument : arguments.ignored) note += " " + argument;
  return note;
}

}  // namespace tx::app
