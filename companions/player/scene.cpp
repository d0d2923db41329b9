#include "scene.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "raster.h"

namespace tx::player {

namespace {

Rect canvasRect(const Image& canvas) { return {0, 0, canvas.width, canvas.height}; }

std::uint8_t toByte(double v) { return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L)); }

}  // namespace

void fill(Image& canvas, Rect area, Rgb8 color) {
  area = intersection(area, canvasRect(canvas));
  for (int y = area.y; y < area.bottom(); ++y) {
    std::uint8_t* p = canvas.pixel(area.x, y);
    for (int x = 0; x < area.w; ++x, p += 3) {
      p[0] = color.r;
      p[1] = color.g;
      p[2] = color.b;
    }
  }
}

void copyArea(const Image& from, Image& to, Rect area) {
  area = intersection(area, canvasRect(to));
  for (int y = area.y; y < area.bottom(); ++y) std::memcpy(to.pixel(area.x, y), from.pixel(area.x, y), area.w * 3u);
}

void drawImage(Image& canvas, const Image& picture, Point at, Rect area) {
  area = intersection(intersection(area, canvasRect(canvas)), Rect{at.x, at.y, picture.width, picture.height});
  for (int y = area.y; y < area.bottom(); ++y)
    std::memcpy(canvas.pixel(area.x, y), picture.pixel(area.x - at.x, y - at.y), area.w * 3u);
}

Scene::Scene(const Image& picture, const PuzzleCut& cut)
    : cut_(cut), shadowOffset_(std::clamp(std::min(cut.home(0).w, cut.home(0).h) / 12, 1, 4)) {
  sprites_.reserve(cut.pieceCount());
  for (int piece = 0; piece < cut.pieceCount(); ++piece) sprites_.push_back(makeSprite(picture, piece));
}

Scene::Sprite Scene::makeSprite(const Image& picture, int piece) const {
  const Rect bounds = cut_.bounds(piece);
  const std::vector<float> cover = coverage(cut_.outline(piece), bounds);
  auto alphaAt = [&](int x, int y) -> double {  // sprite-local, outside the bounds is outside the piece
    if (x < 0 || y < 0 || x >= bounds.w || y >= bounds.h) return 0;
    return std::min(1.0f, cover[static_cast<size_t>(y) * bounds.w + x]);
  };

  Sprite s;
  s.rect = {bounds.x, bounds.y, bounds.w + shadowOffset_, bounds.h + shadowOffset_};
  const size_t pixels = static_cast<size_t>(s.rect.w) * s.rect.h;
  s.color.assign(pixels * 3, 0);
  s.keepLoose.assign(pixels, 255);
  s.keepPlaced.assign(pixels, 255);
  for (int y = 0; y < s.rect.h; ++y)
    for (int x = 0; x < s.rect.w; ++x) {
      const size_t i = static_cast<size_t>(y) * s.rect.w + x;
      const double alpha = alphaAt(x, y);
      const double shadow = 0.35 * alphaAt(x - shadowOffset_, y - shadowOffset_);
      s.keepPlaced[i] = toByte(255 * (1 - alpha));
      s.keepLoose[i] = toByte(255 * (1 - alpha) * (1 - shadow));
      if (alpha <= 0) continue;
      // Where the neighbour above or to the left is less covered the edge
      // faces the light; below or to the right it lies in shade.
      const double light = std::max({0.0, alpha - alphaAt(x - 1, y), alpha - alphaAt(x, y - 1)});
      const double dark = std::max({0.0, alpha - alphaAt(x + 1, y), alpha - alphaAt(x, y + 1)});
      const int px = std::clamp(bounds.x + x, 0, picture.width - 1), py = std::clamp(bounds.y + y, 0, picture.height - 1);
      const std::uint8_t* src = picture.pixel(px, py);
      for (int c = 0; c < 3; ++c) {
        double v = src[c] * (1 - 0.55 * dark);
        v += (255 - v) * 0.4 * light;
        s.color[i * 3 + c] = toByte(v * alpha);
      }
    }
  return s;
}

Rect Scene::spriteArea(const Game& game, int piece) const {
  Rect home = cut_.home(piece);
  Point at = game.position(piece);
  return sprites_[piece].rect.moved(at.x - home.x, at.y - home.y);
}

void Scene::paintBoard(Image& canvas, const Game& game, Rect area, std::optional<int> without) const {
  area = intersection(area, canvasRect(canvas));
  if (area.empty()) return;
  fill(canvas, area, kBackground);
  for (int piece : game.stack())
    if (piece != without) paintPiece(canvas, game, piece, area);
}

void Scene::paintPiece(Image& canvas, const Game& game, int piece, Rect area) const {
  const Sprite& s = sprites_[piece];
  const Rect where = spriteArea(game, piece);
  const Rect clip = intersection(intersection(area, where), canvasRect(canvas));
  if (clip.empty()) return;
  const std::vector<std::uint8_t>& keep = game.placed(piece) ? s.keepPlaced : s.keepLoose;
  for (int y = clip.y; y < clip.bottom(); ++y) {
    const size_t first = static_cast<size_t>(y - where.y) * s.rect.w + (clip.x - where.x);
    const std::uint8_t* color = s.color.data() + first * 3;
    const std::uint8_t* k = keep.data() + first;
    std::uint8_t* dst = canvas.pixel(clip.x, y);
    for (int x = 0; x < clip.w; ++x, dst += 3, color += 3, ++k) {
      const unsigned keepShare = *k;
      if (keepShare == 255) continue;
      if (keepShare == 0) {
        dst[0] = color[0];
        dst[1] = color[1];
        dst[2] = color[2];
        continue;
      }
      for (int c = 0; c < 3; ++c) dst[c] = static_cast<std::uint8_t>(std::min(255u, color[c] + (dst[c] * keepShare + 127) / 255));
    }
  }
}

}  // namespace tx::player
