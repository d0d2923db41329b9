#pragma once
// Where the player, the stub and the maker for a puzzle come from. The
// Windows ones ("runtime.dll", "RozURI32.bin", "tx.exe") sit in the program
// folder under the names the build looks up; the Linux ones carry the same
// names in the program folder's "linux" subfolder. The other companions ("puzzle.class",
// "puzinstruct.html", ...) serve both and stay in the program folder.
#include <string>
#include <vector>

namespace tx::package {

enum class PuzzleSystem { Windows, Linux };

struct CompanionPaths {
  std::string player;      // "runtime.dll": the head of every container
  std::string stubTested;  // "rozuri32.bin": as its presence is tested, and as a container member
  std::string stub;        // "RozURI32.bin": as read into the self-extracting program
  std::string maker;       // "tx.exe": the maker that travels in every puzzle
};

// `programFolder` ends in a separator.
CompanionPaths companionPaths(const std::string& programFolder, PuzzleSystem system);

// What Test Puzzle starts to play the container at `container`. On Linux
// that is the Linux player with the container's path as its argument, so a
// Windows container plays too and what is tested is what the friend gets;
// on Windows the container itself.
struct ProgramStart {
  std::string program;
  std::vector<std::string> args;
};
ProgramStart testPuzzleStart(const std::string& programFolder, const std::string& container);

}  // namespace tx::package
