/*
 * Runs one puzzle session from its setup through four phases: Opening, Preview, Playing and
 * Complete. The constructor builds the cut, the game and the scene, and picks the first phase.
 * Each event handler returns the rectangle of `frame_` it changed. During play, `layer_` holds the
 * board without the held piece, and `repaintPlay` rebuilds `frame_` from it by copying the layer,
 * drawing the held piece and then the button and thumbnail overlays. The layer must therefore be
 * repainted wherever the board changes before `repaintPlay` runs.
 */
#include "session.h"

#include <algorithm>

namespace tx::player {

namespace {

constexpr int kButtonSize = 24;
constexpr int kMargin = 6;
constexpr Rgb8 kFrameLight{235, 235, 235};
constexpr Rgb8 kFrameDark{20, 20, 20};
// XORed with the seed before scattering, so the scatter does not take the very seed that the cut
// was made with.
constexpr std::uint64_t kScatterStream = 0x5CA77E4ED5EEDull;

// `at` must be the picture's size plus 4. That leaves a one-pixel dark border, a one-pixel light
// border, and the picture inset by 2.
void drawFramed(Image& canvas, const Image& picture, Rect at, Rect area) {
  fill(canvas, intersection(area, at), kFrameDark);
  Rect inner{at.x + 1, at.y + 1, at.w - 2, at.h - 2};
  fill(canvas, intersection(area, inner), kFrameLight);
  drawImage(canvas, picture, {at.x + 2, at.y + 2}, area);
}

}  // namespace

Session::Session(SessionSetup setup) : setup_(std::move(setup)) {
  const Image& picture = setup_.picture;
  GridSize grid = usableGrid(picture.width, picture.height, setup_.columns, setup_.rows);
  cut_ = std::make_unique<PuzzleCut>(picture.width, picture.height, grid.columns, grid.rows, setup_.seed);
  Rect cell = cut_->home(0);
  // The game's second argument is a quarter of the first cell's shorter side, kept between 3 and
  // 8. For example, a 40×30 cell gives 7.5, and a 100×80 cell gives 8.
  game_ = std::make_unique<Game>(*cut_, std::clamp(std::min(cell.w, cell.h) / 4.0, 3.0, 8.0));
  scene_ = std::make_unique<Scene>(picture, *cut_);
  frame_ = Image(picture.width, picture.height);
  layer_ = frame_;

  if (setup_.thumbnails) {
    // The thumbnail fits within a third of the picture each way and is never enlarged.
    Size size = fitInto(picture.width, picture.height, picture.width / 3, picture.height / 3, false);
    thumbnail_ = resized(picture, size.width, size.height);
    // The button exists only when the picture is at least 96 pixels each way; otherwise `button_`
    // stays empty.
    if (picture.width >= 4 * kButtonSize && picture.height >= 4 * kButtonSize) {
      button_ = {picture.width - kMargin - kButtonSize, picture.height - kMargin - kButtonSize, kButtonSize,
                 kButtonSize};
      Size face = fitInto(picture.width, picture.height, kButtonSize - 4, kButtonSize - 4, true);
      buttonFace_ = resized(picture, face.width, face.height);
    }
    // The thumbnail sits `kMargin` above the button, or `kMargin` above the bottom when there is
    // no button.
    int bottom = button_.empty() ? picture.height - kMargin : button_.y - kMargin;
    thumbnailArea_ = {picture.width - kMargin - (thumbnail_.width + 4), bottom - (thumbnail_.height + 4),
                      thumbnail_.width + 4, thumbnail_.height + 4};
  }

  if (setup_.opening) {
    phase_ = Phase::Opening;
    showFitted(*setup_.opening, false);
  } else if (setup_.prescramble) {
    begin();
  } else {
    phase_ = Phase::Preview;
    drawImage(frame_, picture, {0, 0}, whole());
  }
}

Rect Session::showFitted(const Image& picture, bool grow) {
  Size size = fitInto(picture.width, picture.height, width(), height(), grow);
  Image fitted = resized(picture, size.width, size.height);
  fill(frame_, whole(), kBackground);
  drawImage(frame_, fitted, {(width() - size.width) / 2, (height() - size.height) / 2}, whole());
  return whole();
}

Rect Session::begin() {
  game_->scatter(setup_.seed ^ kScatterStream);
  phase_ = Phase::Playing;
  // The whole layer is painted once after scattering; later events repaint only the areas they
  // touch.
  scene_->paintBoard(layer_, *game_, whole());
  return repaintPlay(whole());
}

Rect Session::repaintPlay(Rect area) {
  copyArea(layer_, frame_, area);
  if (auto held = game_->held()) scene_->paintPiece(frame_, *game_, *held, area);
  paintOverlays(area);
  return area;
}

void Session::paintOverlays(Rect area) {
  if (!button_.empty() && !intersection(area, button_).empty()) {
    // Centres the framed face in the button. With a 20×15 face the frame starts at offsets 0 and
    // 2, since (24−20)/2−2 = 0 and (24−15)/2−2 = 2.
    Rect face{button_.x + (kButtonSize - buttonFace_.width) / 2 - 2, button_.y + (kButtonSize - buttonFace_.height) / 2 - 2,
              buttonFace_.width + 4, buttonFace_.height + 4};
    fill(frame_, intersection(area, button_), kBackground);
    drawFramed(frame_, buttonFace_, face, area);
  }
  if (thumbnailShown_ && !intersection(area, thumbnailArea_).empty())
    drawFramed(frame_, thumbnail_, thumbnailArea_, area);
}

Rect Session::setThumbnail(bool shown) {
  // Returns empty outside play, without thumbnails, or when the state already matches.
  if (phase_ != Phase::Playing || !setup_.thumbnails || shown == thumbnailShown_) return {};
  thumbnailShown_ = shown;
  return repaintPlay(thumbnailArea_);
}

Rect Session::press(Point point) {
  switch (phase_) {
    case Phase::Opening:
      // The first click on the opening picture starts play only with prescramble; otherwise it
      // shows the whole picture first.
      if (setup_.prescramble) return begin();
      phase_ = Phase::Preview;
      drawImage(frame_, setup_.picture, {0, 0}, whole());
      return whole();
    case Phase::Preview: return begin();
    case Phase::Complete: return {};
    case Phase::Playing: break;
  }
  if (button_.contains(point)) {
    // The thumbnail now belongs to the button. The next release hides it wherever the pointer is,
    // and the thumbnail key is ignored until then.
    thumbnailByButton_ = true;
    return setThumbnail(true);
  }
  // No second grab while a piece is held.
  if (game_->held() || !game_->grab(point)) return {};
  int piece = *game_->held();
  Rect area = scene_->spriteArea(*game_, piece);
  // Repaints the layer without the grabbed piece, so that `repaintPlay` draws it only once, on
  // top.
  scene_->paintBoard(layer_, *game_, area, piece);
  return repaintPlay(area);
}

Rect Session::drag(Point point) {
  auto held = game_->held();
  if (phase_ != Phase::Playing || !held) return {};
  // The pointer may leave the window while it drags; the piece stays in reach.
  point.x = std::clamp(point.x, 0, width() - 1);
  point.y = std::clamp(point.y, 0, height() - 1);
  Rect before = scene_->spriteArea(*game_, *held);
  game_->dragTo(point);
  // The union of the old and new areas clears where the piece was and draws where it is.
  return repaintPlay(unite(before, scene_->spriteArea(*game_, *held)));
}

Rect Session::release(Point point) {
  if (thumbnailByButton_) {
    thumbnailByButton_ = false;
    return setThumbnail(false);
  }
  auto held = game_->held();
  if (phase_ != Phase::Playing || !held) return {};
  // First moves the piece to the release point, so the returned area covers that last step too.
  Rect area = drag(point);
  int piece = *held;
  game_->drop();
  // Adds where the piece lies after the drop, then repaints the layer with it back on the board.
  area = unite(area, scene_->spriteArea(*game_, piece));
  scene_->paintBoard(layer_, *game_, area);
  if (game_->complete()) return complete();
  return repaintPlay(area);
}

Rect Session::thumbnailKey(bool down) {
  if (thumbnailByButton_) return {};
  return setThumbnail(down);
}

Rect Session::complete() {
  phase_ = Phase::Complete;
  thumbnailShown_ = false;
  // An address is handed out only when the setup has one; `takeAddressToOpen` clears the flag, so
  // the address is given once.
  addressPending_ = !setup_.webAddress.empty();
  if (setup_.completion) return showFitted(*setup_.completion, true);
  drawImage(frame_, setup_.picture, {0, 0}, whole());
  return whole();
}

std::optional<std::string> Session::takeAddressToOpen() {
  if (!addressPending_) return std::nullopt;
  addressPending_ = false;
  return setup_.webAddress;
}

}  // namespace tx::player
