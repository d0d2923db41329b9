#pragma once
// The view onto the table: a scale (screen pixels per board pixel) and an
// offset, screen = board * scale + offset. "Fit" shows the whole table in
// the middle of the view; zooming keeps the board point under a given
// screen point in place; the scale stays between the fit and the larger of
// 4 and the scale that makes a cell 160 pixels wide; panning never shows
// more than the table where the table is larger than the view.
#include "model/geometry.h"

namespace tx::player {

class View {
 public:
  View(int width, int height, Rect table, double cellWidth);

  int width() const { return width_; }
  int height() const { return height_; }
  double scale() const { return scale_; }
  PointF offset() const { return offset_; }
  double fitScale() const { return fitScale_; }
  double largestScale() const { return largestScale_; }

  PointF toBoard(PointF screen) const { return {(screen.x - offset_.x) / scale_, (screen.y - offset_.y) / scale_}; }
  PointF toScreen(PointF board) const { return {board.x * scale_ + offset_.x, board.y * scale_ + offset_.y}; }
  // The screen pixels whose centres lie inside a board rectangle.
  Rect onScreen(Rect board) const;

  void fit();
  // Multiplies the scale by `factor` (kept in range) about a screen point.
  void zoomAbout(PointF screen, double factor);
  void pan(double dx, double dy);
  // A view of another size onto the same table: fitted anew, the zoom kept
  // as a multiple of the fit, the board point in the middle kept there.
  void resize(int width, int height);

 private:
  void keepTableInView();
  void setLimits();

  int width_, height_;
  Rect table_;
  double cellWidth_;
  double fitScale_, largestScale_;
  double scale_ = 1;
  PointF offset_;
};

}  // namespace tx::player
