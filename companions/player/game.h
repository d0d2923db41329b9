#pragma once
// The game itself, free of any toolkit: where every piece lies, which lies on
// top, taking hold of a piece, moving it, dropping it (a piece dropped close
// enough to its home snaps in and stays), and completion.
#include <cstdint>
#include <optional>
#include <vector>

#include "cut.h"
#include "geometry.h"

namespace tx::player {

class Game {
 public:
  // `snapTolerance`: how far from home, in pixels, a dropped piece still snaps in.
  Game(const PuzzleCut& cut, double snapTolerance);

  const PuzzleCut& cut() const { return cut_; }
  int pieceCount() const { return cut_.pieceCount(); }
  double snapTolerance() const { return tolerance_; }

  // Where the piece's cell lies now (its home when placed).
  Point position(int piece) const { return position_[piece]; }
  bool placed(int piece) const { return placed_[piece]; }
  int placedCount() const { return placedCount_; }
  bool complete() const { return placedCount_ == pieceCount(); }
  // Bottom first; placed pieces lie below every loose one.
  const std::vector<int>& stack() const { return stack_; }
  // The pixels the piece covers where it lies now.
  Rect area(int piece) const;

  // Scatters every piece over the board, in a random order, away from
  // home (as far as the board allows). Nothing is placed afterwards.
  void scatter(std::uint64_t seed);
  // Puts a piece at a position, loose (for tests and restoring a game).
  void moveTo(int piece, Point position);

  // The topmost loose piece whose outline holds the point.
  std::optional<int> pieceAt(PointF point) const;

  // Takes hold of the topmost loose piece under the point and brings it to
  // the front. False when there is none.
  bool grab(Point point);
  std::optional<int> held() const { return held_; }
  // Moves the held piece with the pointer.
  void dragTo(Point point);
  // Lets go of the held piece; true when it snapped in at home.
  bool drop();

 private:
  void bringToFront(int piece);
  void sendToPlacedLayer(int piece);

  const PuzzleCut& cut_;
  double tolerance_;
  std::vector<Point> position_;
  std::vector<bool> placed_;
  std::vector<int> stack_;
  int placedCount_ = 0;
  std::optional<int> held_;
  Point grabOffset_;
};

// Even-odd test of a point against a closed outline.
bool insideOutline(const std::vector<PointF>& outline, PointF point);

}  // namespace tx::player
