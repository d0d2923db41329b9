#pragma once
// A game kept between runs. After every change (a second after the last
// one) and at exit the arrangement is written to a small text file in the
// user's data folder, named after a hash of the puzzle's page and picture;
// the next run of the same puzzle finds it and plays on. The file is read
// with suspicion: anything that does not fit the puzzle is refused whole.
//
//   tessellix progress 1
//   puzzle 0123456789abcdef        the key (also the file's name)
//   grid 4 3                       columns, rows
//   board 640 480                  board size when saved, in pixels
//   elapsed 83250                  play time, in milliseconds
//   order 7 2 0 ...                the stack, bottom first
//   piece 0 3 120 -64 0            piece, group, x, y, placed
//   ...
//   end
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/game.h"

namespace tx::player {

struct Progress {
  std::uint64_t key = 0;
  int columns = 0;
  int rows = 0;
  int boardWidth = 0;
  int boardHeight = 0;
  std::int64_t elapsedMs = 0;
  std::vector<int> stack;
  std::vector<PieceState> pieces;
};

std::string formatProgress(const Progress& progress);
// nullopt with the reason in `why` when the text is not a whole, well-formed save.
std::optional<Progress> parseProgress(std::string_view text, std::string& why);

// The positions moved to a board of another size (the screen may differ
// from the last run): each group keeps its place relative to the board.
void rescaleProgress(Progress& progress, int boardWidth, int boardHeight);

// The environment values that choose the folder, as UTF-8 (a Windows host
// narrows its wide values first).
struct ProgressEnvironment {
  bool windows = false;
  std::string xdgDataHome;   // $XDG_DATA_HOME
  std::string home;          // $HOME
  std::string localAppData;  // %LOCALAPPDATA%
};
// $XDG_DATA_HOME/tessellix (~/.local/share/tessellix when unset or not an
// absolute path), on Windows %LOCALAPPDATA%\Tessellix; empty when none of
// them is known.
std::string progressFolder(const ProgressEnvironment& environment);
// 16 lower-case hex digits and ".save".
std::string progressFileName(std::uint64_t key);

// The file's text; nullopt when there is none (or it is too large to be one).
std::optional<std::string> readProgressFile(const std::string& path);
// Written beside the file and renamed over it; false with the reason.
bool writeProgressFile(const std::string& path, const std::string& text, std::string& why);
void removeProgressFile(const std::string& path);

}  // namespace tx::player
