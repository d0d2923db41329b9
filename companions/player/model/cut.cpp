/*
 * Cuts a width by height picture into a grid of jigsaw pieces that always comes out the same for
 * the same seed. The constructor rounds the grid lines and builds every horizontal edge, then
 * every vertical edge, from one random stream. It then joins each piece's four sides clockwise
 * into an outline and boxes it in whole pixels. curve() finds the edge shared by two neighbours,
 * so both pieces use the same points. sidePoints() and edge() read that edge from either side.
 */
#include "model/cut.h"

#include <algorithm>
#include <cmath>

#include "model/random.h"

namespace tx::player {

namespace {

// Bernstein form of a cubic Bezier: t = 0 gives p0 and t = 1 gives p3, so consecutive segments
// that share an end point join without a gap.
PointF cubic(PointF p0, PointF p1, PointF p2, PointF p3, double t) {
  double u = 1 - t;
  double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
  return {a * p0.x + b * p1.x + c * p2.x + d * p3.x, a * p0.y + b * p1.y + c * p2.y + d * p3.y};
}

}  // namespace

// Column and row counts below one are raised to one, so pieceCount() is at least one.
PuzzleCut::PuzzleCut(int width, int height, int columns, int rows, std::uint64_t seed)
    : width_(width), height_(height), columns_(std::max(1, columns)), rows_(std::max(1, rows)) {
  for (int c = 0; c <= columns_; ++c) xs_.push_back(gridLine(c, width_, columns_));
  for (int r = 0; r <= rows_; ++r) ys_.push_back(gridLine(r, height_, rows_));

  Random random(seed);
  auto cellWidth = [&](int c) { return xs_[c + 1] - xs_[c]; };
  auto cellHeight = [&](int r) { return ys_[r + 1] - ys_[r]; };

  // Edges are made in a fixed order so that a seed always gives the same cut.
  for (int r = 0; r <= rows_; ++r)
    for (int c = 0; c < columns_; ++c) {
      bool border = r == 0 || r == rows_;
      // The ternary keeps cellHeight(r - 1) and cellHeight(r) from reading past ys_ on the top and
      // bottom border rows.
      double scale = border ? 0 : std::min({cellWidth(c), cellHeight(r - 1), cellHeight(r)}) * 1.0;
      horizontal_.push_back(makeCurve({double(xs_[c]), double(ys_[r])}, {double(xs_[c + 1]), double(ys_[r])}, true,
                                      scale, random, border));
    }
  for (int r = 0; r < rows_; ++r)
    for (int c = 0; c <= columns_; ++c) {
      bool border = c == 0 || c == columns_;
      double scale = border ? 0 : std::min({cellHeight(r), cellWidth(c - 1), cellWidth(c)}) * 1.0;
      // A border edge returns from makeCurve before drawing any random number, so only inner edges
      // use up the stream.
      vertical_.push_back(makeCurve({double(xs_[c]), double(ys_[r])}, {double(xs_[c]), double(ys_[r + 1])}, false,
                                    scale, random, border));
    }

  for (int piece = 0; piece < pieceCount(); ++piece) {
    std::vector<PointF> outline;
    for (Side side : {Side::Top, Side::Right, Side::Bottom, Side::Left}) {
      auto points = sidePoints(piece, side);
      // Each side's last point is the next side's first corner, so it is dropped to avoid
      // repeating corners in the outline.
      outline.insert(outline.end(), points.begin(), points.end() - 1);
    }
    double left = outline[0].x, right = left, top = outline[0].y, bottom = top;
    for (const PointF& p : outline) {
      left = std::min(left, p.x);
      right = std::max(right, p.x);
      top = std::min(top, p.y);
      bottom = std::max(bottom, p.y);
    }
    // Floor and ceil widen the box to whole pixels: left 10.3 and right 49.6 give x 10 and width
    // 40.
    int x0 = static_cast<int>(std::floor(left)), y0 = static_cast<int>(std::floor(top));
    bounds_.push_back({x0, y0, static_cast<int>(std::ceil(right)) - x0, static_cast<int>(std::ceil(bottom)) - y0});
    outlines_.push_back(std::move(outline));
  }
}

// The classic tab: a shoulder, a narrow neck and a round head, drawn with
// three cubic curves. The tab's size follows the smaller side of the cells
// it joins, so that tabs of oblong cells do not run into each other.
PuzzleCut::Curve PuzzleCut::makeCurve(PointF from, PointF to, bool horizontal, double scale, Random& random,
                                      bool flat) const {
  Curve curve;
  // A flat edge keeps bulge 0, which edge() reports as Edge::Flat.
  if (flat || scale < 2) {
    curve.points = {from, to};
    return curve;
  }
  curve.bulge = random.coin() ? 1 : -1;
  const double t = 0.09 + random.jitter(0.01);
  const double a = random.jitter(0.03), b = random.jitter(0.03), c = random.jitter(0.02);
  const double d = random.jitter(0.02), e = random.jitter(0.03);
  const double length = horizontal ? to.x - from.x : to.y - from.y;
  const double middle = length / 2;

  // (along the edge, across it in units of the scale)
  auto at = [&](double along, double across) {
    double offset = across * scale * curve.bulge;
    return horizontal ? PointF{from.x + along, from.y + offset} : PointF{from.x + offset, from.y + along};
  };
  auto tab = [&](double u, double v) { return at(middle + u * scale, v); };
  const PointF p[10] = {at(0, 0),
                        at(0.2 * length, a),
                        tab(b + d, -t + c),
                        tab(-t + b, t + c),
                        tab(-2 * t + b - d, 3 * t + c),
                        tab(2 * t + b - d, 3 * t + c),
                        tab(t + b, t + c),
                        tab(b + d, -t + c),
                        at(0.8 * length, e),
                        at(length, 0)};
  // For example, a scale of 40 gives 10 segments per cubic, so 31 points in all; a scale of 100 is
  // capped at 16.
  const int steps = std::clamp(static_cast<int>(scale / 4), 4, 16);
  curve.points.push_back(from);
  for (int segment = 0; segment < 3; ++segment)
    for (int i = 1; i <= steps; ++i)
      curve.points.push_back(cubic(p[segment * 3], p[segment * 3 + 1], p[segment * 3 + 2], p[segment * 3 + 3],
                                   double(i) / steps));
  curve.points.back() = to;  // the corner exactly, whatever the rounding
  return curve;
}

Rect PuzzleCut::home(int piece) const {
  // Pieces are numbered row by row, the inverse of pieceAt.
  int c = piece % columns_, r = piece / columns_;
  return {xs_[c], ys_[r], xs_[c + 1] - xs_[c], ys_[r + 1] - ys_[r]};
}

const PuzzleCut::Curve& PuzzleCut::curve(int piece, Side side) const {
  int c = piece % columns_, r = piece / columns_;
  switch (side) {
    case Side::Top: return horizontal_[r * columns_ + c];
    case Side::Bottom: return horizontal_[(r + 1) * columns_ + c];
    // Vertical rows hold columns + 1 edges, so the right side is the next entry after the left.
    case Side::Left: return vertical_[r * (columns_ + 1) + c];
    case Side::Right: break;
  }
  return vertical_[r * (columns_ + 1) + c + 1];
}

std::vector<PointF> PuzzleCut::sidePoints(int piece, Side side) const {
  std::vector<PointF> points = curve(piece, side).points;
  // Curves run left to right and top to bottom; going clockwise, the
  // bottom side runs right to left and the left side bottom to top.
  if (side == Side::Bottom || side == Side::Left) std::reverse(points.begin(), points.end());
  return points;
}

Edge PuzzleCut::edge(int piece, Side side) const {
  int bulge = curve(piece, side).bulge;
  if (bulge == 0) return Edge::Flat;
  // Bulge +1 points towards larger x or y, which is outward for a bottom or right side. So one
  // edge with bulge +1 is the upper piece's Tab and the lower piece's Blank.
  bool outward = (side == Side::Bottom || side == Side::Right) ? bulge > 0 : bulge < 0;
  return outward ? Edge::Tab : Edge::Blank;
}

// Rounding spreads the remainder over the cells: 100 pixels in 3 cells gives lines at 0, 33, 67
// and 100, so cells of 33, 34 and 33.
int gridLine(int index, int size, int count) { return static_cast<int>(std::lround(double(index) * size / count)); }

GridSize usableGrid(int width, int height, int columns, int rows, int minimum) {
  // A minimum of zero or less counts as one. For example, a width of 200, a minimum of 30 and 10
  // columns give 6 columns.
  return {std::clamp(std::min(columns, width / std::max(1, minimum)), 1, std::max(1, columns)),
          std::clamp(std::min(rows, height / std::max(1, minimum)), 1, std::max(1, rows))};
}

}  // namespace tx::player
