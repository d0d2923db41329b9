#pragma once
// How a picture is cut: a grid of cells, each inner edge a classic jigsaw
// curve with a tab that bulges into one neighbour and is the other's blank.
// Both pieces along an edge use the very same points, so they interlock.
// All coordinates are window pixels with the pieces at home.
#include <cstdint>
#include <vector>

#include "geometry.h"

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

// Counts that leave every cell at least `minimum` pixels wide and high
// (but never fewer than one column and one row), so that every piece can be
// seen and taken hold of on a small picture.
struct GridSize {
  int columns;
  int rows;
};
GridSize usableGrid(int width, int height, int columns, int rows, int minimum = 6);

}  // namespace tx::player
