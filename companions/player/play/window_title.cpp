/*
 * Builds the window title from the first title and the session's phase: unchanged before play,
 * then the name followed by a dash and either the placed count or the solved status.
 */
#include "play/window_title.h"

#include "puzzle/text.h"

namespace tx::player {

namespace {

// The title without a closing "Click to Begin" (any letter case), and
// without the blanks and dash before it.
std::string_view nameOf(std::string_view written) {
  constexpr std::string_view kPrompt = "click to begin";
  std::string_view name = written;
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  // Too short or no match: the title is kept exactly as written, trailing blanks included;
  // "Lighthouse - Click to Begin " yields "Lighthouse".
  if (name.size() < kPrompt.size() || !equalsIgnoringCaseAZ(name.substr(name.size() - kPrompt.size()), kPrompt))
    return written;
  name.remove_suffix(kPrompt.size());
  while (!name.empty() && (name.back() == ' ' || name.back() == '-')) name.remove_suffix(1);
  return name;
}

}  // namespace

std::string windowTitle(std::string_view written, const Session& session) {
  std::string state;
  switch (session.phase()) {
    case Phase::Opening:
    case Phase::Preview: return std::string(written);
    case Phase::Playing:
      state = "placed " + std::to_string(session.game().placedCount()) + " of " +
              std::to_string(session.game().pieceCount());
      break;
    case Phase::Solved:
    case Phase::Complete: state = session.statusText(); break;  // "Solved in m:ss"
  }
  const std::string_view name = nameOf(written);
  // A title that was only the prompt leaves no name, so the state stands alone with a capital
  // first letter, as in "Placed 4 of 12".
  if (name.empty()) {
    if (state[0] >= 'a' && state[0] <= 'z') state[0] = static_cast<char>(state[0] - 'a' + 'A');
    return state;
  }
  return std::string(name) + " - " + state;
}

}  // namespace tx::player
