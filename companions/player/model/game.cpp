#include "model/game.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "formats/puzzle_rules.h"
#include "model/random.h"

namespace tx::player {

namespace {

using formats::kLeastRingInCells;
using formats::kScatterDraws;
using formats::kTableToBoardArea;

}  // namespace

bool insideOutline(const std::vector<PointF>& outline, PointF p) {
  bool inside = false;
  for (size_t i = 0, j = outline.size() - 1; i < outline.size(); j = i++) {
    const PointF& a = outline[i];
    const PointF& b = outline[j];
    if ((a.y > p.y) != (b.y > p.y) && p.x < a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y)) inside = !inside;
  }
  return inside;
}

Rect tableAround(Rect board, double cellWidth, double cellHeight, int viewWidth, int viewHeight) {
  const double aspect = viewWidth > 0 && viewHeight > 0 ? double(viewWidth) / viewHeight : double(board.w) / board.h;
  double height = std::sqrt(kTableToBoardArea * board.w * board.h / aspect);
  double width = aspect * height;
  width = std::max(width, board.w + 2 * kLeastRingInCells * cellWidth);
  height = std::max(height, board.h + 2 * kLeastRingInCells * cellHeight);
  const int w = static_cast<int>(std::ceil(width)), h = static_cast<int>(std::ceil(height));
  return {board.x + (board.w - w) / 2, board.y + (board.h - h) / 2, w, h};
}

double snapToleranceFor(double cellWidth, double cellHeight, double scale) {
  return std::max(formats::kSnapScreenPixels / scale, formats::kSnapPieceFraction * std::min(cellWidth, cellHeight));
}

Game::Game(const PuzzleCut& cut, Rect table)
    : cut_(cut), table_(table),
      tolerance_(snapToleranceFor(double(cut.width()) / cut.columns(), double(cut.height()) / cut.rows(), 1)) {
  const int n = cut.pieceCount();
  for (int piece = 0; piece < n; ++piece) {
    group_.push_back(piece);
    members_.push_back({piece});
    stack_.push_back(piece);
  }
  offset_.assign(n, {});
  placed_.assign(n, true);
  placedCount_ = n;
}

void Game::setViewScale(double scale) {
  tolerance_ = snapToleranceFor(double(cut_.width()) / cut_.columns(), double(cut_.height()) / cut_.rows(), scale);
}

Point Game::position(int piece) const {
  Rect home = cut_.home(piece);
  Point offset = offset_[group_[piece]];
  return {home.x + offset.x, home.y + offset.y};
}

Rect Game::area(int piece) const {
  Point offset = offset_[group_[piece]];
  return cut_.bounds(piece).moved(offset.x, offset.y);
}

bool Game::isEdgePiece(int piece) const {
  for (Side side : {Side::Top, Side::Right, Side::Bottom, Side::Left})
    if (cut_.edge(piece, side) == Edge::Flat) return true;
  return false;
}

void Game::scatter(std::uint64_t seed) {
  Random random(seed);
  const Rect board = this->board();
  for (int piece = 0; piece < pieceCount(); ++piece) {
    group_[piece] = piece;
    members_[piece] = {piece};
    placed_[piece] = false;
    // The piece's bounds, tabs and all, lie on the table: where the table
    // is too small for that (a tiny table), the bounds' top left corner does.
    const Rect bounds = cut_.bounds(piece);
    const int right = std::max(table_.x, table_.right() - bounds.w);
    const int bottom = std::max(table_.y, table_.bottom() - bounds.h);
    Point spot;
    for (int draw = 0; draw < kScatterDraws; ++draw) {
      spot = {random.between(table_.x, right), random.between(table_.y, bottom)};
      if (intersection(Rect{spot.x, spot.y, bounds.w, bounds.h}, board).empty()) break;
    }
    offset_[piece] = {spot.x - bounds.x, spot.y - bounds.y};
  }
  placedCount_ = 0;
  held_.reset();
  for (int i = pieceCount() - 1; i > 0; --i) std::swap(stack_[i], stack_[random.between(0, i)]);
}

std::optional<int> Game::pieceAt(PointF point, bool edgesOnly) const {
  for (auto it = stack_.rbegin(); it != stack_.rend(); ++it) {
    const int piece = *it;
    if (placed(piece)) break;  // placed pieces all lie below the loose ones
    if (edgesOnly && !isEdgePiece(piece)) continue;
    const Point offset = offset_[group_[piece]];
    const PointF atHome{point.x - offset.x, point.y - offset.y};
    const Rect bounds = cut_.bounds(piece);
    if (atHome.x < bounds.x || atHome.y < bounds.y || atHome.x > bounds.right() || atHome.y > bounds.bottom())
      continue;
    if (insideOutline(cut_.outline(piece), atHome)) return piece;
  }
  return std::nullopt;
}

bool Game::grab(PointF point, bool edgesOnly) {
  held_.reset();
  auto piece = pieceAt(point, edgesOnly);
  if (!piece) return false;
  held_ = group_[*piece];
  grabPoint_ = point;
  grabOffset_ = offset_[*held_];
  bringToFront(*held_);
  return true;
}

void Game::dragTo(PointF point) {
  if (!held_) return;
  offset_[*held_] = {grabOffset_.x + static_cast<int>(std::lround(point.x - grabPoint_.x)),
                     grabOffset_.y + static_cast<int>(std::lround(point.y - grabPoint_.y))};
}

DropResult Game::drop() {
  if (!held_) return {};
  const int group = *held_;
  held_.reset();
  return settle(group);
}

DropResult Game::moveAndDrop(int piece, Point position) {
  const int group = group_[piece];
  if (placed_[group]) return {.joined = 0, .placed = true};
  const Rect home = cut_.home(piece);
  offset_[group] = {position.x - home.x, position.y - home.y};
  held_.reset();
  bringToFront(group);
  return settle(group);
}

DropResult Game::settle(int group) {
  DropResult result;
  // The first neighbour within the tolerance, looking at the group's pieces
  // in ascending order and at each piece's neighbours up, right, down, left.
  auto nextJoin = [&]() -> std::optional<int> {
    std::vector<int> pieces = members_[group];
    std::sort(pieces.begin(), pieces.end());
    for (int piece : pieces) {
      const int column = piece % cut_.columns(), row = piece / cut_.columns();
      const int neighbours[4][2] = {{column, row - 1}, {column + 1, row}, {column, row + 1}, {column - 1, row}};
      for (const auto& [c, r] : neighbours) {
        if (c < 0 || r < 0 || c >= cut_.columns() || r >= cut_.rows()) continue;
        const int other = group_[cut_.pieceAt(c, r)];
        if (other == group) continue;
        // Both groups are laid out as at home, so the error between the two
        // pieces is the difference of the groups' offsets.
        const Point error{offset_[group].x - offset_[other].x, offset_[group].y - offset_[other].y};
        if (std::hypot(error.x, error.y) <= tolerance_) return other;
      }
    }
    return std::nullopt;
  };
  while (auto other = nextJoin()) {
    // What is placed stays put: a loose group moves to fit against a placed
    // one, whichever was dropped; between two loose groups the dropped one moves.
    if (placed_[group])
      offset_[*other] = offset_[group];
    else
      offset_[group] = offset_[*other];
    group = join(group, *other);
    ++result.joined;
  }
  if (!placed_[group] && std::hypot(offset_[group].x, offset_[group].y) <= tolerance_) {
    offset_[group] = {};
    placed_[group] = true;
    placedCount_ += static_cast<int>(members_[group].size());
  }
  if (placed_[group])
    sendToPlacedLayer(group);
  else
    bringToFront(group);
  result.placed = placed_[group];
  return result;
}

// The smaller group's pieces move into the larger one; the joined group is
// placed when either was.
int Game::join(int a, int b) {
  if (members_[a].size() < members_[b].size()) std::swap(a, b);
  if (placed_[a] != placed_[b]) {
    const int loose = placed_[a] ? b : a;
    placedCount_ += static_cast<int>(members_[loose].size());
    placed_[a] = true;
  }
  for (int piece : members_[b]) group_[piece] = a;
  members_[a].insert(members_[a].end(), members_[b].begin(), members_[b].end());
  members_[b].clear();
  placed_[b] = false;
  return a;
}

void Game::bringToFront(int group) {
  std::stable_partition(stack_.begin(), stack_.end(), [&](int piece) { return group_[piece] != group; });
}

void Game::sendToPlacedLayer(int group) {
  // The stack is placed pieces, then loose ones: the group goes to the end
  // of the placed part.
  auto loose = std::stable_partition(stack_.begin(), stack_.end(),
                                     [&](int piece) { return placed_[group_[piece]] && group_[piece] != group; });
  std::stable_partition(loose, stack_.end(), [&](int piece) { return group_[piece] == group; });
}

std::vector<PieceState> Game::arrangement() const {
  std::vector<PieceState> pieces;
  for (int piece = 0; piece < pieceCount(); ++piece) pieces.push_back({group_[piece], position(piece), placed(piece)});
  return pieces;
}

bool Game::restore(const std::vector<PieceState>& pieces, const std::vector<int>& stack) {
  const int n = pieceCount();
  if (static_cast<int>(pieces.size()) != n || static_cast<int>(stack.size()) != n) return false;
  std::vector<bool> seen(n, false);
  for (int piece : stack) {
    if (piece < 0 || piece >= n || seen[piece]) return false;
    seen[piece] = true;
  }
  // Every group must be laid out as at home, all placed or all loose, and
  // a placed group must lie at home.
  std::map<int, int> firstOfGroup;
  for (int piece = 0; piece < n; ++piece) {
    const PieceState& p = pieces[piece];
    const Rect home = cut_.home(piece);
    const Point offset{p.position.x - home.x, p.position.y - home.y};
    auto [first, added] = firstOfGroup.try_emplace(p.group, piece);
    if (!added) {
      const PieceState& q = pieces[first->second];
      const Rect qHome = cut_.home(first->second);
      if (q.placed != p.placed || Point{q.position.x - qHome.x, q.position.y - qHome.y} != offset) return false;
    }
    if (p.placed && offset != Point{}) return false;
  }

  placedCount_ = 0;
  held_.reset();
  for (int piece = 0; piece < n; ++piece) members_[piece].clear();
  // A group keeps its number where that is one of its pieces (as this game
  // numbers them), so that a restored game is the same game.
  auto groupId = [&](int label) {
    return label >= 0 && label < n && pieces[label].group == label ? label : firstOfGroup[label];
  };
  for (int piece = 0; piece < n; ++piece) {
    const int group = groupId(pieces[piece].group);
    const Rect home = cut_.home(piece);
    group_[piece] = group;
    members_[group].push_back(piece);
    offset_[group] = {pieces[piece].position.x - home.x, pieces[piece].position.y - home.y};
    placed_[group] = pieces[piece].placed;
    placedCount_ += pieces[piece].placed;
  }
  // A loose group is kept within reach: its first piece's cell on the table.
  for (int group = 0; group < n; ++group) {
    if (members_[group].empty() || placed_[group]) continue;
    const Rect cell = cut_.home(group);
    Point& offset = offset_[group];
    offset.x = std::clamp(offset.x, table_.x - cell.x, std::max(table_.x - cell.x, table_.right() - cell.right()));
    offset.y = std::clamp(offset.y, table_.y - cell.y, std::max(table_.y - cell.y, table_.bottom() - cell.bottom()));
  }
  // The saved order, with placed pieces kept below the loose ones.
  stack_ = stack;
  std::stable_partition(stack_.begin(), stack_.end(), [&](int piece) { return placed(piece); });
  return true;
}

}  // namespace tx::player
