/*
 * Implements the view's arithmetic. setLimits derives the fit scale and the largest scale from the
 * view size, the table and the cell width. Every change of scale or offset (construction, fit,
 * zoomAbout, pan, resize) ends in keepTableInView, which clamps each axis through clampAxis. The
 * constructor and resize call setLimits before fixing the scale, because both clamps on the scale
 * read the two limits.
 */
#include "model/view.h"

#include <algorithm>
#include <cmath>

#include "formats/puzzle_rules.h"

namespace tx::player {

namespace {

using formats::kLargestCellOnScreen;
using formats::kLeastLargestScale;

// The offset on one axis: the table centred when it is no larger than the
// view, otherwise kept covering the view.
double clampAxis(double offset, double tableStart, double tableSize, double scale, int view) {
  // Example: a table from 0 of size 1000 at scale 0.5 is 500 pixels wide; in an 800-pixel view the
  // offset becomes (800 - 500) / 2 = 150.
  const double size = tableSize * scale;
  if (size <= view) return (view - size) / 2 - tableStart * scale;
  // The bounds put the table's far edge at the view's far edge, or its near edge at 0. Example:
  // start -100, size 2000, scale 1, view 800 clamps the offset into [-1100, 100].
  return std::clamp(offset, view - (tableStart + tableSize) * scale, -tableStart * scale);
}

}  // namespace

View::View(int width, int height, Rect table, double cellWidth)
    : width_(std::max(1, width)), height_(std::max(1, height)), table_(table), cellWidth_(cellWidth) {
  setLimits();
  fit();
}

void View::setLimits() {
  // The smaller ratio makes the whole table fit on both axes; max(1, ...) keeps an empty table
  // from dividing by zero.
  fitScale_ = std::min(double(width_) / std::max(1, table_.w), double(height_) / std::max(1, table_.h));
  // Taking fitScale_ into the max keeps largestScale_ at or above fitScale_, so the std::clamp
  // calls never get a low bound above the high one.
  largestScale_ = std::max({kLeastLargestScale, kLargestCellOnScreen / std::max(1.0, cellWidth_), fitScale_});
}

void View::resize(int width, int height) {
  const PointF middle = toBoard({width_ / 2.0, height_ / 2.0});
  // The zoom is kept as a multiple of the fit. Example: scale 2 with fit 0.5 is zoom 4; a new fit
  // of 1 asks for scale 4, which is then clamped to the new limits.
  const double zoom = scale_ / fitScale_;
  width_ = std::max(1, width);
  height_ = std::max(1, height);
  setLimits();
  scale_ = std::clamp(fitScale_ * zoom, fitScale_, largestScale_);
  offset_ = {width_ / 2.0 - middle.x * scale_, height_ / 2.0 - middle.y * scale_};
  keepTableInView();
}

Rect View::onScreen(Rect board) const {
  // Pixel X shows board point (X + 0.5 - offset) / scale.
  auto first = [&](double edge, double offset) { return static_cast<int>(std::ceil(edge * scale_ + offset - 0.5)); };
  const int left = first(board.x, offset_.x), right = first(board.right(), offset_.x);
  const int top = first(board.y, offset_.y), bottom = first(board.bottom(), offset_.y);
  return {left, top, right - left, bottom - top};
}

void View::fit() {
  scale_ = fitScale_;
  keepTableInView();
}

void View::zoomAbout(PointF screen, double factor) {
  const PointF fixed = toBoard(screen);
  scale_ = std::clamp(scale_ * factor, fitScale_, largestScale_);
  // The offset is chosen so the remembered board point maps back to `screen`; keepTableInView may
  // still shift it afterwards.
  offset_ = {screen.x - fixed.x * scale_, screen.y - fixed.y * scale_};
  keepTableInView();
}

void View::pan(double dx, double dy) {
  offset_.x += dx;
  offset_.y += dy;
  keepTableInView();
}

void View::keepTableInView() {
  offset_.x = clampAxis(offset_.x, table_.x, table_.w, scale_, width_);
  offset_.y = clampAxis(offset_.y, table_.y, table_.h, scale_, height_);
}

}  // namespace tx::player
