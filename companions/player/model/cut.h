#pragma once
// How a picture is cut: a grid of cells, each inner edge a classic jigsaw
// curve with a tab that bulges into one neighbour and is the other's blank.
// Both pieces along an edge use the very same points, so they interlock.
// All coordinates are pixels of the board with the pieces at home.
//
// How one edge's curve is built (makeCurve)
// ------------------------------------------
// An inner edge runs from corner `from` to corner `to`, L pixels long. It is
// three cubic Bezier curves through ten control points p0..p9. Positions are
// given "along" the edge and "across" it; across is measured in units of the
// edge's scale S (the smallest side of the two cells it joins, so that the
// tabs of oblong cells never run into the tabs of the edges beside them) and
// points to the side the tab bulges into (a coin toss per edge). T is the
// tab's size, 0.09 S give or take 0.01 S.
//
//      across
//        ^
//   3T   |                  p4 . . . . . . . . . . p5       the head's controls
//        |                       .-""""""""""-.
//  2.5T  |                     /                \           the head's top
//        |                    |                  |
//    T   |                    p3 .            . p6          the neck
//        |                       |            |
//    0   p0 . . . . p1 ._______./            \.________. p8 . . . . p9
//   -T   |                          p2 = p7                 the shoulders' pull
//        +---------+---------+---+-----+-----+---+---------+---------+--> along
//        0       0.2L      M-2T M-T    M    M+T M+2T      0.8L       L
//                                   (M = L / 2)
//
//   first curve  p0 p1 p2 p3   the shoulder: leaves the corner flat, dips
//                              to -T below the middle, and rises into the
//                              neck's left side at (M - T, T);
//   second curve p3 p4 p5 p6   the head: its controls flare out to M - 2T
//                              and M + 2T at a height of 3T, which rounds it
//                              wider than the neck (its top, halfway along
//                              the curve, lies at (p3 + 3 p4 + 3 p5 + p6) / 8,
//                              a height of 2.5T);
//   third curve  p6 p7 p8 p9   the mirror of the first, back to the far corner.
//
// The constants, all fractions of S unless said otherwise:
//   T = 0.09 +- 0.01   the tab's size: the neck is 2T wide, the head about
//                      2.3T wide and 2.5T high;
//   0.2 L and 0.8 L    where the shoulders' outer controls lie along the edge,
//                      so that the edge leaves each corner nearly straight;
//   a, e  +- 0.03      lift the left and right shoulder (across);
//   b     +- 0.03      slides the whole tab along the edge;
//   c     +- 0.02      raises or lowers the whole tab (across);
//   d     +- 0.02      leans the tab: moves the neck's dip one way and the
//                      head's controls the other.
// The jitters keep every tab a little different while the shape stays a
// tab; none of them can make the outline cross itself.
// An edge with S below 2 pixels is left straight: no tab fits.
// Each cubic becomes S / 4 straight segments (at least 4, at most 16), and
// the last point is set to the corner exactly, so that the four sides of a
// piece meet.
#include <cstdint>
#include <vector>

#include "formats/puzzle_rules.h"
#include "model/geometry.h"

namespace tx::player {

class Random;

enum class Side { Top, Right, Bottom, Left };
// How a piece's side looks from inside the piece.
enum class Edge { Flat, Tab, Blank };

class PuzzleCut {
 public:
  PuzzleCut(int width, int height, int columns, int rows, std::uint64_t seed);

  int width() const { return width_; }
  int height() const { return height_; }
  int columns() const { return columns_; }
  int rows() const { return rows_; }
  int pieceCount() const { return columns_ * rows_; }
  int pieceAt(int column, int row) const { return row * columns_ + column; }

  // The piece's cell at home.
  Rect home(int piece) const;
  // The closed outline at home, clockwise on screen, without repeating its first point.
  const std::vector<PointF>& outline(int piece) const { return outlines_[piece]; }
  // The pixels that the outline touches, at home.
  Rect bounds(int piece) const { return bounds_[piece]; }
  // The points of one side, from its first corner to its last, clockwise.
  std::vector<PointF> sidePoints(int piece, Side side) const;
  Edge edge(int piece, Side side) const;

 private:
  struct Curve {
    std::vector<PointF> points;  // from the edge's top or left end to its other end
    int bulge = 0;               // +1 towards larger x or y, -1 towards smaller, 0 flat
  };
  Curve makeCurve(PointF from, PointF to, bool horizontal, double scale, Random& random, bool flat) const;
  const Curve& curve(int piece, Side side) const;

  int width_, height_, columns_, rows_;
  std::vector<int> xs_, ys_;              // grid lines
  std::vector<Curve> horizontal_;         // (rows + 1) x columns, row-major
  std::vector<Curve> vertical_;           // rows x (columns + 1), row-major
  std::vector<std::vector<PointF>> outlines_;
  std::vector<Rect> bounds_;
};

// Where grid line `index` of `count` cells over `size` pixels lies.
int gridLine(int index, int size, int count);

// Counts that leave every cell at least `minimum` pixels wide and high
// (but never fewer than one column and one row), so that every piece can be
// seen and taken hold of on a small picture.
struct GridSize {
  int columns;
  int rows;
};
GridSize usableGrid(int width, int height, int columns, int rows, int minimum = formats::kSmallestCell);

}  // namespace tx::player
