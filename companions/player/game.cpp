/*
 * Keeps each piece's position, placed flag and stacking order, indexed by piece number in the
 * PuzzleCut it refers to. A new game starts solved, and scatter loosens everything. The pointer
 * path is grab, then dragTo, then drop: grab takes the topmost loose piece under the pointer,
 * dragTo keeps the same grip offset, and drop snaps the piece home when it is close enough. Every
 * change to the stack keeps the placed pieces below all loose ones, and pieceAt relies on that
 * order to stop early.
 */
#include "game.h"

#include <algorithm>
#include <cmath>

#include "random.h"

namespace tx::player {

// Casts a ray to the right of the point and flips on each edge that straddles the point's height
// with its crossing to the right. The half-open straddle test also ensures b.y != a.y before
// dividing. For example, the square (0,0),(10,0),(10,10),(0,10) with point (5,5) is crossed only
// by the edge at x=10, so the point is inside. An empty outline runs no loop and gives false.
bool insideOutline(const std::vector<PointF>& outline, PointF p) {
  bool inside = false;
  for (size_t i = 0, j = outline.size() - 1; i < outline.size(); j = i++) {
    const PointF& a = outline[i];
    const PointF& b = outline[j];
    if ((a.y > p.y) != (b.y > p.y) && p.x < a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y)) inside = !inside;
  }
  return inside;
}

// Only a reference to the cut is kept, so the PuzzleCut must outlive the Game.
Game::Game(const PuzzleCut& cut, double snapTolerance) : cut_(cut), tolerance_(snapTolerance) {
  for (int piece = 0; piece < cut.pieceCount(); ++piece) {
    Rect home = cut.home(piece);
    position_.push_back({home.x, home.y});
    placed_.push_back(true);
    stack_.push_back(piece);
  }
  placedCount_ = cut.pieceCount();
}

Rect Game::area(int piece) const {
  Rect home = cut_.home(piece);
  // Bounds are stored for home, so they are shifted by the piece's offset from home.
  return cut_.bounds(piece).moved(position_[piece].x - home.x, position_[piece].y - home.y);
}

void Game::scatter(std::uint64_t seed) {
  Random random(seed);
  const int boardWidth = cut_.width(), boardHeight = cut_.height();
  for (int piece = 0; piece < pieceCount(); ++piece) {
    Rect home = cut_.home(piece), bounds = cut_.bounds(piece);
    // The whole piece on the board where it fits; otherwise at least half of it.
    int left = home.x - bounds.x, right = boardWidth - (bounds.right() - home.x);
    int top = home.y - bounds.y, bottom = boardHeight - (bounds.bottom() - home.y);
    // When the range is narrower than four tolerances, the piece may hang half off either side
    // instead.
    if (right - left < 4 * tolerance_) {
      left = -home.w / 2;
      right = boardWidth - home.w / 2;
    }
    if (bottom - top < 4 * tolerance_) {
      top = -home.h / 2;
      bottom = boardHeight - home.h / 2;
    }
    // A piece that lands at home would look solved without being placed:
    // draw again, and as a last resort take the corner farthest from home.
    Point spot{std::abs(left - home.x) > std::abs(right - home.x) ? left : right,
               std::abs(top - home.y) > std::abs(bottom - home.y) ? top : bottom};
    // Up to 32 draws, and the first one more than twice the snap distance from home is taken.
    for (int attempt = 0; attempt < 32; ++attempt) {
      Point drawn{random.between(left, right), random.between(top, bottom)};
      if (std::hypot(drawn.x - home.x, drawn.y - home.y) > 2 * tolerance_) {
        spot = drawn;
        break;
      }
    }
    position_[piece] = spot;
    placed_[piece] = false;
  }
  placedCount_ = 0;
  held_.reset();
  // Shuffles the stacking order, swapping each slot from the top down with one drawn between 0 and
  // itself.
  for (int i = pieceCount() - 1; i > 0; --i) std::swap(stack_[i], stack_[random.between(0, i)]);
}

void Game::moveTo(int piece, Point position) {
  // Counts down only once, for a piece that really was placed.
  if (placed_[piece]) {
    placed_[piece] = false;
    --placedCount_;
  }
  position_[piece] = position;
  bringToFront(piece);
}

std::optional<int> Game::pieceAt(PointF point) const {
  for (auto it = stack_.rbegin(); it != stack_.rend(); ++it) {
    int piece = *it;
    if (placed_[piece]) break;  // placed pieces all lie below the loose ones
    Rect home = cut_.home(piece);
    // The point is moved into home coordinates, so the stored bounds and outline can be used
    // unshifted; the rectangle test is a cheap reject before the outline test.
    PointF atHome{point.x - (position_[piece].x - home.x), point.y - (position_[piece].y - home.y)};
    Rect bounds = cut_.bounds(piece);
    if (atHome.x < bounds.x || atHome.y < bounds.y || atHome.x > bounds.right() || atHome.y > bounds.bottom())
      continue;
    if (insideOutline(cut_.outline(piece), atHome)) return piece;
  }
  return std::nullopt;
}

bool Game::grab(Point point) {
  // Tests the centre of the pointer's pixel.
  held_ = pieceAt({point.x + 0.5, point.y + 0.5});
  if (!held_) return false;
  // Keeps the pointer on the same spot of the piece while dragging.
  grabOffset_ = {point.x - position_[*held_].x, point.y - position_[*held_].y};
  bringToFront(*held_);
  return true;
}

void Game::dragTo(Point point) {
  if (held_) position_[*held_] = {point.x - grabOffset_.x, point.y - grabOffset_.y};
}

bool Game::drop() {
  if (!held_) return false;
  int piece = *held_;
  // Released before the snap test, so a piece dropped too far away stays where it was dropped.
  held_.reset();
  Rect home = cut_.home(piece);
  double distance = std::hypot(position_[piece].x - home.x, position_[piece].y - home.y);
  // Measures the distance from the cell's corner to home. With tolerance 10, an offset of (6,8)
  // gives 10 and snaps, while (7,8) gives about 10.6 and does not.
  if (distance > tolerance_) return false;
  position_[piece] = {home.x, home.y};
  placed_[piece] = true;
  ++placedCount_;
  sendToPlacedLayer(piece);
  return true;
}

void Game::bringToFront(int piece) {
  stack_.erase(std::find(stack_.begin(), stack_.end(), piece));
  stack_.push_back(piece);
}

void Game::sendToPlacedLayer(int piece) {
  stack_.erase(std::find(stack_.begin(), stack_.end(), piece));
  // Inserting before the first loose piece puts the piece on top of the placed layer.
  auto firstLoose = std::find_if(stack_.begin(), stack_.end(), [&](int p) { return !placed_[p]; });
  stack_.insert(firstLoose, piece);
}

}  // namespace tx::player
