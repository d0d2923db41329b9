#pragma once
// How sharp a zoomed view is: what the frame shows in the middle of the
// pieces against the picture's own pixels at the same place, for the
// sharpness test and the benchmark.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "play/session.h"

namespace tx::player::testing {

// The mean absolute difference per channel (0 to 255) over the middle third
// of every placed piece's cell, each way, on screen. No tab or blank reaches
// that far into a cell, so the pieces' shaded edges stay out of it. The
// screen pixel is compared with the pixel of `picture` (any multiple of the
// board's size) under its centre. Pieces whose middle is off the view are
// left out; a frame that shows none gives 255.
inline double differenceInPieceMiddles(const Session& s, const Image& picture) {
  const Game& game = s.game();
  const View& view = s.view();
  const Rect viewArea = s.viewArea();
  const double ratioX = double(picture.width) / s.cut().width(), ratioY = double(picture.height) / s.cut().height();
  double sum = 0;
  long long count = 0;
  for (int piece = 0; piece < s.cut().pieceCount(); ++piece) {
    if (!game.placed(piece)) continue;
    const Rect cell = s.cut().home(piece);
    const Rect middle{cell.x + cell.w / 3, cell.y + cell.h / 3, cell.w - 2 * (cell.w / 3), cell.h - 2 * (cell.h / 3)};
    const Rect shown = intersection(view.onScreen(middle), viewArea);
    for (int y = shown.y; y < shown.bottom(); ++y)
      for (int x = shown.x; x < shown.right(); ++x) {
        const PointF b = view.toBoard({x + 0.5, y + 0.5});
        const int px = std::clamp(static_cast<int>(std::floor(b.x * ratioX)), 0, picture.width - 1);
        const int py = std::clamp(static_cast<int>(std::floor(b.y * ratioY)), 0, picture.height - 1);
        const std::uint8_t* want = picture.pixel(px, py);
        const std::uint8_t* got = s.frame().pixel(x, y);
        for (int c = 0; c < 3; ++c) sum += std::abs(int(want[c]) - int(got[c]));
        count += 3;
      }
  }
  return count ? sum / count : 255;
}

// Starts play, puts the pieces whose cells have their middle in the middle
// `share` of the board home (never the last piece, so that the puzzle stays
// in play) and zooms to `scale` screen pixels a board pixel about the
// board's middle.
inline void placeMiddleAndZoom(Session& s, double share, double scale) {
  s.press({0, 0});
  s.release({0, 0});
  const double width = s.cut().width(), height = s.cut().height();
  for (int piece = 0; piece + 1 < s.cut().pieceCount(); ++piece) {
    const Rect home = s.cut().home(piece);
    if (std::abs(home.x + home.w / 2.0 - width / 2) <= width * share / 2 &&
        std::abs(home.y + home.h / 2.0 - height / 2) <= height * share / 2)
      s.arrange(piece, {home.x, home.y});
  }
  const PointF middle = s.view().toScreen({width / 2, height / 2});
  s.zoomTo({static_cast<int>(middle.x), static_cast<int>(middle.y)}, scale);
}

}  // namespace tx::player::testing
