#pragma once
// Drawing the table into an RGB canvas through the view, free of any
// toolkit. Every piece is cut out of the picture once, at the board's size,
// as a sprite: its colours with the outline shaded in (light on the upper
// left, dark on the lower right) and premultiplied by its coverage, plus how
// much of what lies below shows through, with and without the light shadow
// that a loose piece casts. On screen each pixel takes the sprite pixel
// under its centre (nearest neighbour), so any scale costs the same.
//
// Zoomed in, a scene that has a detail copy of the picture (detail.h)
// takes the colour of a piece's inner pixels, those wholly inside the
// outline and unshaded, from the detail pixel under the screen pixel's
// centre instead: the piece shows the picture's own pixels, as sharp as the
// copy holds them. Its edge (the shaded and partly covered pixels, about
// one board pixel wide) keeps the sprite's colours. Of the two levels, the
// board and the copy R times finer, a paint takes the one nearer the
// screen's own scale S: the copy once S > R / S (each screen pixel then
// skips fewer copy pixels than a board pixel spans screen pixels), that is
// from S = sqrt(R) on, 2 for a copy four times finer.
#include <cstdint>
#include <optional>
#include <vector>

#include "cut.h"
#include "detail.h"
#include "font.h"
#include "game.h"
#include "geometry.h"
#include "image.h"
#include "view.h"

namespace tx::player {

inline constexpr Rgb8 kBackground{46, 52, 60};     // the table
inline constexpr Rgb8 kSurroundings{30, 33, 38};   // beyond the table
inline constexpr Rgb8 kBoardOutline{68, 75, 86};   // faint, one pixel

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
  void paintPiece(Image& canvas, const Game& game, const View& view, int piece, Rect area) const;

 private:
  struct Sprite {
    Rect rect;  // at home, in board pixels
    std::vector<std::uint8_t> color;       // premultiplied RGB
    std::vector<std::uint8_t> keepLoose;   // share of the canvas kept under a loose piece, 0..255
    std::vector<std::uint8_t> keepPlaced;  // the same without the shadow
    std::vector<std::uint8_t> inner;       // 1 where the piece covers the pixel whole, unshaded
  };
  Sprite makeSprite(int piece) const;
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
