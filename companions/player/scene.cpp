/*
 * Draws the puzzle table into an RGB canvas: rectangle fills and copies, the ground with the
 * board's outline, the whole picture, and pieces drawn from sprites built once per piece when the
 * scene is made. Every paint maps each screen pixel's centre to a board pixel through boardPixel
 * or, when detailShown holds, to a pixel of the detail copy through detailIndices. It then blends
 * the sprite over the canvas using the sprite's premultiplied colour and keep share. paintTable
 * and paintPicture both start from paintGround, and pieces are drawn in game.stack() order, so
 * later pieces cover earlier ones. Index buffers are mutable members, so two paints through one
 * scene cannot run at once.
 */
#include "scene.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "raster.h"

namespace tx::player {

namespace {

Rect canvasRect(const Image& canvas) { return {0, 0, canvas.width, canvas.height}; }

// Rounded to the nearest byte (the values here are never negative).
std::uint8_t toByte(double v) { return static_cast<std::uint8_t>(std::min(255.0, v + 0.5)); }

// The board pixel under the centre of screen pixel `screen` on one axis.
int boardPixel(int screen, double offset, double scale) {
  // floor, not truncation, keeps screen pixels left of or above the origin negative. For example,
  // screen 10, offset 3, scale 2 gives (10.5 - 3) / 2 = 3.75, so board pixel 3. A value of -0.25
  // gives -1, not 0.
  return static_cast<int>(std::floor((screen + 0.5 - offset) / scale));
}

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
  // Only `to` is clipped against, so `from` must be at least as large as `to`.
  area = intersection(area, canvasRect(to));
  for (int y = area.y; y < area.bottom(); ++y) std::memcpy(to.pixel(area.x, y), from.pixel(area.x, y), area.w * 3u);
}

void drawImage(Image& canvas, const Image& picture, Point at, Rect area) {
  // The area is clipped both to the canvas and to the picture placed at `at`, so the picture's
  // pixel is the canvas pixel minus `at`.
  area = intersection(intersection(area, canvasRect(canvas)), Rect{at.x, at.y, picture.width, picture.height});
  for (int y = area.y; y < area.bottom(); ++y)
    std::memcpy(canvas.pixel(area.x, y), picture.pixel(area.x - at.x, y - at.y), area.w * 3u);
}

Scene::Scene(const Image& picture, const PuzzleCut& cut)
    : picture_(picture), cut_(cut), shadowOffset_(std::clamp(std::min(cut.home(0).w, cut.home(0).h) / 12, 1, 4)) {
  sprites_.reserve(cut.pieceCount());
  for (int piece = 0; piece < cut.pieceCount(); ++piece) sprites_.push_back(makeSprite(piece));
}

Scene::Sprite Scene::makeSprite(int piece) const {
  const Image& picture = picture_;
  const Rect bounds = cut_.bounds(piece);
  const std::vector<float> cover = coverage(cut_.outline(piece), bounds);
  Sprite s;
  // The sprite grows by the shadow offset to the right and downwards, so the shadow cast
  // down-right fits inside it.
  s.rect = {bounds.x, bounds.y, bounds.w + shadowOffset_, bounds.h + shadowOffset_};
  // The coverage with a border of zeros wide enough for every look to the
  // side below (one pixel, and the shadow's offset up and left).
  const int pad = shadowOffset_ + 1, stride = s.rect.w + 2 * pad;
  std::vector<float> padded(static_cast<size_t>(stride) * (s.rect.h + 2 * pad), 0.0f);
  for (int y = 0; y < bounds.h; ++y)
    for (int x = 0; x < bounds.w; ++x)
      padded[static_cast<size_t>(y + pad) * stride + x + pad] = std::min(1.0f, cover[static_cast<size_t>(y) * bounds.w + x]);

  const size_t pixels = static_cast<size_t>(s.rect.w) * s.rect.h;
  s.color.assign(pixels * 3, 0);
  s.keepLoose.assign(pixels, 255);
  s.keepPlaced.assign(pixels, 255);
  s.inner.assign(pixels, 0);
  for (int y = 0; y < s.rect.h; ++y) {
    const float* a = padded.data() + static_cast<size_t>(y + pad) * stride + pad;
    // The shadow at a pixel comes from the coverage shadowOffset_ rows up and columns left, so the
    // shadow falls down-right of the piece. The padding keeps these reads inside `padded`.
    const float* shadowRow = a - static_cast<ptrdiff_t>(shadowOffset_) * stride - shadowOffset_;
    // Sprite pixels beyond the picture, such as the shadow margin, take the nearest edge pixel.
    const int py = std::clamp(bounds.y + y, 0, picture.height - 1);
    for (int x = 0; x < s.rect.w; ++x) {
      const size_t i = static_cast<size_t>(y) * s.rect.w + x;
      const double alpha = a[x];
      // The shadow lets through at least 65% of the canvas. For example, alpha 0.5 under full
      // shadow gives keepLoose = 255 × 0.5 × 0.65 ≈ 83, while keepPlaced stays 128.
      const double shadow = 0.35 * shadowRow[x];
      s.keepPlaced[i] = toByte(255 * (1 - alpha));
      s.keepLoose[i] = toByte(255 * (1 - alpha) * (1 - shadow));
      // Uncovered pixels keep colour 0 and only their shadow share.
      if (alpha <= 0) continue;
      // Where the neighbour above or to the left is less covered the edge
      // faces the light; below or to the right it lies in shade.
      const double light = std::max(0.0, alpha - std::min<double>(a[x - 1], a[x - stride]));
      const double dark = std::max(0.0, alpha - std::min<double>(a[x + 1], a[x + stride]));
      const int px = std::clamp(bounds.x + x, 0, picture.width - 1);
      const std::uint8_t* src = picture.pixel(px, py);
      s.inner[i] = alpha >= 1 && light <= 0 && dark <= 0;
      for (int c = 0; c < 3; ++c) {
        // Shade darkens a channel by up to 55%, light then blends it up to 40% toward white, and
        // the result is premultiplied by alpha. For example, src 200 in full shade gives 90.
        double v = src[c] * (1 - 0.55 * dark);
        v += (255 - v) * 0.4 * light;
        s.color[i * 3 + c] = toByte(v * alpha);
      }
    }
  }
  return s;
}

Rect Scene::spriteArea(const Game& game, const View& view, int piece) const {
  const Rect home = cut_.home(piece);
  const Point at = game.position(piece);
  // The home-placed sprite rectangle is shifted by the piece's distance from home, then mapped to
  // the screen.
  return view.onScreen(sprites_[piece].rect.moved(at.x - home.x, at.y - home.y));
}

Rect Scene::groupArea(const Game& game, const View& view, int group) const {
  Rect area;
  // A group with no members yields the default Rect.
  for (int piece : game.members(group)) area = unite(area, spriteArea(game, view, piece));
  return area;
}

bool Scene::shown(const Game& game, int piece, const PaintOptions& options) {
  // An empty withoutGroup never equals a group, so no group is left out.
  if (options.withoutGroup == game.groupOf(piece)) return false;
  // edgesOnly hides only loose pieces that are not edge pieces.
  return !options.edgesOnly || game.placed(piece) || game.isEdgePiece(piece);
}

void Scene::paintGround(Image& canvas, const Game& game, const View& view, Rect area) const {
  fill(canvas, area, kSurroundings);
  fill(canvas, intersection(area, view.onScreen(game.table())), kBackground);
  // The board's outline: one pixel just outside it.
  const Rect board = view.onScreen(game.board());
  // The top and bottom lines are w + 2 long so they cover the corners, and the side lines span
  // only the board's height.
  const Rect lines[] = {{board.x - 1, board.y - 1, board.w + 2, 1},
                        {board.x - 1, board.bottom(), board.w + 2, 1},
                        {board.x - 1, board.y, 1, board.h},
                        {board.right(), board.y, 1, board.h}};
  for (const Rect& line : lines) fill(canvas, intersection(area, line), kBoardOutline);
}

void Scene::paintTable(Image& canvas, const Game& game, const View& view, Rect area,
                       const PaintOptions& options) const {
  area = intersection(area, canvasRect(canvas));
  if (area.empty()) return;
  paintGround(canvas, game, view, area);
  for (int piece : game.stack())
    if (shown(game, piece, options)) paintPiece(canvas, game, view, piece, area);
}

void Scene::paintPicture(Image& canvas, const Game& game, const View& view, Rect area) const {
  area = intersection(area, canvasRect(canvas));
  if (area.empty()) return;
  paintGround(canvas, game, view, area);
  // Only the board's part of the area gets picture pixels, and the rest keeps the ground.
  const Rect clip = intersection(area, view.onScreen(game.board()));
  const PointF offset = view.offset();
  // Indices are worked out once per column and once per row, with shift 0 because the picture lies
  // at home.
  if (detailShown(view)) {
    detailIndices(detailColumns_, clip.x, clip.w, offset.x, view.scale(), 0, true);
    detailIndices(detailRows_, clip.y, clip.h, offset.y, view.scale(), 0, false);
    for (int y = 0; y < clip.h; ++y) {
      std::uint8_t* dst = canvas.pixel(clip.x, clip.y + y);
      for (int x = 0; x < clip.w; ++x, dst += 3) detail_->pixel(detailColumns_[x], detailRows_[y], dst);
    }
    return;
  }
  for (int y = clip.y; y < clip.bottom(); ++y) {
    const int py = std::clamp(boardPixel(y, offset.y, view.scale()), 0, picture_.height - 1);
    std::uint8_t* dst = canvas.pixel(clip.x, y);
    for (int x = clip.x; x < clip.right(); ++x, dst += 3) {
      const int px = std::clamp(boardPixel(x, offset.x, view.scale()), 0, picture_.width - 1);
      std::memcpy(dst, picture_.pixel(px, py), 3);
    }
  }
}

void Scene::detailIndices(std::vector<int>& out, int first, int count, double offset, double scale, double shift,
                          bool across) const {
  // The ratio is taken per axis. For example, a board 1000 wide with a detail copy 4000 wide gives
  // ratio 4, so board x 12.3 maps to detail column 49.
  const double ratio = across ? double(detail_->width()) / picture_.width : double(detail_->height()) / picture_.height;
  const int last = (across ? detail_->width() : detail_->height()) - 1;
  out.resize(std::max(0, count));
  for (int i = 0; i < count; ++i) {
    // Subtracting the piece's shift makes a moved piece show the picture from its home place.
    const double board = (first + i + 0.5 - offset) / scale - shift;
    out[i] = std::clamp(static_cast<int>(std::floor(board * ratio)), 0, last);
  }
}

void Scene::paintGroup(Image& canvas, const Game& game, const View& view, int group, Rect area,
                       const PaintOptions& options) const {
  // In stack order, so that overlapping tabs and shadows look as they will
  // once the group lies on the table.
  PaintOptions all = options;
  // The dragged group is drawn here even when the table's options leave it out, while edgesOnly
  // still applies.
  all.withoutGroup.reset();
  for (int piece : game.stack())
    if (game.groupOf(piece) == group && shown(game, piece, all)) paintPiece(canvas, game, view, piece, area);
}

void Scene::paintPiece(Image& canvas, const Game& game, const View& view, int piece, Rect area) const {
  const Sprite& s = sprites_[piece];
  const Rect where = spriteArea(game, view, piece);
  const Rect clip = intersection(intersection(area, where), canvasRect(canvas));
  if (clip.empty()) return;
  const Rect home = cut_.home(piece);
  const Point at = game.position(piece);
  // This is the sprite's top left corner on the board at the piece's current position.
  const int spriteX = s.rect.x + at.x - home.x, spriteY = s.rect.y + at.y - home.y;
  const PointF offset = view.offset();
  const double scale = view.scale();
  columns_.resize(clip.w);
  for (int x = 0; x < clip.w; ++x)
    columns_[x] = std::clamp(boardPixel(clip.x + x, offset.x, scale) - spriteX, 0, s.rect.w - 1);
  // Placed pieces cast no shadow.
  const std::vector<std::uint8_t>& keep = game.placed(piece) ? s.keepPlaced : s.keepLoose;
  const bool detailed = detailShown(view);
  if (detailed) {
    detailIndices(detailColumns_, clip.x, clip.w, offset.x, scale, at.x - home.x, true);
    detailIndices(detailRows_, clip.y, clip.h, offset.y, scale, at.y - home.y, false);
  }
  for (int y = clip.y; y < clip.bottom(); ++y) {
    const int row = std::clamp(boardPixel(y, offset.y, scale) - spriteY, 0, s.rect.h - 1);
    const size_t first = static_cast<size_t>(row) * s.rect.w;
    const std::uint8_t* color = s.color.data() + first * 3;
    const std::uint8_t* k = keep.data() + first;
    const std::uint8_t* inner = s.inner.data() + first;
    const int detailRow = detailed ? detailRows_[y - clip.y] : 0;
    std::uint8_t* dst = canvas.pixel(clip.x, y);
    for (int x = 0; x < clip.w; ++x, dst += 3) {
      const int column = columns_[x];
      const unsigned keepShare = k[column];
      // A keep share of 255 means a fully transparent pixel, so the canvas is left as it is.
      if (keepShare == 255) continue;
      if (detailed && inner[column]) {
        detail_->pixel(detailColumns_[x], detailRow, dst);
        continue;
      }
      const std::uint8_t* c = color + column * 3;
      if (keepShare == 0) {
        dst[0] = c[0];
        dst[1] = c[1];
        dst[2] = c[2];
        continue;
      }
      // The output is the premultiplied colour plus the canvas scaled by keep/255, rounded. For
      // example, c = 100, dst = 200, keep = 128 gives 100 + 100 = 200.
      for (int i = 0; i < 3; ++i) dst[i] = static_cast<std::uint8_t>(std::min(255u, c[i] + (dst[i] * keepShare + 127) / 255));
    }
  }
}

}  // namespace tx::player
