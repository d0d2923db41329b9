#pragma once
// Starts a program that lives on by itself: not the player's child to wait
// for, outside its process group (Linux) or job (Windows), so that it
// outlives the player and the stub that removes the player's folder.
#include <string>

namespace tx::player {

// Runs `program` (a full UTF-8 path, no arguments) with `folder` as its
// working folder. False with the reason in `why` when it could not start.
bool startDetached(const std::string& program, const std::string& folder, std::string& why);

}  // namespace tx::player
