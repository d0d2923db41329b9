/*
 * Drives one play of a puzzle. The session owns the cut, the game, the scene and the view, and
 * moves through the phases Opening, Preview, Playing, Solved and Complete as the window forwards
 * presses, drags, keys, wheel turns, resizes and ticks. Each handler returns the frame rectangle
 * it repainted, or an empty one. Painting uses two images: layer_ holds the table or picture, and
 * frame_ is layer_ with the held group and the overlays drawn over it. A change stamps changedAt_,
 * tick turns it into a SaveRequest after kSaveDelaySeconds, and the owner collects saves, notes,
 * the maker request and the web address through the take methods.
 */
#include "play/session.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <utility>

#include "render/font.h"
#include "render/overlays.h"

namespace tx::player {

namespace {

// The gap in pixels around the preview button and the thumbnail.
constexpr int kMargin = 6;
// A tick slightly after the clock's next whole second, so that the second
// shown has certainly changed.
constexpr double kPastTheSecond = 0.001;

}  // namespace

std::string minutesAndSeconds(double seconds) {
  // Negative times show as 0 and fractions are cut off. Example: 125.9 seconds gives "2:05".
  const long long whole = static_cast<long long>(std::max(0.0, seconds));
  char text[32];
  std::snprintf(text, sizeof text, "%lld:%02lld", whole / 60, whole % 60);
  return text;
}

Session::Session(SessionSetup setup) : setup_(std::move(setup)) {
  // Unless the setup supplies a clock, time is counted in steady seconds from construction.
  if (!setup_.clock) {
    const auto origin = std::chrono::steady_clock::now();
    setup_.clock = [origin] {
      return std::chrono::duration<double>(std::chrono::steady_clock::now() - origin).count();
    };
  }
  const Image& picture = setup_.picture;
  const int windowWidth = std::max(1, setup_.viewWidth > 0 ? setup_.viewWidth : picture.width);
  const int windowHeight = std::max(1, setup_.viewHeight > 0 ? setup_.viewHeight : picture.height);
  // The view onto the table leaves the bottom strip to the status line.
  const int viewWidth = windowWidth;
  const int viewHeight = std::max(1, windowHeight - statusLineHeight(windowWidth));
  // usableGrid may change the requested counts; the cut and everything after it use `grid`, not
  // the setup's counts.
  GridSize grid = usableGrid(picture.width, picture.height, setup_.columns, setup_.rows);
  cut_ = std::make_unique<PuzzleCut>(picture.width, picture.height, grid.columns, grid.rows, setup_.seed);
  const double cellWidth = double(picture.width) / grid.columns, cellHeight = double(picture.height) / grid.rows;
  const Rect table = tableAround({0, 0, picture.width, picture.height}, cellWidth, cellHeight, viewWidth, viewHeight);
  game_ = std::make_unique<Game>(*cut_, table);
  scene_ = std::make_unique<Scene>(setup_.picture, *cut_);
  view_ = std::make_unique<View>(viewWidth, viewHeight, table, cellWidth);
  // The game's snap distance depends on the view's scale, so the game is told the scale from the
  // start.
  game_->setViewScale(view_->scale());
  frame_ = Image(windowWidth, windowHeight);
  // layer_ starts as a copy of the frame, with the same size.
  layer_ = frame_;

  if (setup_.thumbnails) {
    // The thumbnail fits within a third of the view on each axis and is never enlarged; its area
    // is 4 pixels wider and taller than the picture.
    Size size = fitInto(picture.width, picture.height, viewWidth / 3, viewHeight / 3, false);
    thumbnail_ = resized(picture, size.width, size.height);
    const Size button = previewButtonSize();
    button_ = {kMargin, kMargin, button.width, button.height};
    thumbnailArea_ = {kMargin, button_.bottom() + kMargin, thumbnail_.width + 4, thumbnail_.height + 4};
  }

  // A restored game wins over the opening picture. Prescramble skips the preview, and begin paints
  // by itself, hence the early return.
  if (tryRestore()) {
    phase_ = Phase::Playing;
    restored_ = true;
  } else if (setup_.opening) {
    phase_ = Phase::Opening;
  } else if (setup_.prescramble) {
    begin();
    return;
  } else {
    phase_ = Phase::Preview;
  }
  rebuild();
}

double Session::now() const { return setup_.clock(); }

PaintOptions Session::paintOptions() const {
  PaintOptions options;
  options.edgesOnly = edgesOnly_;
  if (phase_ == Phase::Playing) options.withoutGroup = game_->held();
  return options;
}

bool Session::tryRestore() {
  // The saved text is taken out of the setup, so it is considered once only.
  const std::optional<std::string> text = std::exchange(setup_.savedGame, std::nullopt);
  if (setup_.progressPath.empty() || !text) return false;
  auto ignore = [&](const std::string& why) {
    notes_.push_back("the saved game " + setup_.progressPath + " is ignored: " + why);
    return false;
  };
  std::string why;
  std::optional<Progress> progress = parseProgress(*text, why);
  if (!progress) return ignore(why);
  // The key and the grid must match before positions are rescaled to this board's size, which may
  // differ from the board the game was saved on.
  if (progress->key != setup_.progressKey || progress->columns != cut_->columns() || progress->rows != cut_->rows())
    return ignore("it belongs to another puzzle");
  rescaleProgress(*progress, cut_->width(), cut_->height());
  if (!game_->restore(progress->pieces, progress->stack)) return ignore("its groups do not fit the puzzle");
  if (game_->complete()) return ignore("it is already solved");
  // The played time is carried on from the saved milliseconds, and the clock restarts now.
  playedBefore_ = progress->elapsedMs / 1000.0;
  playStart_ = now();
  return true;
}

// The first click: the pieces are scattered and the clock starts.
Rect Session::begin() {
  // The restart count enters the scatter seed, so each start over scatters differently, yet the
  // same sequence repeats on every run.
  game_->scatter(formats::scatterSeed(setup_.seed, restarts_));
  phase_ = Phase::Playing;
  playStart_ = now();
  return rebuild();
}

// The whole layer afresh for the phase, and the frame over it.
Rect Session::rebuild() {
  if (phase_ == Phase::Opening) return showFitted(*setup_.opening, false);
  if (phase_ == Phase::Complete && setup_.completion) return showFitted(*setup_.completion, true);
  paintLayer(whole());
  return compose(whole());
}

void Session::paintLayer(Rect area) {
  switch (phase_) {
    // The opening picture is painted by showFitted, not here.
    case Phase::Opening: return;
    case Phase::Playing: scene_->paintTable(layer_, *game_, *view_, area, paintOptions()); return;
    case Phase::Preview: scene_->paintPicture(layer_, *game_, *view_, area); return;
    case Phase::Solved:
    case Phase::Complete: scene_->paintPicture(layer_, *game_, *view_, area); return;
  }
}

// The frame in `area`: the layer, the held group over it, the overlays on top.
Rect Session::compose(Rect area) {
  area = intersection(area, whole());
  // Nothing outside the frame is painted; an empty Rect means nothing changed.
  if (area.empty()) return {};
  copyArea(layer_, frame_, area);
  // The held group goes on the frame only, and paintOptions leaves it out of the layer, so a drag
  // just recomposes from the layer.
  if (phase_ == Phase::Playing)
    if (auto held = game_->held()) scene_->paintGroup(frame_, *game_, *view_, *held, area, paintOptions());
  paintOverlays(area);
  return area;
}

Rect Session::showFitted(const Image& picture, bool grow) {
  const Rect view = viewArea();
  Size size = fitInto(picture.width, picture.height, view.w, view.h, grow);
  Image fitted = resized(picture, size.width, size.height);
  fill(layer_, whole(), kBackground);
  // The picture is centred in the view area and clipped to it; the status line is painted over the
  // layer later.
  drawImage(layer_, fitted, {(view.w - size.width) / 2, (view.h - size.height) / 2}, view);
  return compose(whole());
}

// The overlays in `area` of the frame; the status line is painted last,
// so that a group dragged towards the bottom passes under it.
void Session::paintOverlays(Rect area) {
  if (phase_ == Phase::Playing && !button_.empty()) drawPreviewButton(frame_, button_, area);
  if (thumbnailShown_) drawThumbnail(frame_, thumbnail_, thumbnailArea_, area);
  if (helpShown_) drawHelp(frame_, viewArea(), area);
  // The text drawn is remembered so that statusIfChanged can skip the repaint when it has not
  // changed.
  statusShown_ = statusText();
  drawStatusLine(frame_, statusArea(), statusShown_, area);
}

std::string Session::statusText() const {
  switch (phase_) {
    case Phase::Opening:
    case Phase::Preview: return "Click to begin   F1 help";
    case Phase::Playing:
      return minutesAndSeconds(elapsedSeconds()) + "   placed " + std::to_string(game_->placedCount()) + " of " +
             std::to_string(game_->pieceCount()) + "   F1 help";
    case Phase::Solved:
    case Phase::Complete: break;
  }
  return "Solved in " + minutesAndSeconds(solvedElapsed_);
}

Rect Session::setThumbnail(bool shown) {
  // A request that changes nothing returns an empty Rect.
  if (phase_ != Phase::Playing || !setup_.thumbnails || shown == thumbnailShown_) return {};
  thumbnailShown_ = shown;
  return compose(thumbnailArea_);
}

Rect Session::press(Point point) {
  switch (phase_) {
    case Phase::Opening:
      if (setup_.prescramble) return begin();
      phase_ = Phase::Preview;
      return rebuild();
    case Phase::Preview: return begin();
    case Phase::Solved:
    case Phase::Complete: return {};
    case Phase::Playing: break;
  }
  // Holding the preview button shows the thumbnail until the release.
  if (thumbnailButton().contains(point)) {
    thumbnailByButton_ = true;
    return setThumbnail(true);
  }
  // A second press while a group is held or the view pans is ignored, as is a press on the status
  // line.
  if (game_->held() || panFrom_ || !viewArea().contains(point)) return {};
  // Pixel centres are used: the pixel's middle is mapped to the board.
  if (!game_->grab(view_->toBoard({point.x + 0.5, point.y + 0.5}), edgesOnly_)) {
    // Empty table, or a placed piece: the view moves with the pointer.
    panFrom_ = point;
    return {};
  }
  const Rect area = scene_->groupArea(*game_, *view_, *game_->held());
  // The grabbed group leaves the layer, so its area is repainted there before it is composed on
  // top.
  paintLayer(area);
  return compose(area);
}

Rect Session::drag(Point point) {
  if (phase_ != Phase::Playing) return {};
  if (panFrom_) {
    // The view moves by the pointer's motion since the last event, and the whole view is
    // repainted.
    view_->pan(point.x - panFrom_->x, point.y - panFrom_->y);
    panFrom_ = point;
    return rebuild();
  }
  auto held = game_->held();
  if (!held) return {};
  // The pointer may leave the view while it drags; the group stays in reach.
  point.x = std::clamp(point.x, 0, view_->width() - 1);
  point.y = std::clamp(point.y, 0, view_->height() - 1);
  const Rect before = scene_->groupArea(*game_, *view_, *held);
  game_->dragTo(view_->toBoard({point.x + 0.5, point.y + 0.5}));
  // The union covers both where the group was and where it is now.
  return compose(unite(before, scene_->groupArea(*game_, *view_, *held)));
}

Rect Session::release(Point point) {
  // The release ends the button's preview first, then a pan, and only then drops a group.
  if (thumbnailByButton_) {
    thumbnailByButton_ = false;
    return setThumbnail(false);
  }
  if (panFrom_) {
    Rect area = drag(point);
    panFrom_.reset();
    return area;
  }
  if (phase_ != Phase::Playing || !game_->held()) return {};
  const Rect moved = drag(point);  // first: the group drops where the pointer let go
  return unite(moved, dropHeld());
}

Rect Session::dropHeld() {
  const int group = *game_->held();
  // The group's pieces are listed before the drop; their sprite areas are measured after it.
  const std::vector<int> pieces = game_->members(group);
  Rect area = scene_->groupArea(*game_, *view_, group);
  game_->drop();
  // The group may have moved to its neighbour or home: both places change.
  for (int piece : pieces) area = unite(area, scene_->spriteArea(*game_, *view_, piece));
  // A drop stamps changedAt_, so the game is saved after the delay.
  changed();
  if (game_->complete()) return solved();
  paintLayer(area);
  return unite(compose(area), statusIfChanged());
}

Rect Session::refine(DetailPicture detail) {
  detail_ = std::make_unique<DetailPicture>(std::move(detail));
  scene_->setDetail(detail_.get());
  // A detail copy that the current scale does not show needs no repaint.
  if (!scene_->detailShown(*view_)) return {};
  return rebuild();
}

Rect Session::statusIfChanged() { return statusText() == statusShown_ ? Rect{} : compose(statusArea()); }

Rect Session::arrange(int piece, Point position) {
  if (phase_ != Phase::Playing) return {};
  // The piece is placed directly, with no grab or drag; this too stamps a change and can solve the
  // game.
  game_->moveAndDrop(piece, position);
  changed();
  if (game_->complete()) return solved();
  return rebuild();
}

Rect Session::wheel(Point point, int notches) {
  if (phase_ != Phase::Playing || notches == 0 || game_->held()) return {};
  // Negative notches zoom out. Example: 2 notches multiply the scale by kZoomStep squared.
  return zoom({point.x + 0.5, point.y + 0.5}, std::pow(kZoomStep, notches));
}

Rect Session::zoomTo(Point about, double scale) {
  if (phase_ != Phase::Playing || game_->held()) return {};
  // The factor that takes the current scale to `scale`, before it is clamped.
  return zoom({about.x + 0.5, about.y + 0.5}, scale / view_->scale());
}

Rect Session::zoom(PointF about, double factor) {
  const double before = view_->scale();
  view_->zoomAbout(about, factor);
  // At a limit, the scale does not move and nothing is repainted; a factor of exactly 1 still
  // repaints.
  if (view_->scale() == before && factor != 1) return {};
  return viewChanged();
}

// The snap distance is measured on the screen, so it follows the scale.
Rect Session::viewChanged() {
  game_->setViewScale(view_->scale());
  return rebuild();
}

Rect Session::resize(int width, int height) {
  width = std::max(1, width);
  height = std::max(1, height);
  if (width == this->width() && height == this->height()) return {};
  frame_ = Image(width, height);
  layer_ = frame_;
  // The view gets the window's height less the status line's.
  view_->resize(width, std::max(1, height - statusLineHeight(width)));
  return viewChanged();
}

Rect Session::key(int key, bool down) {
  std::optional<Action> action = actionForKey(key);
  if (!action) return {};
  return act(*action, down);
}

Rect Session::act(Action action, bool down) {
  // Preview follows both key down and key up, but is ignored while the button holds the thumbnail.
  if (action == Action::Preview) return thumbnailByButton_ ? Rect{} : setThumbnail(down);
  // Every other action acts on key down only.
  if (!down) return {};
  if (action == Action::Help) {
    helpShown_ = !helpShown_;
    return rebuild();
  }
  if (action == Action::MakeYourOwn) {
    makerWanted_ = true;
    return {};
  }
  // View and table actions wait until no group is held and no pan runs.
  if (phase_ != Phase::Playing || game_->held() || panFrom_) return {};
  const PointF middle{view_->width() / 2.0, view_->height() / 2.0};
  switch (action) {
    case Action::ZoomIn: return zoom(middle, kZoomStep);
    case Action::ZoomOut: return zoom(middle, 1 / kZoomStep);
    case Action::FitAll:
      view_->fit();
      return viewChanged();
    case Action::EdgesOnly:
      edgesOnly_ = !edgesOnly_;
      return rebuild();
    case Action::StartOver:
      ++restarts_;
      playedBefore_ = 0;
      changedAt_.reset();
      // Starting over asks for the file's removal and drops any pending save stamp; the played
      // time restarts at 0.
      if (!setup_.progressPath.empty()) save_ = SaveRequest{true, {}};
      return begin();
    case Action::Preview:
    case Action::MakeYourOwn:
    case Action::Help: break;
  }
  return {};
}

Rect Session::focusLost() {
  if (thumbnailByButton_) return {};
  return setThumbnail(false);
}

// Every piece placed: the picture stays with the time played, then the
// completion picture or address follows.
Rect Session::solved() {
  solvedElapsed_ = elapsedSeconds();
  solvedAt_ = now();
  phase_ = Phase::Solved;
  thumbnailShown_ = false;
  // The finished picture fills the view, keeping its shape: the view now
  // looks onto the board alone, and a new window size fits it again.
  *view_ = View(view_->width(), view_->height(), {0, 0, cut_->width(), cut_->height()},
                double(cut_->width()) / cut_->columns());
  changedAt_.reset();
  // A solved game's file is to be removed, and no later save can write it: saveNow writes only
  // while Playing.
  if (!setup_.progressPath.empty()) save_ = SaveRequest{true, {}};
  return rebuild();
}

double Session::elapsedSeconds() const {
  // Once solved, the time is frozen at the value solved() recorded; before play begins, it is the
  // time carried from earlier.
  if (phase_ == Phase::Solved || phase_ == Phase::Complete) return solvedElapsed_;
  if (phase_ != Phase::Playing) return playedBefore_;
  return playedBefore_ + (now() - playStart_);
}

void Session::changed() { changedAt_ = now(); }

std::optional<double> Session::secondsUntilTick() const {
  std::optional<double> wait;
  // sooner keeps the earliest of the waits offered, never below 0; the first call sets it.
  auto sooner = [&](double at) { wait = std::max(0.0, std::min(wait.value_or(at - now()), at - now())); };
  if (changedAt_) sooner(*changedAt_ + kSaveDelaySeconds);
  if (phase_ == Phase::Solved) sooner(solvedAt_ + kSolvedSeconds);
  // The status line's clock moves on at the next whole second played.
  if (phase_ == Phase::Playing) {
    const double elapsed = elapsedSeconds();
    // Example: at 12.3 seconds played, the tick comes 0.7 + kPastTheSecond seconds from now.
    sooner(now() + (std::floor(elapsed) + 1 - elapsed) + kPastTheSecond);
  }
  return wait;
}

Rect Session::tick() {
  // A save that is due is taken before the phase is checked.
  if (changedAt_ && now() >= *changedAt_ + kSaveDelaySeconds) saveNow();
  if (phase_ != Phase::Solved || now() < solvedAt_ + kSolvedSeconds) return statusIfChanged();
  phase_ = Phase::Complete;
  // The web address is offered once, through takeAddressToOpen.
  addressPending_ = !setup_.webAddress.empty();
  return rebuild();
}

void Session::saveNow() {
  changedAt_.reset();
  // The stamp is cleared even when nothing is written.
  if (setup_.progressPath.empty() || phase_ != Phase::Playing) return;
  Progress progress;
  progress.key = setup_.progressKey;
  progress.columns = cut_->columns();
  progress.rows = cut_->rows();
  progress.boardWidth = cut_->width();
  progress.boardHeight = cut_->height();
  // Milliseconds are truncated, not rounded.
  progress.elapsedMs = static_cast<std::int64_t>(elapsedSeconds() * 1000);
  progress.stack = game_->stack();
  progress.pieces = game_->arrangement();
  save_ = SaveRequest{false, formatProgress(progress)};
}

// Each request is handed out once; a second call returns nullopt.
std::optional<SaveRequest> Session::takeSave() { return std::exchange(save_, std::nullopt); }

std::vector<std::string> Session::takeNotes() { return std::exchange(notes_, {}); }

bool Session::takeMakerWanted() { return std::exchange(makerWanted_, false); }

std::optional<std::string> Session::takeAddressToOpen() {
  if (!addressPending_) return std::nullopt;
  addressPending_ = false;
  return setup_.webAddress;
}

}  // namespace tx::player
