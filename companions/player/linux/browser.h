#pragma once
// Opens a web address in the user's browser through xdg-open, started with
// an argument vector (never through a shell). TX_PLAYER_OPENER names
// another opener program, for tests.
#include <string>

namespace tx::player {

// False (and `why` filled in) when the opener could not be started.
bool openInBrowser(const std::string& address, std::string& why);

}  // namespace tx::player
