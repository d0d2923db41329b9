#pragma once
// The box of an output that could not be written: the file, why its folder
// took no file when the system can tell (no permission, a read-only disk, a
// full disk, a missing folder), and where to choose another folder.
#include <cstdint>
#include <string>

namespace tx::make {

// "File: <path> could not be written." and what follows it; `bytes` is the
// size of what was to be written there.
std::string notWrittenText(const std::string& path, std::uint64_t bytes);

}  // namespace tx::make
