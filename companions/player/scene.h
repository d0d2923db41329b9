#pragma once
// Drawing the board into an RGB canvas, free of any toolkit. Every piece is
// cut out of the picture once, as a sprite: its colours with the outline
// shaded in (light on the upper left, dark on the lower right) and
// premultiplied by its coverage, plus how much of what lies below shows
// through, with and without the light shadow that a loose piece casts.
#include <cstdint>
#include <optional>
#include <vector>

#include "cut.h"
#include "game.h"
#include "geometry.h"
#include "image.h"

namespace tx::player {

struct Rgb8 {
  std::uint8_t r, g, b;
};
inline constexpr Rgb8 kBackground{46, 52, 60};

class Scene {
 public:
  // `picture` is the picture at the board's size.
  Scene(const Image& picture, const PuzzleCut& cut);

  // The pixels the piece's sprite covers where it lies now.
  Rect spriteArea(const Game& game, int piece) const;
  // Paints `area` of the canvas: the background and every piece in stack
  // order, leaving out `without`.
  void paintBoard(Image& canvas, const Game& game, Rect area, std::optional<int> without = {}) const;
  // Paints one piece over the canvas, inside `area`.
  void paintPiece(Image& canvas, const Game& game, int piece, Rect area) const;

 private:
  struct Sprite {
    Rect rect;  // at home
    std::vector<std::uint8_t> color;       // premultiplied RGB
    std::vector<std::uint8_t> keepLoose;   // share of the canvas kept under a loose piece, 0..255
    std::vector<std::uint8_t> keepPlaced;  // the same without the shadow
  };
  Sprite makeSprite(const Image& picture, int piece) const;

  const PuzzleCut& cut_;
  int shadowOffset_;
  std::vector<Sprite> sprites_;
};

// Fills a rectangle of the canvas with one colour (clipped to the canvas).
void fill(Image& canvas, Rect area, Rgb8 color);
// Copies `area` from one canvas of the same size to another.
void copyArea(const Image& from, Image& to, Rect area);
// Draws a picture with its top left corner at `at`, clipped to `area`.
void drawImage(Image& canvas, const Image& picture, Point at, Rect area);

}  // namespace tx::player
