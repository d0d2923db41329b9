#pragma once
// How blocky a zoomed view's drawing is, for the player's sharpness tests on
// both systems: free of the player's own types, so that a test of the
// Windows player under Wine can measure its screenshots too.
#include <cmath>
#include <cstdint>

namespace tx::player::testing {

// How blocky what is drawn in [left, right) x [top, bottom) of the screen
// is: of the neighbouring screen pixels (side by side, and one above the
// other) whose colours differ, the share that lie on either side of a board
// pixel's border, for a view of `scale` screen pixels a board pixel with the
// board's origin at (offsetX, offsetY). An outline drawn at the board's size and enlarged changes only
// where a board pixel ends: the share is 1. One drawn at the screen's own
// scale changes anywhere along its curve: the share comes near 1 / scale.
// `pixel(x, y)` is the colour at a screen pixel.
struct GridSteps {
  long onGrid = 0, elsewhere = 0;
  double share() const { return onGrid + elsewhere ? double(onGrid) / (onGrid + elsewhere) : 1.0; }
};
template <class Pixel>
GridSteps stepsOnTheBoardGrid(const Pixel& pixel, int left, int top, int right, int bottom, double scale,
                              double offsetX, double offsetY) {
  GridSteps steps;
  auto boardCell = [scale](int screen, double origin) { return std::floor((screen + 0.5 - origin) / scale); };
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x) {
      const std::uint8_t* here = pixel(x, y);
      const struct {
        bool inside, crossesGrid;
        int nx, ny;
      } neighbours[] = {
          {x + 1 < right, boardCell(x, offsetX) != boardCell(x + 1, offsetX), x + 1, y},
          {y + 1 < bottom, boardCell(y, offsetY) != boardCell(y + 1, offsetY), x, y + 1},
      };
      for (const auto& n : neighbours) {
        if (!n.inside) continue;
        const std::uint8_t* there = pixel(n.nx, n.ny);
        if (here[0] == there[0] && here[1] == there[1] && here[2] == there[2]) continue;
        ++(n.crossesGrid ? steps.onGrid : steps.elsewhere);
      }
    }
  return steps;
}

}  // namespace tx::player::testing
