/*
 * Paints the table, the picture and the pieces into an RGB canvas at the view's scale. A Scene
 * prepares one sprite per piece up front, at board resolution: premultiplied colour with a bevel,
 * plus the share of background to keep, with and without a shadow. paintPiece samples that sprite
 * at each screen pixel's centre. When the view is masked, paintMasked instead draws each piece
 * through a mask built at the view's scale and sub-pixel phase and samples the picture, or the
 * detail image, directly. Masks are cached per piece, rebuilt on a change of scale or phase and
 * trimmed to a byte budget, least recently used first. The mask cache and scratch vectors live in
 * the Scene and change even during const paint calls.
 */
#include "render/scene.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "render/raster.h"

namespace tx::player {

namespace {

Rect canvasRect(const Image& canvas) { return {0, 0, canvas.width, canvas.height}; }

// Rounded to the nearest byte (the values here are never negative).
std::uint8_t toByte(double v) { return static_cast<std::uint8_t>(std::min(255.0, v + 0.5)); }

// The board pixel under the centre of screen pixel `screen` on one axis.
int boardPixel(int screen, double offset, double scale) {
  // Screen pixel 15 with offset 10 and scale 2: (15.5 - 10) / 2 = 2.75, so board pixel 2.
  return static_cast<int>(std::floor((screen + 0.5 - offset) / scale));
}

}  // namespace

void fill(Image& canvas, Rect area, Rgb8 color) {
  // Clipped to the canvas, so callers may pass any rect.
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
  // Both images are read and written at the same coordinates; only the destination canvas limits
  // the copy.
  for (int y = area.y; y < area.bottom(); ++y) std::memcpy(to.pixel(area.x, y), from.pixel(area.x, y), area.w * 3u);
}

void drawImage(Image& canvas, const Image& picture, Point at, Rect area) {
  // Limited to the area, the canvas and the picture placed at `at`, so only overlapping rows and
  // columns are copied.
  area = intersection(intersection(area, canvasRect(canvas)), Rect{at.x, at.y, picture.width, picture.height});
  for (int y = area.y; y < area.bottom(); ++y)
    std::memcpy(canvas.pixel(area.x, y), picture.pixel(area.x - at.x, y - at.y), area.w * 3u);
}

Scene::Scene(const Image& picture, const PuzzleCut& cut)
    : picture_(picture), cut_(cut), shadowOffset_(std::clamp(std::min(cut.home(0).w, cut.home(0).h) / 12, 1, 4)) {
  sprites_.reserve(cut.pieceCount());
  for (int piece = 0; piece < cut.pieceCount(); ++piece) sprites_.push_back(makeSprite(piece));
  // One empty slot per piece, filled on demand by maskFor.
  masks_.resize(cut.pieceCount());
}

Scene::Sprite Scene::makeSprite(int piece) const {
  const Image& picture = picture_;
  const Rect bounds = cut_.bounds(piece);
  const std::vector<float> cover = coverage(cut_.outline(piece), bounds);
  Sprite s;
  // The sprite reaches shadowOffset_ further right and down than the piece's bounds, to hold its
  // shadow.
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
  for (int y = 0; y < s.rect.h; ++y) {
    const float* a = padded.data() + static_cast<size_t>(y + pad) * stride + pad;
    // Points shadowOffset_ pixels up and to the left, so the shadow at a pixel is the piece's own
    // coverage shifted down and right.
    const float* shadowRow = a - static_cast<ptrdiff_t>(shadowOffset_) * stride - shadowOffset_;
    // Rows and columns beyond the picture take its nearest edge pixel.
    const int py = std::clamp(bounds.y + y, 0, picture.height - 1);
    for (int x = 0; x < s.rect.w; ++x) {
      const size_t i = static_cast<size_t>(y) * s.rect.w + x;
      const double alpha = a[x];
      const double shadow = 0.35 * shadowRow[x];
      // keepPlaced is the background share the piece leaves. keepLoose also darkens by the shadow:
      // alpha 0 under full shadow coverage keeps 255 x 0.65, about 166.
      s.keepPlaced[i] = toByte(255 * (1 - alpha));
      s.keepLoose[i] = toByte(255 * (1 - alpha) * (1 - shadow));
      // Outside the piece the colour stays 0, so painting there only scales the background by the
      // keep share.
      if (alpha <= 0) continue;
      // Where the neighbour above or to the left is less covered the edge
      // faces the light; below or to the right it lies in shade.
      const double light = std::max(0.0, alpha - std::min<double>(a[x - 1], a[x - stride]));
      const double dark = std::max(0.0, alpha - std::min<double>(a[x + 1], a[x + stride]));
      const int px = std::clamp(bounds.x + x, 0, picture.width - 1);
      const std::uint8_t* src = picture.pixel(px, py);
      for (int c = 0; c < 3; ++c) {
        // Dark edges lose up to 55% of their brightness and light edges move up to 40% toward
        // white. The result is premultiplied by alpha for paintPiece's blend.
        double v = src[c] * (1 - 0.55 * dark);
        v += (255 - v) * 0.4 * light;
        s.color[i * 3 + c] = toByte(v * alpha);
      }
    }
  }
  return s;
}

Rect Scene::spriteArea(const Game& game, const View& view, int piece) const {
  // A masked view takes its area from the mask geometry, not from the sprite.
  if (masked(view)) return maskedArea(game, view, piece);
  const Rect home = cut_.home(piece);
  const Point at = game.position(piece);
  // The sprite rect is moved by the piece's distance from home, then mapped to the screen.
  return view.onScreen(sprites_[piece].rect.moved(at.x - home.x, at.y - home.y));
}

Rect Scene::groupArea(const Game& game, const View& view, int group) const {
  Rect area;
  for (int piece : game.members(group)) area = unite(area, spriteArea(game, view, piece));
  return area;
}

bool Scene::shown(const Game& game, int piece, const PaintOptions& options) {
  // An empty withoutGroup matches no group.
  if (options.withoutGroup == game.groupOf(piece)) return false;
  // With edgesOnly, loose inner pieces are hidden, while edge pieces and placed pieces still show.
  return !options.edgesOnly || game.placed(piece) || game.isEdgePiece(piece);
}

void Scene::paintGround(Image& canvas, const Game& game, const View& view, Rect area) const {
  fill(canvas, area, kSurroundings);
  fill(canvas, intersection(area, view.onScreen(game.table())), kBackground);
  // The board's outline: one pixel just outside it.
  const Rect board = view.onScreen(game.board());
  // Four one-pixel strips: the top and bottom ones span the corners, the left and right ones the
  // board's height.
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
  // The stack is bottom first, so later pieces cover earlier ones.
  for (int piece : game.stack())
    if (shown(game, piece, options)) paintPiece(canvas, game, view, piece, area);
}

void Scene::paintPicture(Image& canvas, const Game& game, const View& view, Rect area) const {
  area = intersection(area, canvasRect(canvas));
  if (area.empty()) return;
  paintGround(canvas, game, view, area);
  // The picture is painted only inside the board's screen rect.
  const Rect clip = intersection(area, view.onScreen(game.board()));
  const PointF offset = view.offset();
  if (detailShown(view)) {
    // The indices are worked out once for the clip's columns and rows, then each pixel is fetched.
    detailIndices(detailColumns_, clip.x, clip.w, offset.x, view.scale(), 0, true);
    detailIndices(detailRows_, clip.y, clip.h, offset.y, view.scale(), 0, false);
    for (int y = 0; y < clip.h; ++y) {
      std::uint8_t* dst = canvas.pixel(clip.x, clip.y + y);
      for (int x = 0; x < clip.w; ++x, dst += 3) detail_->pixel(detailColumns_[x], detailRows_[y], dst);
    }
    return;
  }
  // Nearest neighbour: each screen pixel shows the picture pixel under its centre, clamped to the
  // picture.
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
  // The number of detail pixels per picture pixel along this axis.
  const double ratio = across ? double(detail_->width()) / picture_.width : double(detail_->height()) / picture_.height;
  const int last = (across ? detail_->width() : detail_->height()) - 1;
  out.resize(std::max(0, count));
  for (int i = 0; i < count; ++i) {
    // With a detail image twice the picture's width, scale 4, offset 0 and shift 0, screen pixel 9
    // gives board 2.375, detail 4.75, so index 4.
    const double board = (first + i + 0.5 - offset) / scale - shift;
    out[i] = std::clamp(static_cast<int>(std::floor(board * ratio)), 0, last);
  }
}

void Scene::paintGroup(Image& canvas, const Game& game, const View& view, int group, Rect area,
                       const PaintOptions& options) const {
  // In stack order, so that overlapping tabs and shadows look as they will
  // once the group lies on the table.
  PaintOptions all = options;
  // Reset so that the group a table paint leaves out is drawn here.
  all.withoutGroup.reset();
  for (int piece : game.stack())
    if (game.groupOf(piece) == group && shown(game, piece, all)) paintPiece(canvas, game, view, piece, area, true);
}

void Scene::paintPiece(Image& canvas, const Game& game, const View& view, int piece, Rect area,
                       bool moving) const {
  const Sprite& s = sprites_[piece];
  const Rect where = spriteArea(game, view, piece);
  const Rect clip = intersection(intersection(area, where), canvasRect(canvas));
  if (clip.empty()) return;
  if (masked(view)) return paintMasked(canvas, game, view, piece, clip, moving);
  const Rect home = cut_.home(piece);
  const Point at = game.position(piece);
  // The sprite's top left on the board at the piece's current position.
  const int spriteX = s.rect.x + at.x - home.x, spriteY = s.rect.y + at.y - home.y;
  const PointF offset = view.offset();
  const double scale = view.scale();
  columns_.resize(clip.w);
  for (int x = 0; x < clip.w; ++x)
    columns_[x] = std::clamp(boardPixel(clip.x + x, offset.x, scale) - spriteX, 0, s.rect.w - 1);
  const std::vector<std::uint8_t>& keep = game.placed(piece) ? s.keepPlaced : s.keepLoose;
  for (int y = clip.y; y < clip.bottom(); ++y) {
    const int row = std::clamp(boardPixel(y, offset.y, scale) - spriteY, 0, s.rect.h - 1);
    const size_t first = static_cast<size_t>(row) * s.rect.w;
    const std::uint8_t* color = s.color.data() + first * 3;
    const std::uint8_t* k = keep.data() + first;
    std::uint8_t* dst = canvas.pixel(clip.x, y);
    for (int x = 0; x < clip.w; ++x, dst += 3) {
      const int column = columns_[x];
      const unsigned keepShare = k[column];
      // A keep of 255 leaves the background as it is; a keep of 0 replaces it with the colour.
      if (keepShare == 255) continue;
      const std::uint8_t* c = color + column * 3;
      if (keepShare == 0) {
        dst[0] = c[0];
        dst[1] = c[1];
        dst[2] = c[2];
        continue;
      }
      // Premultiplied colour plus background times keep / 255, rounded and capped at 255: colour
      // 100 over background 200 with keep 128 gives 100 + 100 = 200.
      for (int i = 0; i < 3; ++i) dst[i] = static_cast<std::uint8_t>(std::min(255u, c[i] + (dst[i] * keepShare + 127) / 255));
    }
  }
}

namespace {

// The screen position of the board's origin for a piece shown away from
// home by `shift` board pixels.
PointF originOf(const View& view, Point shift) {
  // The board origin on screen, moved by the piece's shift at the view's scale: shift (10, 0) at
  // scale 2 with offset (5.5, 0) gives x = 25.5.
  return {shift.x * view.scale() + view.offset().x, shift.y * view.scale() + view.offset().y};
}

// The fractional part of each coordinate: 25.5 gives 0.5, and -0.25 gives 0.75.
PointF phaseOf(PointF origin) { return {origin.x - std::floor(origin.x), origin.y - std::floor(origin.y)}; }

// The bevel is one board pixel wide, the shadow falls `shadowOffset` board
// pixels down and right: in whole screen pixels at `scale`.
int bevelPixels(double scale) { return std::max(1, static_cast<int>(std::lround(scale))); }
int shadowPixels(int shadowOffset, double scale) { return static_cast<int>(std::lround(shadowOffset * scale)); }

// An empty inner rect counts as contained.
bool contains(Rect outer, Rect inner) { return inner.empty() || intersection(outer, inner) == inner; }

}  // namespace

Rect Scene::maskArea(int piece, double scale, PointF phase) const {
  const Rect b = cut_.bounds(piece);
  const int shadow = shadowPixels(shadowOffset_, scale);
  // The piece's bounds are scaled, moved by the phase and rounded outward, relative to
  // floor(origin), then widened right and down by the shadow. Bounds x 10 to 20 at scale 1.5 with
  // phase 0.5 give left 15 and right 31 plus the shadow.
  const int left = static_cast<int>(std::floor(b.x * scale + phase.x));
  const int top = static_cast<int>(std::floor(b.y * scale + phase.y));
  const int right = static_cast<int>(std::ceil(b.right() * scale + phase.x)) + shadow;
  const int bottom = static_cast<int>(std::ceil(b.bottom() * scale + phase.y)) + shadow;
  return {left, top, right - left, bottom - top};
}

Point Scene::maskBase(const Mask& mask, PointF origin) {
  // For a mask made at this origin's phase this is floor(origin); for a mask kept at another phase
  // it rounds to the nearest pixel, at most half a pixel away.
  return {static_cast<int>(std::lround(origin.x - mask.phase.x)), static_cast<int>(std::lround(origin.y - mask.phase.y))};
}

// A one-pixel margin all round: a dragged group's masks may be placed up
// to half a pixel from where a mask made for the place would lie.
Rect Scene::maskedArea(const Game& game, const View& view, int piece) const {
  const Rect home = cut_.home(piece);
  const Point at = game.position(piece);
  const PointF origin = originOf(view, {at.x - home.x, at.y - home.y});
  const Rect area = maskArea(piece, view.scale(), phaseOf(origin));
  // The mask area is relative to floor(origin); the extra pixel on each side covers a base that
  // was rounded away from it.
  return {area.x + static_cast<int>(std::floor(origin.x)) - 1, area.y + static_cast<int>(std::floor(origin.y)) - 1,
          area.w + 2, area.h + 2};
}

const Scene::Mask& Scene::maskFor(int piece, double scale, PointF origin, Rect needed, Rect visible,
                                  bool moving) const {
  if (scale != maskScale_) {
    // On a change of scale every mask is freed, swapping with an empty vector to release its
    // memory, and the byte count starts again at 0.
    for (Mask& m : masks_) std::vector<std::uint8_t>().swap(m.pixels);
    maskBytes_ = 0;
    maskScale_ = scale;
  }
  Mask& m = masks_[piece];
  const PointF phase = phaseOf(origin);
  // Phases within 1e-6 count as the same.
  const bool samePhase = std::abs(m.phase.x - phase.x) < 1e-6 && std::abs(m.phase.y - phase.y) < 1e-6;
  // A kept mask serves when it holds every pixel of the piece that is needed
  // (the area asked for may reach past the piece by the margin of maskedArea).
  const auto holdsNeeded = [&] {
    const Point base = maskBase(m, origin);
    const Rect whole = maskArea(piece, scale, m.phase).moved(base.x, base.y);
    return contains(m.rect.moved(base.x, base.y), intersection(needed, whole));
  };
  // A rebuild is needed when no mask is kept, the scale differs, the phase differs outside a drag,
  // or the kept rect misses part of the piece that is needed.
  if (m.pixels.empty() || m.scale != scale || !(moving || samePhase) || !holdsNeeded()) {
    const Rect whole = maskArea(piece, scale, phase);
    Rect rect = whole;
    // When a whole mask would exceed kWholeMaskPixels pixels, only the part over the canvas is
    // built, mapped into mask coordinates by floor(origin).
    if (static_cast<std::int64_t>(whole.w) * whole.h > kWholeMaskPixels)
      rect = intersection(whole, visible.moved(-static_cast<int>(std::floor(origin.x)),
                                               -static_cast<int>(std::floor(origin.y))));
    // The byte count is updated around the rebuild, then the budget is kept without dropping the
    // mask just made.
    maskBytes_ -= m.pixels.size();
    makeMask(m, piece, scale, phase, rect);
    ++masksMade_;
    maskBytes_ += m.pixels.size();
    keepWithinBudget(piece);
  }
  // A rising use number; keepWithinBudget frees the lowest first.
  m.used = ++maskUses_;
  return m;
}

void Scene::makeMask(Mask& m, int piece, double scale, PointF phase, Rect rect) const {
  m.scale = scale;
  m.phase = phase;
  m.rect = rect;
  // Four bytes per pixel: coverage, light, dark and shadow.
  m.pixels.assign(static_cast<size_t>(std::max(0, rect.w)) * std::max(0, rect.h) * 4, 0);
  if (rect.empty()) return;
  const int bevel = bevelPixels(scale), shadow = shadowPixels(shadowOffset_, scale);
  // The padding keeps every look of up to bevel or shadow pixels to the side inside the coverage
  // block.
  const int pad = std::max(bevel, shadow);
  const Rect padded{rect.x - pad, rect.y - pad, rect.w + 2 * pad, rect.h + 2 * pad};
  std::vector<PointF> outline = cut_.outline(piece);
  // The outline is scaled to screen pixels relative to floor(origin), with the phase added, so the
  // coverage matches the piece's sub-pixel place.
  for (PointF& p : outline) p = {p.x * scale + phase.x, p.y * scale + phase.y};
  std::vector<float> cover = coverage(outline, padded);
  for (float& c : cover) c = std::min(1.0f, c);
  const int stride = padded.w;
  for (int y = 0; y < rect.h; ++y) {
    const float* a = cover.data() + static_cast<size_t>(y + pad) * stride + pad;
    std::uint8_t* out = m.pixels.data() + static_cast<size_t>(y) * rect.w * 4;
    for (int x = 0; x < rect.w; ++x, out += 4) {
      const double alpha = a[x];
      // The shadow byte is set even outside the piece, where paintMasked darkens the background of
      // a loose piece with it.
      out[3] = toByte(255 * 0.35 * a[x - static_cast<ptrdiff_t>(shadow) * stride - shadow]);
      if (alpha <= 0) continue;
      // As on the sprites: facing the light where the piece ends one board
      // pixel above or to the left, in shade where it ends below or right.
      const double light = std::max(0.0, alpha - std::min<double>(a[x - bevel], a[x - static_cast<ptrdiff_t>(bevel) * stride]));
      const double dark = std::max(0.0, alpha - std::min<double>(a[x + bevel], a[x + static_cast<ptrdiff_t>(bevel) * stride]));
      out[0] = toByte(255 * alpha);
      // Light and dark are stored as shares and applied to the picture's colour in paintMasked.
      out[1] = toByte(255 * light);
      out[2] = toByte(255 * dark);
    }
  }
}

void Scene::keepWithinBudget(int keep) const {
  // Nothing is freed until the budget is passed. Then masks other than `keep` are freed, least
  // recently used first, until the bytes are at most three quarters of the budget, so trimming is
  // not repeated for every new mask.
  if (maskBytes_ <= kMaskBudgetBytes) return;
  std::vector<std::pair<std::uint64_t, int>> byUse;
  for (int piece = 0; piece < static_cast<int>(masks_.size()); ++piece)
    if (piece != keep && !masks_[piece].pixels.empty()) byUse.emplace_back(masks_[piece].used, piece);
  std::sort(byUse.begin(), byUse.end());
  for (const auto& [used, piece] : byUse) {
    if (maskBytes_ <= kMaskBudgetBytes / 4 * 3) break;
    maskBytes_ -= masks_[piece].pixels.size();
    std::vector<std::uint8_t>().swap(masks_[piece].pixels);
  }
}

void Scene::paintMasked(Image& canvas, const Game& game, const View& view, int piece, Rect clip, bool moving) const {
  const Rect home = cut_.home(piece);
  const Point at = game.position(piece);
  const Point shift{at.x - home.x, at.y - home.y};
  const double scale = view.scale();
  const PointF origin = originOf(view, shift);
  // The clip is the part that is needed; the canvas limits what a large mask is built for.
  const Mask& m = maskFor(piece, scale, origin, clip, canvasRect(canvas), moving);
  const Point base = maskBase(m, origin);
  // A partly built mask may not cover the whole clip; only the part it holds is drawn.
  clip = intersection(clip, m.rect.moved(base.x, base.y));
  if (clip.empty()) return;
  const bool detailed = detailShown(view);
  if (detailed) {
    const PointF offset = view.offset();
    detailIndices(detailColumns_, clip.x, clip.w, offset.x, scale, shift.x, true);
    detailIndices(detailRows_, clip.y, clip.h, offset.y, scale, shift.y, false);
  } else {
    // Columns as byte offsets into a row of the picture.
    homeColumns_.resize(clip.w);
    for (int i = 0; i < clip.w; ++i)
      homeColumns_[i] = 3 * std::clamp(boardPixel(clip.x + i, origin.x, scale), 0, picture_.width - 1);
    homeRows_.resize(clip.h);
    for (int i = 0; i < clip.h; ++i)
      homeRows_[i] = std::clamp(boardPixel(clip.y + i, origin.y, scale), 0, picture_.height - 1);
  }
  const bool loose = !game.placed(piece);
  std::uint8_t detailPixel[3];
  for (int y = clip.y; y < clip.bottom(); ++y) {
    const std::uint8_t* mask =
        m.pixels.data() + (static_cast<size_t>(y - base.y - m.rect.y) * m.rect.w + (clip.x - base.x - m.rect.x)) * 4;
    std::uint8_t* dst = canvas.pixel(clip.x, y);
    const int row = y - clip.y;
    const std::uint8_t* pictureRow = detailed ? nullptr : picture_.pixel(0, homeRows_[row]);
    for (int x = 0; x < clip.w; ++x, dst += 3, mask += 4) {
      const unsigned alpha = mask[0];
      if (alpha == 0) {
        // On transparent pixels a loose piece darkens the background by its shadow byte; a placed
        // piece casts no shadow.
        if (const unsigned shadow = loose ? mask[3] : 0)
          for (int i = 0; i < 3; ++i) dst[i] = static_cast<std::uint8_t>((dst[i] * (255 - shadow) + 127) / 255);
        continue;
      }
      const std::uint8_t* src = pictureRow ? pictureRow + homeColumns_[x] : detailPixel;
      // The detail pixel is fetched into a three-byte buffer for each pixel.
      if (!pictureRow) detail_->pixel(detailColumns_[x], detailRows_[row], detailPixel);
      const unsigned light = mask[1], dark = mask[2], shadow = loose ? mask[3] : 0;
      // A fully covered pixel off the bevel is the picture pixel, copied.
      if (alpha == 255 && light == 0 && dark == 0) {
        std::memcpy(dst, src, 3);
        continue;
      }
      // keep = (1 - alpha)(1 - shadow): with alpha 128 and no shadow, about half of the background
      // stays.
      const double keep = (255 - alpha) / 255.0 * (255 - shadow) / 255.0;
      for (int i = 0; i < 3; ++i) {
        double v = src[i] * (1 - 0.55 * dark / 255);
        v += (255 - v) * 0.4 * light / 255;
        // The same shading as on the sprites, weighted by alpha and added to the kept background.
        dst[i] = toByte(v * alpha / 255 + dst[i] * keep);
      }
    }
  }
}

}  // namespace tx::player
