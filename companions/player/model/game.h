#pragma once
// The game itself, free of any toolkit, in board pixels: the board (where the
// picture goes, (0,0) to (W,H)) lies in the middle of a larger table; pieces
// lie anywhere on the table, joined into groups that move as one. These are
// the rules of play of every player: puzzle.js plays by them too, and the
// cases of tests/shared/play_cases.json hold both to them.
//
//  - Every piece starts as a group of its own. A group's pieces share one
//    offset from home, so a group is always laid out exactly as at home.
//  - Scatter: each piece, tabs included, goes to the first of kScatterDraws
//    random spots on the table that keeps it off the board (the last one
//    drawn when none does); where the table is too small for the piece, its
//    bounds' top left corner lies on the table. The first scatter and every
//    start over draw from formats::scatterSeed(the cut's seed, restarts so
//    far): a game scatters alike in every player, and each start over anew.
//  - When a group is dropped, it looks for a true neighbour (up,
//    right, down, left in the grid) in another group whose offset differs
//    by no more than the snap tolerance, going through its pieces in
//    ascending order; it joins the first found, and looks again, until none
//    is left, so a chain of near neighbours joins whole. What is placed never
//    moves: a loose group moves to fit exactly against a placed one, and
//    between two loose groups the dropped one moves.
//  - Then, if the group lies within the tolerance of home, it moves home
//    and is placed: it can no longer be taken. A group joined to a placed
//    group is placed too.
//  - The tolerance is the larger of kSnapScreenPixels on the screen and
//    kSnapPieceFraction of a cell's shorter side: it follows the view's scale.
//  - A saved game is refused, changing nothing, unless every group lies as
//    its pieces fit together, is all placed or all loose, and lies at home
//    when placed.
//  - Draw order: placed pieces lie below every loose one; among loose
//    groups, the one taken last lies on top.
#include <cstdint>
#include <optional>
#include <vector>

#include "model/cut.h"
#include "model/geometry.h"

namespace tx::player {

// The table around a board of `board` for a view of `viewWidth` x `viewHeight`:
// centred on the board, of the view's shape and 2.5 times the board's area,
// grown on an axis where the free ring would be narrower than 1.5 cells.
Rect tableAround(Rect board, double cellWidth, double cellHeight, int viewWidth, int viewHeight);

// How close a dropped group must come to its neighbour or home to snap,
// measured on the screen (the shared rule: within the larger of
// kSnapScreenPixels and kSnapPieceFraction of a piece as drawn, its cell's
// shorter side), in board pixels at a view scale of `scale` screen pixels
// per board pixel.
double snapToleranceFor(double cellWidth, double cellHeight, double scale);

// One piece as a saved game holds it.
struct PieceState {
  int group = 0;  // any number; pieces with the same number form one group
  Point position;
  bool placed = false;
  bool operator==(const PieceState&) const = default;
};

// What a drop did.
struct DropResult {
  int joined = 0;       // groups the dropped group joined
  bool placed = false;  // the group is placed now
};

class Game {
 public:
  Game(const PuzzleCut& cut, Rect table);

  const PuzzleCut& cut() const { return cut_; }
  int pieceCount() const { return cut_.pieceCount(); }
  // In board pixels; the session sets it from the view's scale.
  double snapTolerance() const { return tolerance_; }
  void setViewScale(double scale);
  Rect board() const { return {0, 0, cut_.width(), cut_.height()}; }
  Rect table() const { return table_; }

  // Where the piece's cell lies now (its home when placed).
  Point position(int piece) const;
  bool placed(int piece) const { return placed_[group_[piece]]; }
  int placedCount() const { return placedCount_; }
  bool complete() const { return placedCount_ == pieceCount(); }
  // The group a piece belongs to, and the pieces of a group.
  int groupOf(int piece) const { return group_[piece]; }
  const std::vector<int>& members(int group) const { return members_[group]; }
  // Bottom first.
  const std::vector<int>& stack() const { return stack_; }
  // The pixels the piece covers where it lies now.
  Rect area(int piece) const;
  // A piece with a flat side: the frame of the picture.
  bool isEdgePiece(int piece) const;

  // Scatters every piece as a group of its own over the table around the
  // board: the whole piece, tabs included, on the table (so on the screen
  // when the table is fitted) and off the board where room is found in 50
  // draws, anywhere on the table otherwise; in a random order.
  void scatter(std::uint64_t seed);

  // The topmost loose piece whose outline holds the point; with
  // `edgesOnly`, inner pieces are passed over (they are hidden).
  std::optional<int> pieceAt(PointF point, bool edgesOnly = false) const;

  // Takes hold of the group of the topmost loose piece under the point and
  // brings it to the front. False when there is none.
  bool grab(PointF point, bool edgesOnly = false);
  // The group held, if any.
  std::optional<int> held() const { return held_; }
  // Moves the held group with the pointer.
  void dragTo(PointF point);
  // Lets go of the held group: it joins its neighbours and snaps home.
  DropResult drop();

  // Moves a loose piece's group so that the piece lies at `position`, and
  // drops it there as if it had been dragged (for tests and benchmarks).
  DropResult moveAndDrop(int piece, Point position);

  // The arrangement, piece by piece, and the stack; restoring checks that it
  // could have come from a game of this cut and refuses it otherwise.
  std::vector<PieceState> arrangement() const;
  bool restore(const std::vector<PieceState>& pieces, const std::vector<int>& stack);

 private:
  int join(int a, int b);
  void bringToFront(int group);
  void sendToPlacedLayer(int group);
  DropResult settle(int group);

  const PuzzleCut& cut_;
  Rect table_;
  double tolerance_;
  std::vector<int> group_;                 // per piece
  std::vector<std::vector<int>> members_;  // per group id; empty once joined into another
  std::vector<Point> offset_;              // per group: where its pieces lie, less their homes
  std::vector<bool> placed_;               // per group
  std::vector<int> stack_;
  int placedCount_ = 0;
  std::optional<int> held_;
  PointF grabPoint_;
  Point grabOffset_;
};

// Even-odd test of a point against a closed outline.
bool insideOutline(const std::vector<PointF>& outline, PointF point);

}  // namespace tx::player
