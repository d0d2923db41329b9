// The player's kept-game reader on arbitrary text, through every step a
// saved game takes on its way back into play: parse, rescale to the board of
// this run, restore into a game, save again and read back. What a step
// accepts must be a whole, consistent game, and what the player writes must
// read back as the same game: a save that its own reader refuses would lose
// the player's game at the next start.
#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "model/cut.h"
#include "fuzz_support.h"
#include "model/game.h"
#include "puzzle/page.h"
#include "puzzle/progress.h"

namespace {

using tx::fuzz::check;
using tx::player::Progress;

bool sameProgress(const Progress& a, const Progress& b) {
  return a.key == b.key && a.columns == b.columns && a.rows == b.rows && a.boardWidth == b.boardWidth &&
         a.boardHeight == b.boardHeight && a.elapsedMs == b.elapsedMs && a.stack == b.stack && a.pieces == b.pieces;
}

// What a player writes must read back as the very same game.
void checkReadsBack(const Progress& progress, const char* what) {
  std::string why;
  const auto again = tx::player::parseProgress(tx::player::formatProgress(progress), why);
  if (!again) std::fprintf(stderr, "refused: %s\n", why.c_str());
  check(again && sameProgress(*again, progress), what);
}

void checkWholeGame(const Progress& p) {
  const std::size_t count = static_cast<std::size_t>(p.columns) * p.rows;
  check(p.columns >= 1 && p.rows >= 1, "a grid without pieces was accepted");
  check(p.pieces.size() == count && p.stack.size() == count, "pieces or stack do not match the grid");
  check(std::set<int>(p.stack.begin(), p.stack.end()).size() == count, "the stack names a piece twice");
  for (int piece : p.stack) check(piece >= 0 && static_cast<std::size_t>(piece) < count, "the stack names no piece");
  check(p.boardWidth >= 1 && p.boardHeight >= 1, "a board of no pixels was accepted");
}

// Which pieces share a group, whatever the groups are numbered.
std::vector<std::size_t> groupPartition(const std::vector<tx::player::PieceState>& pieces) {
  std::vector<std::size_t> firstOf;
  for (const auto& piece : pieces) {
    std::size_t first = 0;
    while (pieces[first].group != piece.group) ++first;
    firstOf.push_back(first);
  }
  return firstOf;
}

// The board of this run: the size of the picture the cut is made over.
// Three kinds, chosen by the key, so that saves are moved to boards both
// smaller and larger than their own.
std::pair<int, int> boardOfThisRun(const Progress& p) {
  switch (p.key % 3) {
    case 0: return {640, 480};
    case 1: return {4096, 3072};
    default: return {p.columns * 9, p.rows * 7};
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const tx::fuzz::ScratchFolder scratch;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string why;
  std::optional<Progress> progress = tx::player::parseProgress(text, why);
  if (!progress) {
    check(!why.empty(), "a refusal without a reason");
    return 0;
  }
  checkWholeGame(*progress);
  checkReadsBack(*progress, "a parsed game does not read back after formatting");

  // Only a grid that a puzzle can have is ever restored.
  if (progress->columns > tx::player::kMaxColumns || progress->rows > tx::player::kMaxRows) return 0;
  const auto [width, height] = boardOfThisRun(*progress);
  tx::player::rescaleProgress(*progress, width, height);
  check(progress->boardWidth == width && progress->boardHeight == height, "rescaling left the old board");
  checkReadsBack(*progress, "a rescaled game does not read back after formatting");

  const tx::player::PuzzleCut cut(width, height, progress->columns, progress->rows, progress->key);
  const tx::player::Rect table =
      tx::player::tableAround({0, 0, width, height}, double(width) / progress->columns,
                              double(height) / progress->rows, width * 2, height * 2);
  tx::player::Game game(cut, table);
  if (!game.restore(progress->pieces, progress->stack)) return 0;

  // The restored game holds the placed pieces where the save put them and
  // the loose ones within reach, in the same groups, whatever numbers it
  // gives the groups; its stack is the saved one with placed pieces below.
  const auto arrangement = game.arrangement();
  for (std::size_t i = 0; i < arrangement.size(); ++i) {
    check(arrangement[i].placed == progress->pieces[i].placed, "restoring placed or lifted a piece");
    if (arrangement[i].placed) check(arrangement[i].position == progress->pieces[i].position, "a placed piece moved");
  }
  check(groupPartition(arrangement) == groupPartition(progress->pieces), "restoring regrouped the pieces");
  std::vector<int> stack = progress->stack;
  std::stable_partition(stack.begin(), stack.end(), [&](int piece) { return progress->pieces[piece].placed; });
  check(game.stack() == stack, "restoring reordered the stack");

  // Saved to a file and read back, as the next run reads it.
  Progress saved = *progress;
  saved.pieces = arrangement;
  saved.stack = game.stack();
  const std::string savedText = tx::player::formatProgress(saved);
  const std::string path = scratch.file("game.save");
  check(tx::player::writeProgressFile(path, savedText, why), "a save could not be written");
  const auto readBack = tx::player::readProgressFile(path);
  check(readBack && *readBack == savedText, "a save read back differs");
  const auto again = tx::player::parseProgress(*readBack, why);
  check(again && sameProgress(*again, saved), "a saved game does not parse back");
  tx::player::Game replay(cut, table);
  check(replay.restore(again->pieces, again->stack), "a saved game does not restore");
  check(replay.arrangement() == arrangement && replay.stack() == game.stack(), "a saved game restores differently");
  return 0;
}
