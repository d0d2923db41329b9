// One playing of a puzzle, event by event, and the frame it shows.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "puzzle_files.h"
#include "play/progress_file.h"
#include "play/session.h"
#include "play/window_title.h"
#include "puzzle/progress.h"
#include "render/overlays.h"
#include "support/temp_dir.h"

namespace tx::player {
namespace {

Image patternImage(int width, int height) {
  Image image(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      auto c = testing::testPattern(x, y);
      std::uint8_t* p = image.pixel(x, y);
      p[0] = c.r;
      p[1] = c.g;
      p[2] = c.b;
    }
  return image;
}

Image plain(int width, int height, Rgb8 color) {
  Image image(width, height);
  fill(image, {0, 0, width, height}, color);
  return image;
}

// A picture of width x height in a window twice as large, on a clock the test moves.
struct Fixture {
  double now = 100;
  SessionSetup setup(int width, int height, int columns, int rows) {
    SessionSetup s;
    s.picture = patternImage(width, height);
    s.viewWidth = width * 2;
    s.viewHeight = height * 2;
    s.columns = columns;
    s.rows = rows;
    s.seed = 4242;
    s.clock = [this] { return now; };
    return s;
  }
};

bool samePixels(const Image& a, const Image& b) { return a.width == b.width && a.height == b.height && a.rgb == b.rgb; }

// Share of pixels that differ between two frames of one size.
double differingShare(const Image& a, const Image& b) {
  size_t differing = 0;
  for (size_t i = 0; i < a.rgb.size(); i += 3) differing += std::memcmp(&a.rgb[i], &b.rgb[i], 3) != 0;
  return static_cast<double>(differing) / (a.rgb.size() / 3);
}

Point onScreen(const Session& s, PointF board) {
  PointF p = s.view().toScreen(board);
  return {static_cast<int>(std::floor(p.x)), static_cast<int>(std::floor(p.y))};
}

// The middle of a piece's cell where it lies now, on screen.
Point gripOf(const Session& s, int piece) {
  Rect home = s.cut().home(piece);
  Point at = s.game().position(piece);
  return onScreen(s, {at.x + home.w / 2.0, at.y + home.h / 2.0});
}

// Drags a piece with the mouse so that it lies `error` board pixels off home.
void dragHome(Session& s, int piece, PointF error = {1, 0}) {
  Point grip = gripOf(s, piece);
  Rect home = s.cut().home(piece);
  Point target = onScreen(s, {home.x + home.w / 2.0 + error.x, home.y + home.h / 2.0 + error.y});
  s.press(grip);
  s.drag({(grip.x + target.x) / 2, (grip.y + target.y) / 2});
  s.drag(target);
  s.release(target);
}

int topLoose(const Session& s) { return s.game().stack().back(); }

// The board's picture as the view shows it: each screen pixel takes the
// picture's pixel under its centre.
bool boardShowsThePicture(const Session& s, const Image& picture) {
  Rect board = s.view().onScreen(s.game().board());
  for (int y = std::max(0, board.y); y < std::min(s.height(), board.bottom()); ++y)
    for (int x = std::max(0, board.x); x < std::min(s.width(), board.right()); ++x) {
      PointF b = s.view().toBoard({x + 0.5, y + 0.5});
      int px = std::clamp(static_cast<int>(std::floor(b.x)), 0, picture.width - 1);
      int py = std::clamp(static_cast<int>(std::floor(b.y)), 0, picture.height - 1);
      if (std::memcmp(s.frame().pixel(x, y), picture.pixel(px, py), 3) != 0) return false;
    }
  return true;
}

// The frame's status line against the text drawn alone into the same strip.
bool statusLineSays(const Session& s, std::string_view text) {
  const Rect strip = s.statusArea();
  Image expected(s.width(), s.height());
  drawStatusLine(expected, strip, text, strip);
  for (int y = strip.y; y < strip.bottom(); ++y)
    if (std::memcmp(s.frame().pixel(0, y), expected.pixel(0, y), 3 * static_cast<size_t>(s.width())) != 0) return false;
  return !strip.empty();
}

TEST(Session, ShowsThePictureScattersAroundTheBoardAtTheFirstClickAndIsSolvedByDragging) {
  Fixture f;
  Session s(f.setup(240, 180, 4, 3));
  EXPECT_EQ(s.phase(), Phase::Preview);
  EXPECT_EQ(s.width(), 480);
  EXPECT_DOUBLE_EQ(s.view().scale(), s.view().fitScale()) << "the whole table shown";
  EXPECT_TRUE(boardShowsThePicture(s, patternImage(240, 180)));

  s.press({10, 10});
  s.release({10, 10});
  EXPECT_EQ(s.phase(), Phase::Playing);
  EXPECT_EQ(s.game().placedCount(), 0);
  // The board is empty but for its outline: the pieces lie around it.
  Rect board = s.view().onScreen(s.game().board());
  EXPECT_EQ(std::memcmp(s.frame().pixel(board.x + board.w / 2, board.y + board.h / 2), &kBackground, 3), 0);
  EXPECT_EQ(std::memcmp(s.frame().pixel(board.x - 1, board.y + board.h / 2), &kBoardOutline, 3), 0);

  f.now += 75;
  for (int i = 0; i < 12; ++i) {
    ASSERT_EQ(s.phase(), Phase::Playing);
    dragHome(s, topLoose(s));
    ASSERT_EQ(s.game().placedCount(), i + 1);
  }
  // Solved: the picture stays with the time played, then (nothing else to show) stays.
  EXPECT_EQ(s.phase(), Phase::Solved);
  EXPECT_DOUBLE_EQ(s.elapsedSeconds(), 75);
  EXPECT_NEAR(*s.secondsUntilTick(), kSolvedSeconds, 1e-9);
  EXPECT_EQ(s.statusText(), "Solved in 1:15");
  EXPECT_TRUE(statusLineSays(s, "Solved in 1:15"));
  EXPECT_TRUE(boardShowsThePicture(s, patternImage(240, 180))) << "the time is said beside the picture, not over it";
  EXPECT_EQ(s.press({10, 10}), Rect{});
  f.now += kSolvedSeconds;
  s.tick();
  EXPECT_EQ(s.phase(), Phase::Complete);
  EXPECT_EQ(minutesAndSeconds(s.elapsedSeconds()), "1:15");
}

TEST(Session, TimeIsShownAsMinutesAndSeconds) {
  const std::pair<double, const char*> cases[] = {{0, "0:00"}, {59.9, "0:59"}, {60, "1:00"}, {754, "12:34"}, {6000, "100:00"}};
  for (const auto& [seconds, text] : cases) EXPECT_EQ(minutesAndSeconds(seconds), text);
}

// What the session changes bit by bit must equal a frame drawn afresh, at
// any zoom.
TEST(Session, TheFrameKeptUpToDateByPartsEqualsAFreshDrawing) {
  Fixture f;
  Session s(f.setup(200, 150, 5, 4));
  s.press({0, 0});
  s.release({0, 0});
  auto fresh = [&] {
    Image canvas(s.width(), s.height());
    PaintOptions options;
    options.withoutGroup = s.game().held();
    const Rect all{0, 0, s.width(), s.height()};
    s.scene().paintTable(canvas, s.game(), s.view(), all, options);
    if (auto held = s.game().held()) s.scene().paintGroup(canvas, s.game(), s.view(), *held, all, {});
    fill(canvas, s.thumbnailButton(), {0, 0, 0});
    drawStatusLine(canvas, s.statusArea(), s.statusText(), all);
    return canvas;
  };
  auto withoutButton = [&](const Image& frame) {
    Image copy = frame;
    fill(copy, s.thumbnailButton(), {0, 0, 0});
    return copy;
  };
  for (int zoom : {0, 2}) {
    s.wheel({s.width() / 3, s.height() / 3}, zoom);
    int top = topLoose(s);
    s.press(gripOf(s, top));
    ASSERT_EQ(s.game().held(), s.game().groupOf(top));
    for (Point p : {Point{5, 5}, Point{390, 290}, Point{-40, 70}, Point{200, 150}}) {
      s.drag(p);
      ASSERT_TRUE(samePixels(withoutButton(s.frame()), fresh())) << p.x << "," << p.y << " zoom " << zoom;
    }
    s.release({200, 150});
    EXPECT_TRUE(samePixels(withoutButton(s.frame()), fresh()));
  }
  s.key('0', true);
  dragHome(s, topLoose(s));
  dragHome(s, topLoose(s));
  EXPECT_TRUE(samePixels(withoutButton(s.frame()), fresh()));
}

// A window may hand over the press and the release with no motion between.
TEST(Session, AGroupDropsWhereThePointerLetsGoEvenWithoutMotionBetween) {
  Fixture f;
  Session s(f.setup(200, 150, 5, 4));
  s.press({0, 0});
  s.release({0, 0});
  const int top = topLoose(s);
  const Point before = s.game().position(top);
  const Point grip = gripOf(s, top);
  s.press(grip);
  s.release({grip.x + 40, grip.y + 24});
  const Point after = s.game().position(top);
  EXPECT_NEAR(after.x - before.x, 40 / s.view().scale(), 1);
  EXPECT_NEAR(after.y - before.y, 24 / s.view().scale(), 1);
}

TEST(Session, AnOpeningPictureComesFirstAndPrescrambledPuzzlesStartScattered) {
  struct Case {
    bool opening, prescramble;
    Phase first, afterClick;
  };
  const Case cases[] = {{false, false, Phase::Preview, Phase::Playing},
                        {false, true, Phase::Playing, Phase::Playing},
                        {true, false, Phase::Opening, Phase::Preview},
                        {true, true, Phase::Opening, Phase::Playing}};
  for (const Case& c : cases) {
    Fixture f;
    SessionSetup setup = f.setup(100, 50, 3, 2);
    if (c.opening) setup.opening = plain(50, 50, {250, 10, 10});
    setup.prescramble = c.prescramble;
    Session s(std::move(setup));
    EXPECT_EQ(s.phase(), c.first);
    if (c.opening) {
      // Shown at its own size in the middle of the window, over the background.
      EXPECT_EQ(s.frame().pixel(100, 50)[0], 250);
      EXPECT_EQ(s.frame().pixel(10, 10)[0], kBackground.r);
    }
    if (c.first == Phase::Playing) {
      EXPECT_EQ(s.game().placedCount(), 0);
    } else {
      s.press({1, 1});
      s.release({1, 1});
      EXPECT_EQ(s.phase(), c.afterClick) << c.opening << c.prescramble;
    }
  }
}

TEST(Session, TheWindowTitleFollowsTheGame) {
  struct Case {
    const char* written;
    const char* playing;  // with one piece of two placed
    const char* solved;
  };
  const Case cases[] = {
      {"Tessellix Puzzle - Click to Begin", "Tessellix Puzzle - placed 1 of 2", "Tessellix Puzzle - Solved in 1:15"},
      {"Ann's cat -- CLICK to begin  ", "Ann's cat - placed 1 of 2", "Ann's cat - Solved in 1:15"},
      {"Ann's cat", "Ann's cat - placed 1 of 2", "Ann's cat - Solved in 1:15"},
      {"Click to begin", "Placed 1 of 2", "Solved in 1:15"},
      {"Click to begin now", "Click to begin now - placed 1 of 2", "Click to begin now - Solved in 1:15"},
  };
  for (const Case& c : cases) {
    Fixture f;
    Session s(f.setup(200, 100, 2, 1));
    EXPECT_EQ(windowTitle(c.written, s), c.written) << "before play";
    s.press({0, 0});
    s.release({0, 0});
    f.now += 75;
    dragHome(s, topLoose(s));
    ASSERT_EQ(s.game().placedCount(), 1);
    EXPECT_EQ(windowTitle(c.written, s), c.playing);
    dragHome(s, topLoose(s));
    ASSERT_EQ(s.phase(), Phase::Solved);
    EXPECT_EQ(windowTitle(c.written, s), c.solved);
  }
}

TEST(Session, AfterTheSolvedMomentTheCompletionPictureShowsOrTheAddressIsHandedOutOnce) {
  Fixture f;
  SessionSetup withPicture = f.setup(200, 100, 2, 1);
  withPicture.completion = plain(20, 20, {5, 200, 5});
  Session a(std::move(withPicture));
  a.press({0, 0});
  a.release({0, 0});
  dragHome(a, 0);
  dragHome(a, 1);
  ASSERT_EQ(a.phase(), Phase::Solved);
  EXPECT_NE(a.frame().pixel(200, 0)[1], 200) << "not yet";
  f.now += kSolvedSeconds - 0.1;
  EXPECT_EQ(a.tick(), Rect{});
  f.now += 0.1;
  a.tick();
  ASSERT_EQ(a.phase(), Phase::Complete);
  // Grown to fill the view's height, centred; the status line stays below.
  EXPECT_EQ(a.frame().pixel(200, 0)[1], 200);
  EXPECT_EQ(a.frame().pixel(200, a.view().height() - 1)[1], 200);
  EXPECT_TRUE(statusLineSays(a, "Solved in 0:00"));
  EXPECT_EQ(a.frame().pixel(5, 100)[1], kBackground.g);
  EXPECT_EQ(a.takeAddressToOpen(), std::nullopt);

  SessionSetup withAddress = f.setup(200, 100, 2, 1);
  withAddress.webAddress = "http://www.example.org/";
  Session b(std::move(withAddress));
  b.press({0, 0});
  b.release({0, 0});
  dragHome(b, 0);
  dragHome(b, 1);
  EXPECT_EQ(b.takeAddressToOpen(), std::nullopt) << "not during the solved moment";
  f.now += kSolvedSeconds;
  b.tick();
  EXPECT_EQ(b.takeAddressToOpen(), "http://www.example.org/");
  EXPECT_EQ(b.takeAddressToOpen(), std::nullopt);
}

TEST(Session, TheLabelledPreviewButtonAndTheKeyShowTheThumbnailWhileHeld) {
  Fixture f;
  Session s(f.setup(300, 240, 3, 3));
  EXPECT_EQ(s.key('t', true), Rect{}) << "not before play";
  s.key('t', false);
  s.press({0, 0});
  s.release({0, 0});
  const Image before = s.frame();
  // The button, top left, carries its label in light text.
  Rect button = s.thumbnailButton();
  ASSERT_FALSE(button.empty());
  EXPECT_LT(button.x, 20);
  EXPECT_LT(button.y, 20);
  int light = 0;
  for (int y = button.y + 2; y < button.bottom() - 2; ++y)
    for (int x = button.x + 2; x < button.right() - 2; ++x) light += s.frame().pixel(x, y)[0] > 200;
  EXPECT_GT(light, 40) << "the word Preview";

  for (int key : {'t', 'T', ' '}) {
    Rect area = s.key(key, true);
    EXPECT_EQ(area, s.thumbnailArea());
    EXPECT_TRUE(s.thumbnailShown());
    // The picture at a third of the view, inside a two-pixel frame.
    EXPECT_EQ(area.h - 4, s.view().height() / 3);
    Image expected = resized(patternImage(300, 240), area.w - 4, area.h - 4);
    EXPECT_EQ(std::memcmp(s.frame().pixel(area.x + 2, area.y + 2), expected.pixel(0, 0), 3), 0);
    EXPECT_EQ(std::memcmp(s.frame().pixel(area.x + 101, area.y + 81), expected.pixel(99, 79), 3), 0);
    s.key(key, false);
    EXPECT_TRUE(samePixels(s.frame(), before));
  }

  Point onButton{button.x + 3, button.y + 3};
  s.press(onButton);
  EXPECT_TRUE(s.thumbnailShown());
  EXPECT_EQ(s.game().held(), std::nullopt) << "the button takes no piece";
  s.release(onButton);
  EXPECT_FALSE(s.thumbnailShown());
  EXPECT_TRUE(samePixels(s.frame(), before));

  SessionSetup none = f.setup(300, 240, 3, 3);
  none.thumbnails = false;
  Session off(std::move(none));
  off.press({0, 0});
  off.release({0, 0});
  EXPECT_TRUE(off.thumbnailButton().empty());
  EXPECT_EQ(off.key('t', true), Rect{});
  EXPECT_FALSE(off.thumbnailShown());
}

TEST(Session, TheWheelAndKeysZoomAboutAPointWithinRangeAndDraggingTheTablePans) {
  Fixture f;
  Session s(f.setup(400, 300, 20, 15));
  s.press({0, 0});
  s.release({0, 0});
  const double fit = s.view().scale();
  EXPECT_EQ(s.wheel({100, 100}, -1), Rect{}) << "never smaller than the fit";
  const Point pointer{300, 200};
  const PointF under = s.view().toBoard({pointer.x + 0.5, pointer.y + 0.5});
  EXPECT_EQ(s.wheel(pointer, 1), (Rect{0, 0, s.width(), s.height()}));
  EXPECT_NEAR(s.view().scale(), fit * kZoomStep, 1e-9);
  const PointF still = s.view().toBoard({pointer.x + 0.5, pointer.y + 0.5});
  EXPECT_NEAR(still.x, under.x, 1e-9) << "the point under the pointer stays";
  EXPECT_NEAR(still.y, under.y, 1e-9);
  s.key('+', true);
  s.key('=', true);
  EXPECT_NEAR(s.view().scale(), fit * std::pow(kZoomStep, 3), 1e-9);
  s.key('-', true);
  EXPECT_NEAR(s.view().scale(), fit * std::pow(kZoomStep, 2), 1e-9);
  // The largest scale: a cell (20 pixels) 160 pixels wide, i.e. 8.
  for (int i = 0; i < 40; ++i) s.wheel(pointer, 1);
  EXPECT_DOUBLE_EQ(s.view().scale(), 8);

  // Dragging where no piece lies moves the view by the pointer's way.
  Point empty{-1, -1};
  for (int y = 5; y < s.height() && empty.x < 0; y += 7)
    for (int x = 5; x < s.width(); x += 7)
      if (!s.game().pieceAt(s.view().toBoard({x + 0.5, y + 0.5}))) {
        empty = {x, y};
        break;
      }
  ASSERT_GE(empty.x, 0);
  const PointF before = s.view().offset();
  s.press(empty);
  s.drag({empty.x - 30, empty.y - 20});
  s.release({empty.x - 30, empty.y - 20});
  EXPECT_EQ(s.game().held(), std::nullopt);
  EXPECT_NEAR(s.view().offset().x, before.x - 30, 1e-9);
  EXPECT_NEAR(s.view().offset().y, before.y - 20, 1e-9);
  s.key('0', true);
  EXPECT_DOUBLE_EQ(s.view().scale(), fit);
}

// A session whose view (the window less its status line) is `viewWidth` x `viewHeight`.
SessionSetup withView(Fixture& f, int pictureWidth, int pictureHeight, int columns, int rows, int viewWidth,
                      int viewHeight) {
  SessionSetup setup = f.setup(pictureWidth, pictureHeight, columns, rows);
  setup.viewWidth = viewWidth;
  setup.viewHeight = viewHeight + statusLineHeight(viewWidth);
  return setup;
}

// The snap distance is measured on the screen: a drop 8 screen pixels off
// home places the piece whether the view shows the board at half size, at
// its own size or four times enlarged; a drop beyond both 10 pixels and a
// fifth of the piece as drawn does not.
TEST(Session, ADropEightScreenPixelsOffSnapsAtEveryZoom) {
  struct Case {
    const char* what;
    int pictureWidth, pictureHeight, columns, rows;  // 40-pixel cells
    int zoomNotches;
    double scale;
    int screenError;
    bool snaps;
  };
  const Case cases[] = {
      {"at the fit, 1x", 320, 240, 8, 6, 0, 1, 8, true},    {"at the fit, 1x", 320, 240, 8, 6, 0, 1, 12, false},
      {"at the fit, 0.5x", 640, 480, 16, 12, 0, 0.5, 8, true}, {"at the fit, 0.5x", 640, 480, 16, 12, 0, 0.5, 12, false},
      {"zoomed in, 4x", 320, 240, 8, 6, 20, 4, 8, true},    {"zoomed in, 4x", 320, 240, 8, 6, 20, 4, 28, true},
      {"zoomed in, 4x", 320, 240, 8, 6, 20, 4, 36, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.what) + ", " + std::to_string(c.screenError) + " pixels off");
    Fixture f;
    // A 4:3 view of 506 x 380 shows a 4:3 table of 2.5 times the board's area
    // (1012 x 759 for a 640 x 480 board) whole at 0.5.
    Session s(withView(f, c.pictureWidth, c.pictureHeight, c.columns, c.rows, 506, 380));
    s.press({0, 0});
    s.release({0, 0});
    const int piece = topLoose(s);
    const Rect home = s.cut().home(piece);
    if (c.zoomNotches) {
      // Near home (but not within reach), then the view zoomed in about it.
      s.arrange(piece, {home.x + home.w / 2, home.y + home.h / 2});
      ASSERT_FALSE(s.game().placed(piece));
      const PointF middle = s.view().toScreen({home.x + home.w * 0.75, home.y + home.h * 0.75});
      s.wheel({static_cast<int>(middle.x), static_cast<int>(middle.y)}, c.zoomNotches);
    }
    ASSERT_NEAR(s.view().scale(), c.scale, 0.01);
    const Point grip = gripOf(s, piece);
    const Point target = onScreen(s, {home.x + home.w / 2.0 + c.screenError / s.view().scale(), home.y + home.h / 2.0});
    ASSERT_TRUE(s.viewArea().contains(grip) && s.viewArea().contains(target));
    s.press(grip);
    s.drag(target);
    ASSERT_EQ(s.game().held(), s.game().groupOf(piece));
    const double offBy = (s.game().position(piece).x - home.x) * s.view().scale();
    EXPECT_NEAR(offBy, c.screenError, 1.01) << "where it was let go, on the screen";
    s.release(target);
    EXPECT_EQ(s.game().placed(piece), c.snaps);
  }
}

// A window that grows or shrinks keeps the table fitted and the same board
// point in the view's middle; the status line stays along the bottom.
TEST(Session, ResizingTheWindowFitsTheTableAgainAroundTheSameMiddle) {
  Fixture f;
  Session s(f.setup(240, 180, 4, 3));
  s.press({0, 0});
  s.release({0, 0});
  const double fit = s.view().fitScale();
  EXPECT_EQ(s.resize(s.width(), s.height()), Rect{}) << "the same size changes nothing";

  EXPECT_EQ(s.resize(960, 720), (Rect{0, 0, 960, 720}));
  EXPECT_EQ(s.width(), 960);
  EXPECT_EQ(s.view().height(), 720 - statusLineHeight(960));
  EXPECT_EQ(s.statusArea(), (Rect{0, 720 - statusLineHeight(960), 960, statusLineHeight(960)}));
  EXPECT_GT(s.view().fitScale(), fit * 1.9);
  EXPECT_DOUBLE_EQ(s.view().scale(), s.view().fitScale()) << "still the whole table";
  const Rect table = s.view().onScreen(s.game().table());
  EXPECT_TRUE(table.x >= 0 && table.y >= 0 && table.right() <= 960 && table.bottom() <= s.view().height());
  EXPECT_TRUE(statusLineSays(s, s.statusText()));

  // Zoomed in about a point, then made smaller: the zoom is kept as a
  // multiple of the fit and the middle of the view shows the same place.
  s.wheel({400, 300}, 2);
  const double zoom = s.view().scale() / s.view().fitScale();
  const PointF middle = s.view().toBoard({480, s.view().height() / 2.0});
  s.resize(700, 500);
  EXPECT_NEAR(s.view().scale() / s.view().fitScale(), zoom, 1e-9);
  const PointF still = s.view().toBoard({350, s.view().height() / 2.0});
  EXPECT_NEAR(still.x, middle.x, 0.5);
  EXPECT_NEAR(still.y, middle.y, 0.5);
  // Play goes on in the new frame.
  s.key('0', true);
  dragHome(s, topLoose(s));
  EXPECT_EQ(s.frame().width, 700);
  EXPECT_EQ(s.game().placedCount(), 1);
}

// Every piece starts wholly inside the window, tabs and all, whatever the
// picture's shape against the window's.
TEST(Session, EveryPieceStartsWhollyInsideTheView) {
  struct Case {
    int pictureWidth, pictureHeight, columns, rows, windowWidth, windowHeight;
  };
  const Case cases[] = {{400, 300, 8, 6, 976, 720},   {600, 150, 12, 3, 976, 720}, {150, 600, 3, 12, 976, 720},
                        {400, 400, 2, 2, 976, 300},   {300, 300, 50, 40, 640, 480}, {1000, 200, 5, 1, 400, 900}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.pictureWidth) + "x" + std::to_string(c.pictureHeight) + " in " +
                 std::to_string(c.windowWidth) + "x" + std::to_string(c.windowHeight));
    Fixture f;
    SessionSetup setup = f.setup(c.pictureWidth, c.pictureHeight, c.columns, c.rows);
    setup.viewWidth = c.windowWidth;
    setup.viewHeight = c.windowHeight;
    Session s(std::move(setup));
    s.press({0, 0});
    s.release({0, 0});
    int outside = 0;
    for (int piece = 0; piece < s.game().pieceCount(); ++piece) {
      const Rect drawn = s.view().onScreen(s.game().area(piece));
      outside += intersection(drawn, s.viewArea()) != drawn;
    }
    EXPECT_EQ(outside, 0);
  }
}

// The status line: the time played, what is placed and the help key, kept
// up to date as pieces are placed and seconds pass; a kept game goes on
// with its time.
TEST(Session, TheStatusLineShowsTheTimePlacedPiecesAndTheHelpKey) {
  Fixture f;
  Session s(f.setup(240, 180, 4, 3));
  EXPECT_TRUE(statusLineSays(s, "Click to begin   F1 help"));
  s.press({0, 0});
  s.release({0, 0});
  EXPECT_TRUE(statusLineSays(s, "0:00   placed 0 of 12   F1 help"));
  f.now += 0.4;
  EXPECT_NEAR(*s.secondsUntilTick(), 0.601, 1e-9) << "the clock's next second";
  EXPECT_EQ(s.tick(), Rect{}) << "nothing to show yet";
  f.now += 64.7;
  EXPECT_EQ(s.tick(), s.statusArea());
  EXPECT_TRUE(statusLineSays(s, "1:05   placed 0 of 12   F1 help"));
  dragHome(s, topLoose(s));
  EXPECT_TRUE(statusLineSays(s, "1:05   placed 1 of 12   F1 help"));
  // The status line is no part of the view: a press there takes no piece.
  const Rect strip = s.statusArea();
  EXPECT_EQ(s.press({strip.x + strip.w / 2, strip.y + 2}), Rect{});
  EXPECT_EQ(s.game().held(), std::nullopt);
}

TEST(Session, HelpAndEdgePiecesOnlyAreKeysThatToggle) {
  Fixture f;
  Session s(f.setup(300, 300, 3, 3));
  s.press({0, 0});
  s.release({0, 0});
  const Image before = s.frame();
  for (int key : {kKeyF1, int('?')}) {
    s.key(key, true);
    s.key(key, false);
    EXPECT_TRUE(s.helpShown());
    EXPECT_GT(differingShare(s.frame(), before), 0.1) << "a box of text over the table";
    s.key(key, true);
    EXPECT_FALSE(s.helpShown());
    EXPECT_TRUE(samePixels(s.frame(), before));
  }

  // The one inner piece hides, and cannot be taken while it is hidden.
  const int inner = 4;
  const Point grip = gripOf(s, inner);
  s.arrange(inner, s.game().position(inner));  // on top
  const Image all = s.frame();
  s.key('e', true);
  EXPECT_TRUE(s.edgesOnly());
  EXPECT_FALSE(samePixels(s.frame(), all));
  s.key('E', true);
  EXPECT_FALSE(s.edgesOnly());
  EXPECT_TRUE(samePixels(s.frame(), all));
  s.key('e', true);
  s.press(grip);
  EXPECT_NE(s.game().held(), std::optional<int>(s.game().groupOf(inner)));
  s.release(grip);
}

TEST(Session, FiftyByFortyPiecesOnAPictureTooSmallForThemStillPlay) {
  Fixture f;
  Session s(f.setup(60, 40, 50, 40));
  EXPECT_EQ(s.cut().columns(), 10);
  EXPECT_EQ(s.cut().rows(), 6);
  s.press({0, 0});
  s.release({0, 0});
  for (int piece = 0; piece < 60; ++piece) s.arrange(piece, {s.cut().home(piece).x, s.cut().home(piece).y});
  EXPECT_EQ(s.phase(), Phase::Solved);
}

// The game kept between runs: written a second after the last change and
// at exit, restored by the next session of the same puzzle, cleared by
// starting over and by solving. The session says what the file holds; the
// file is kept as the hosts keep it, after each event.
struct Kept : Fixture {
  tx::testing::TempDir dir;
  std::string path = dir.file("data") + "/puzzle.save";
  ProgressFile file{path};
  // A session started as the hosts start one: with what the file holds.
  SessionSetup setup(int width = 240, int height = 180, int columns = 4, int rows = 3) {
    SessionSetup s = Fixture::setup(width, height, columns, rows);
    s.progressPath = path;
    s.savedGame = file.read();
    s.progressKey = 0xFEEDull;
    return s;
  }
};

TEST(Session, HandsItsSaveToTheHostOnceAndTouchesNoFile) {
  Kept k;
  Session s(k.setup());
  EXPECT_EQ(s.takeSave(), std::nullopt) << "nothing changed yet";
  s.press({0, 0});
  s.release({0, 0});
  s.arrange(topLoose(s), {-80, 180});
  k.now += kSaveDelaySeconds;
  s.tick();
  std::optional<SaveRequest> save = s.takeSave();
  ASSERT_TRUE(save);
  EXPECT_FALSE(save->remove);
  std::string why;
  const std::optional<Progress> saved = parseProgress(save->text, why);
  ASSERT_TRUE(saved) << why;
  EXPECT_EQ(saved->key, 0xFEEDull);
  EXPECT_EQ(saved->pieces, s.game().arrangement());
  EXPECT_EQ(s.takeSave(), std::nullopt) << "handed out once";
  EXPECT_FALSE(std::filesystem::exists(k.path)) << "the host writes the file, not the session";

  // A save not yet taken gives way to the removal that follows it.
  s.arrange(topLoose(s), {-70, 180});
  s.saveNow();
  s.key('n', true);
  save = s.takeSave();
  ASSERT_TRUE(save);
  EXPECT_TRUE(save->remove);

  // Kept nowhere: nothing to hand out.
  SessionSetup nowhere = k.setup();
  nowhere.progressPath.clear();
  Session unkept(std::move(nowhere));
  unkept.press({0, 0});
  unkept.release({0, 0});
  unkept.arrange(topLoose(unkept), {-80, 180});
  unkept.saveNow();
  unkept.key('n', true);
  EXPECT_EQ(unkept.takeSave(), std::nullopt);
}

TEST(Session, TheGameIsSavedASecondAfterAChangeAndRestoredByTheNextRun) {
  Kept k;
  std::vector<PieceState> arrangement;
  std::vector<int> stack;
  {
    Session s(k.setup());
    s.press({0, 0});
    s.release({0, 0});
    k.now += 40;
    // One piece placed (the topmost, whose middle nothing covers), two
    // joined away from home.
    const int placed = topLoose(s);
    ASSERT_GT(placed, 1);
    dragHome(s, placed);
    ASSERT_TRUE(s.game().placed(placed));
    s.arrange(1, {-25, -65});
    s.arrange(0, {-85, -65});
    ASSERT_EQ(s.game().groupOf(0), s.game().groupOf(1));
    EXPECT_NEAR(*s.secondsUntilTick(), kSaveDelaySeconds, 1e-9);
    k.now += 0.5;
    s.tick();
    EXPECT_EQ(k.file.keep(s), std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(k.path)) << "not before a second has passed";
    k.now += 0.5;
    s.tick();
    EXPECT_EQ(k.file.keep(s), std::nullopt);
    EXPECT_TRUE(std::filesystem::exists(k.path));
    EXPECT_LE(*s.secondsUntilTick(), 1.01) << "only the status line's clock still ticks";
    arrangement = s.game().arrangement();
    stack = s.game().stack();
  }
  k.now += 1000;  // time away from the game does not count
  Session again(k.setup());
  EXPECT_TRUE(again.restored());
  EXPECT_EQ(again.phase(), Phase::Playing) << "no click needed";
  EXPECT_EQ(again.game().arrangement(), arrangement);
  EXPECT_EQ(again.game().stack(), stack);
  EXPECT_NEAR(again.elapsedSeconds(), 41, 1e-6);
  EXPECT_TRUE(again.takeNotes().empty());
  // At exit the latest state is written, whatever the delay.
  again.arrange(2, {-80, 180});
  again.saveNow();
  k.file.keep(again);
  Session third(k.setup());
  EXPECT_EQ(third.game().position(2), (Point{-80, 180}));

  // Starting over scatters afresh, clears the save and the clock.
  third.key('n', true);
  k.file.keep(third);
  EXPECT_FALSE(std::filesystem::exists(k.path));
  EXPECT_EQ(third.game().placedCount(), 0);
  EXPECT_DOUBLE_EQ(third.elapsedSeconds(), 0);
  third.saveNow();
  k.file.keep(third);
  ASSERT_TRUE(std::filesystem::exists(k.path));
  // Solving removes it for good.
  for (int piece = 0; piece < 12; ++piece) third.arrange(piece, {third.cut().home(piece).x, third.cut().home(piece).y});
  ASSERT_EQ(third.phase(), Phase::Solved);
  third.saveNow();
  k.file.keep(third);
  EXPECT_FALSE(std::filesystem::exists(k.path));
}

TEST(Session, AGameThatCannotBeKeptIsSaidOnceAndPlayGoesOn) {
  Kept k;
  std::filesystem::create_directories(k.path);  // a folder where the file should go
  Session s(k.setup());
  s.press({0, 0});
  s.release({0, 0});
  std::vector<std::string> notes;
  for (int i = 0; i < 3; ++i) {
    s.arrange(topLoose(s), {-80 + i, 180});
    k.now += kSaveDelaySeconds;
    s.tick();
    if (auto note = k.file.keep(s)) notes.push_back(*note);
  }
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_NE(notes[0].find("cannot be kept"), std::string::npos) << notes[0];
  EXPECT_EQ(s.phase(), Phase::Playing);
  // Once a write succeeds, the next failure is news again.
  std::filesystem::remove(k.path);
  s.saveNow();
  EXPECT_EQ(k.file.keep(s), std::nullopt);
  ASSERT_TRUE(std::filesystem::is_regular_file(k.path));
  std::filesystem::remove(k.path);
  std::filesystem::create_directories(k.path);
  s.saveNow();
  EXPECT_TRUE(k.file.keep(s));
}

TEST(Session, ADamagedOrForeignSaveIsIgnoredWithANote) {
  Kept k;
  {
    Session s(k.setup());
    s.press({0, 0});
    s.release({0, 0});
    s.saveNow();
    k.file.keep(s);
  }
  const std::string good = readProgressFile(k.path).value_or("");
  ASSERT_FALSE(good.empty());
  std::string oneGroupBroken = good;
  // Piece 0 claims piece 1's group, which lies elsewhere.
  size_t line = oneGroupBroken.find("\npiece 0 0 ");
  ASSERT_NE(line, std::string::npos);
  oneGroupBroken.replace(line, 11, "\npiece 0 1 ");
  SessionSetup otherKey = k.setup();
  otherKey.progressKey = 0xBEEF;
  const std::vector<std::pair<const char*, std::pair<std::string, SessionSetup>>> cases = {
      {"cut short", {good.substr(0, good.size() / 3), k.setup()}},
      {"garbage", {std::string(5000, '\xA5'), k.setup()}},
      {"groups that do not fit", {oneGroupBroken, k.setup()}},
      {"another puzzle", {good, std::move(otherKey)}},
      {"another grid", {good, k.setup(240, 180, 3, 4)}},
  };
  for (auto& [what, c] : cases) {
    tx::testing::writeFile(k.path, c.first);
    SessionSetup setup = c.second;
    setup.savedGame = k.file.read();
    Session s(std::move(setup));
    EXPECT_FALSE(s.restored()) << what;
    EXPECT_EQ(s.phase(), Phase::Preview) << what;
    auto notes = s.takeNotes();
    ASSERT_EQ(notes.size(), 1u) << what;
    EXPECT_NE(notes[0].find("is ignored"), std::string::npos) << notes[0];
  }
}

}  // namespace
}  // namespace tx::player
