// One playing of a puzzle, event by event, and the frame it shows.
#include <gtest/gtest.h>

#include <cstring>

#include "session.h"
#include "puzzle_files.h"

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

SessionSetup setupFor(int width, int height, int columns, int rows) {
  SessionSetup s;
  s.picture = patternImage(width, height);
  s.columns = columns;
  s.rows = rows;
  s.seed = 4242;
  return s;
}

bool samePixels(const Image& a, const Image& b) { return a.width == b.width && a.height == b.height && a.rgb == b.rgb; }

// Share of pixels that differ between two frames of one size.
double differingShare(const Image& a, const Image& b) {
  size_t differing = 0;
  for (size_t i = 0; i < a.rgb.size(); i += 3) differing += std::memcmp(&a.rgb[i], &b.rgb[i], 3) != 0;
  return static_cast<double>(differing) / (a.rgb.size() / 3);
}

Point gripOf(const Session& s, int piece) {
  Rect home = s.cut().home(piece);
  return {s.game().position(piece).x + home.w / 2, s.game().position(piece).y + home.h / 2};
}

// Drags the topmost loose piece home, a pixel off.
void placeTopPiece(Session& s) {
  int top = s.game().stack().back();
  Point grip = gripOf(s, top);
  Rect home = s.cut().home(top);
  Point target{home.x + home.w / 2 + 1, home.y + home.h / 2};
  s.press(grip);
  s.drag({(grip.x + target.x) / 2, (grip.y + target.y) / 2});
  s.drag(target);
  s.release(target);
}

TEST(Session, ShowsTheWholePictureThenScattersAtTheFirstClickAndEndsWithThePictureWhenSolved) {
  Session s(setupFor(240, 180, 4, 3));
  EXPECT_EQ(s.phase(), Phase::Preview);
  EXPECT_TRUE(samePixels(s.frame(), patternImage(240, 180)));

  Rect changed = s.press({10, 10});
  EXPECT_EQ(changed, (Rect{0, 0, 240, 180}));
  s.release({10, 10});
  EXPECT_EQ(s.phase(), Phase::Playing);
  EXPECT_EQ(s.game().placedCount(), 0);
  EXPECT_GT(differingShare(s.frame(), patternImage(240, 180)), 0.5);

  for (int i = 0; i < 12; ++i) {
    ASSERT_EQ(s.phase(), Phase::Playing);
    placeTopPiece(s);
    ASSERT_EQ(s.game().placedCount(), i + 1);
  }
  EXPECT_EQ(s.phase(), Phase::Complete);
  EXPECT_TRUE(samePixels(s.frame(), patternImage(240, 180)));
  EXPECT_EQ(s.press({10, 10}), Rect{});
}

// What the session changes bit by bit must equal a frame drawn afresh.
TEST(Session, TheFrameKeptUpToDateByPartsEqualsAFreshDrawing) {
  Session s(setupFor(200, 150, 5, 4));
  s.press({0, 0});
  s.release({0, 0});
  auto fresh = [&] {
    Image canvas(s.width(), s.height());
    s.scene().paintBoard(canvas, s.game(), {0, 0, s.width(), s.height()}, s.game().held());
    if (auto held = s.game().held()) s.scene().paintPiece(canvas, s.game(), *held, {0, 0, s.width(), s.height()});
    return canvas;
  };
  auto withoutButton = [&](const Image& frame) {
    Image copy = frame;
    fill(copy, s.thumbnailButton(), {0, 0, 0});
    return copy;
  };
  int top = s.game().stack().back();
  Point grip = gripOf(s, top);
  s.press(grip);
  for (Point p : {Point{5, 5}, Point{190, 140}, Point{-40, 70}, Point{100, 75}}) {
    s.drag(p);
    ASSERT_TRUE(samePixels(withoutButton(s.frame()), withoutButton(fresh()))) << p.x << "," << p.y;
  }
  s.release({100, 75});
  EXPECT_TRUE(samePixels(withoutButton(s.frame()), withoutButton(fresh())));
  placeTopPiece(s);
  placeTopPiece(s);
  EXPECT_TRUE(samePixels(withoutButton(s.frame()), withoutButton(fresh())));
  // A placed piece shows the picture inside its outline (where no loose piece covers it).
  const Image picture = patternImage(200, 150);
  int checked = 0;
  for (int piece : s.game().stack()) {
    if (!s.game().placed(piece)) break;
    Rect home = s.cut().home(piece);
    Point middle{home.x + home.w / 2, home.y + home.h / 2};
    if (s.game().pieceAt({middle.x + 0.5, middle.y + 0.5})) continue;
    EXPECT_EQ(std::memcmp(s.frame().pixel(middle.x, middle.y), picture.pixel(middle.x, middle.y), 3), 0) << piece;
    ++checked;
  }
  EXPECT_GT(checked, 0);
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
    SessionSetup setup = setupFor(200, 100, 3, 2);
    if (c.opening) setup.opening = plain(50, 50, {250, 10, 10});
    setup.prescramble = c.prescramble;
    Session s(std::move(setup));
    EXPECT_EQ(s.phase(), c.first);
    if (c.opening) {
      // Shown at its own size in the middle, over the background.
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

TEST(Session, CompletionShowsTheCompletionPictureOrHandsOutTheWebAddressOnce) {
  SessionSetup withPicture = setupFor(200, 100, 2, 1);
  withPicture.completion = plain(20, 20, {5, 200, 5});
  Session a(std::move(withPicture));
  a.press({0, 0});
  a.release({0, 0});
  placeTopPiece(a);
  placeTopPiece(a);
  ASSERT_EQ(a.phase(), Phase::Complete);
  // Grown to fill the window's height, centred.
  EXPECT_EQ(a.frame().pixel(100, 0)[1], 200);
  EXPECT_EQ(a.frame().pixel(100, 99)[1], 200);
  EXPECT_EQ(a.frame().pixel(5, 50)[1], kBackground.g);
  EXPECT_EQ(a.takeAddressToOpen(), std::nullopt);

  SessionSetup withAddress = setupFor(200, 100, 2, 1);
  withAddress.webAddress = "http://www.example.org/";
  Session b(std::move(withAddress));
  b.press({0, 0});
  b.release({0, 0});
  placeTopPiece(b);
  EXPECT_EQ(b.takeAddressToOpen(), std::nullopt) << "not before completion";
  placeTopPiece(b);
  EXPECT_EQ(b.takeAddressToOpen(), "http://www.example.org/");
  EXPECT_EQ(b.takeAddressToOpen(), std::nullopt);
  EXPECT_TRUE(samePixels(b.frame(), patternImage(200, 100)));
}

TEST(Session, TheThumbnailShowsWhileTheKeyOrTheButtonIsHeld) {
  Session s(setupFor(300, 240, 3, 3));
  EXPECT_EQ(s.thumbnailKey(true), Rect{}) << "not before play";
  s.press({0, 0});
  s.release({0, 0});
  const Image before = s.frame();
  Rect area = s.thumbnailKey(true);
  EXPECT_EQ(area, s.thumbnailArea());
  EXPECT_TRUE(s.thumbnailShown());
  // The thumbnail is the picture at a third of its size, inside a two-pixel frame.
  Image expected = resized(patternImage(300, 240), 100, 80);
  EXPECT_EQ(std::memcmp(s.frame().pixel(area.x + 2, area.y + 2), expected.pixel(0, 0), 3), 0);
  EXPECT_EQ(std::memcmp(s.frame().pixel(area.x + 51, area.y + 41), expected.pixel(49, 39), 3), 0);
  s.thumbnailKey(false);
  EXPECT_TRUE(samePixels(s.frame(), before));

  Rect button = s.thumbnailButton();
  ASSERT_FALSE(button.empty());
  Point onButton{button.x + 3, button.y + 3};
  s.press(onButton);
  EXPECT_TRUE(s.thumbnailShown());
  EXPECT_EQ(s.game().held(), std::nullopt) << "the button takes no piece";
  s.release(onButton);
  EXPECT_FALSE(s.thumbnailShown());
  EXPECT_TRUE(samePixels(s.frame(), before));

  SessionSetup none = setupFor(300, 240, 3, 3);
  none.thumbnails = false;
  Session off(std::move(none));
  off.press({0, 0});
  off.release({0, 0});
  EXPECT_TRUE(off.thumbnailButton().empty());
  EXPECT_EQ(off.thumbnailKey(true), Rect{});
  EXPECT_FALSE(off.thumbnailShown());
}

TEST(Session, FiftyByFortyPiecesOnAPictureTooSmallForThemStillPlay) {
  Session s(setupFor(60, 40, 50, 40));
  EXPECT_EQ(s.cut().columns(), 10);
  EXPECT_EQ(s.cut().rows(), 6);
  s.press({0, 0});
  s.release({0, 0});
  for (int i = 0; i < 60; ++i) placeTopPiece(s);
  EXPECT_EQ(s.phase(), Phase::Complete);
}

}  // namespace
}  // namespace tx::player
