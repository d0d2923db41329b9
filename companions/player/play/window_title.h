#pragma once
// The puzzle window's title as the game goes on, the same on every system:
// the page's title as written before play; then what it names, without its
// "Click to Begin", with the pieces placed; then with the time it was
// solved in. A title that stayed "... Click to Begin" all through play said
// the wrong thing after the first click.
#include <string>
#include <string_view>

#include "play/session.h"

namespace tx::player {

// `written`: the title as the window showed it at the start.
std::string windowTitle(std::string_view written, const Session& session);

}  // namespace tx::player
