#pragma once
// Drawing the table into an RGB canvas through the view, free of any
// toolkit. Every piece is cut out of the picture once, at the board's size,
// as a sprite: its colours with the outline shaded in (light on the upper
// left, dark on the lower right) and premultiplied by its coverage, plus how
// much of what lies below shows through, with and without the light shadow
// that a loose piece casts. Up to one screen pixel a board pixel, each
// screen pixel takes the sprite pixel under its centre (nearest neighbour),
// so any scale costs the same.
//
// Zoomed in further, an enlarged sprite would draw the outline, the bevel
// and the shadow as staircases of board pixels. There a piece is drawn from
// a mask made at the screen's own scale instead: its coverage, light, shade
// and shadow, rasterised from the outline scaled to the screen (the bevel
// and the shadow keep their width in board pixels, with edges one screen
// pixel sharp). Its colours come from the picture under each screen
// pixel's centre, from the detail copy (detail.h) when the scene has one
// and the view is deep enough: of the two levels, the board and the copy R
// times finer, a paint takes the one nearer the screen's own scale S: the
// copy once S > R / S (each screen pixel then skips fewer copy pixels than
// a board pixel spans screen pixels), that is from S = sqrt(R) on, 2 for a
// copy four times finer.
//
// Masks are kept between paints, one per piece, for the scale and the
// sub-pixel place they were made at (panning keeps it; a zoom makes them
// anew), within kMaskBudgetBytes: the least recently drawn go first. A
// piece larger on the screen than kWholeMaskPixels is masked only where the
// canvas shows it. A group being dragged moves by board pixels, which may
// land between screen pixels: it keeps its masks, placed at the nearest
// whole screen pixel, until it is dropped.
#include <cstdint>
#include <optional>
#include <vector>

#include "model/cut.h"
#include "image/detail.h"
#include "render/font.h"
#include "model/game.h"
#include "model/geometry.h"
#include "image/image.h"
#include "model/view.h"

namespace tx::player {

inline constexpr Rgb8 kBackground{46, 52, 60};     // the table
inline constexpr Rgb8 kSurroundings{30, 33, 38};   // beyond the table
inline constexpr Rgb8 kBoardOutline{68, 75, 86};   // faint, one pixel

inline constexpr std::size_t kMaskBudgetBytes = 48u << 20;
inline constexpr std::int64_t kWholeMaskPixels = 1 << 20;

struct PaintOptions {
  std::optional<int> withoutGroup;  // left out (it is being dragged)
  bool edgesOnly = false;           // inner loose pieces hidden
};

class Scene {
 public:
  // `picture` is the picture at the board's size; it must outlive the scene.
  Scene(const Image& picture, const PuzzleCut& cut);

  // The finer copy of the picture for zoomed views (null: none); it must
  // outlive the scene or be replaced first.
  void setDetail(const DetailPicture* detail) { detail_ = detail; }
  const DetailPicture* detail() const { return detail_; }
  // Whether a paint through this view takes colours from the detail copy.
  bool detailShown(const View& view) const {
    return detail_ && view.scale() * view.scale() > double(detail_->width()) / picture_.width;
  }

  // Whether pieces are drawn from masks made at the screen's scale.
  static bool masked(const View& view) { return view.scale() > 1; }
  // What the masks hold now, and how many were made so far (tests, benchmarks).
  std::size_t maskBytes() const { return maskBytes_; }
  std::uint64_t masksMade() const { return masksMade_; }

  // The screen pixels a piece's sprite, or a group's, covers where it lies now.
  Rect spriteArea(const Game& game, const View& view, int piece) const;
  Rect groupArea(const Game& game, const View& view, int group) const;
  // Whether a piece is drawn at all.
  static bool shown(const Game& game, int piece, const PaintOptions& options);

  // Paints `area` of the canvas: the surroundings, the table, the board's
  // outline and every shown piece in stack order.
  void paintTable(Image& canvas, const Game& game, const View& view, Rect area, const PaintOptions& options) const;
  // The table with the whole picture on the board (before play and when solved).
  void paintPicture(Image& canvas, const Game& game, const View& view, Rect area) const;
  // Paints the shown pieces of one group over the canvas, inside `area`.
  void paintGroup(Image& canvas, const Game& game, const View& view, int group, Rect area,
                  const PaintOptions& options) const;
  void paintPiece(Image& canvas, const Game& game, const View& view, int piece, Rect area,
                  bool moving = false) const;

 private:
  struct Sprite {
    Rect rect;  // at home, in board pixels
    std::vector<std::uint8_t> color;       // premultiplied RGB
    std::vector<std::uint8_t> keepLoose;   // share of the canvas kept under a loose piece, 0..255
    std::vector<std::uint8_t> keepPlaced;  // the same without the shadow
  };
  // A piece at the screen's scale, in pixels of a grid whose origin lies
  // `phase` (0 to 1 each way) before the screen position of the board's
  // origin with the piece at home.
  struct Mask {
    double scale = 0;
    PointF phase;
    Rect rect;                        // the pixels held, in that grid
    std::vector<std::uint8_t> pixels;  // per pixel: coverage, light, shade, shadow (0..255)
    std::uint64_t used = 0;
  };
  Sprite makeSprite(int piece) const;
  // The piece's whole mask area in the grid of `phase` at `scale`.
  Rect maskArea(int piece, double scale, PointF phase) const;
  // The mask for the piece at `origin` (the screen position of the board's
  // origin with the piece at home), holding at least `needed` (screen
  // pixels), made anew when the one kept does not serve; a piece too large
  // to mask whole is masked where it meets `visible`. `moving` takes a kept
  // mask of any phase.
  const Mask& maskFor(int piece, double scale, PointF origin, Rect needed, Rect visible, bool moving) const;
  void makeMask(Mask& mask, int piece, double scale, PointF phase, Rect rect) const;
  void keepWithinBudget(int keep) const;
  // Where the mask's grid lies on the screen for a piece at `origin`.
  static Point maskBase(const Mask& mask, PointF origin);
  Rect maskedArea(const Game& game, const View& view, int piece) const;
  void paintMasked(Image& canvas, const Game& game, const View& view, int piece, Rect clip, bool moving) const;
  void paintGround(Image& canvas, const Game& game, const View& view, Rect area) const;
  // Per screen column or row from `first` on: the detail pixel under its
  // centre, for a picture moved by `shift` board pixels from home.
  void detailIndices(std::vector<int>& out, int first, int count, double offset, double scale, double shift,
                     bool across) const;

  const Image& picture_;
  const PuzzleCut& cut_;
  const DetailPicture* detail_ = nullptr;
  int shadowOffset_;
  std::vector<Sprite> sprites_;
  mutable std::vector<Mask> masks_;  // per piece; empty until drawn zoomed in
  mutable std::size_t maskBytes_ = 0;
  mutable std::uint64_t maskUses_ = 0;
  mutable std::uint64_t masksMade_ = 0;
  mutable double maskScale_ = 0;  // the scale of the masks kept
  mutable std::vector<int> homeColumns_, homeRows_;  // per screen column or row of a paint: the board pixel under it
  mutable std::vector<int> columns_;  // per screen column of a paint: the board column under it
  mutable std::vector<int> detailColumns_, detailRows_;  // the same in the detail copy
};

// Fills a rectangle of the canvas with one colour (clipped to the canvas).
void fill(Image& canvas, Rect area, Rgb8 color);
// Copies `area` from one canvas of the same size to another.
void copyArea(const Image& from, Image& to, Rect area);
// Draws a picture with its top left corner at `at`, clipped to `area`.
void drawImage(Image& canvas, const Image& picture, Point at, Rect area);

}  // namespace tx::player
