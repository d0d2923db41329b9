// Drawing the table zoomed in, where pieces come from masks made at the
// screen's scale: what they leave between placed neighbours, what a dragged
// group leaves behind, and how much the masks may hold.
#include <gtest/gtest.h>

#include <cstring>

#include "grid_steps.h"
#include "play/session.h"
#include "sharpness.h"

namespace tx::player {
namespace {

constexpr Rgb8 kPlain{200, 150, 90};

SessionSetup plainPuzzle(int width, int height, int columns, int rows) {
  SessionSetup setup;
  setup.picture = Image(width, height);
  for (size_t i = 0; i < setup.picture.rgb.size(); i += 3) {
    setup.picture.rgb[i] = kPlain.r;
    setup.picture.rgb[i + 1] = kPlain.g;
    setup.picture.rgb[i + 2] = kPlain.b;
  }
  setup.viewWidth = 420;
  setup.viewHeight = 340;
  setup.columns = columns;
  setup.rows = rows;
  setup.seed = 11;
  setup.thumbnails = false;
  return setup;
}

// Pans the view by (dx, dy) screen pixels with the mouse, from a point of
// the view where no loose piece lies.
void pan(Session& s, int dx, int dy) {
  const Rect view = s.viewArea();
  for (int i = 0; i < 64; ++i) {
    const Point from{view.w * (i % 8) / 8, view.h * (i / 8) / 8};
    s.press(from);
    if (s.game().held()) {
      s.release(from);
      continue;
    }
    s.drag({from.x + dx, from.y + dy});
    s.release({from.x + dx, from.y + dy});
    return;
  }
  FAIL() << "no empty place in the view to pan from";
}

bool isTable(const std::uint8_t* p) { return p[0] == kBackground.r && p[1] == kBackground.g && p[2] == kBackground.b; }

// Placed neighbours share their edges' pixels: the table never shows
// between them, whatever part of a screen pixel the board's grid lands on.
TEST(ZoomedScene, PlacedNeighboursLeaveNoGapAndTheOutlineFollowsTheCurve) {
  for (double scale : {1.3, 2.7, 5.0, 7.7}) {
    SCOPED_TRACE(scale);
    Session s(plainPuzzle(200, 160, 10, 8));
    testing::placeMiddleAndZoom(s, 1, scale);
    ASSERT_NEAR(s.view().scale(), scale, 1e-9);
    ASSERT_TRUE(Scene::masked(s.view()));
    // The board less the cells of the one piece left loose and a pixel at its border.
    const int loose = s.cut().pieceCount() - 1;
    const Rect looseCell = s.view().onScreen(s.cut().home(loose));
    const Rect board = s.view().onScreen({0, 0, s.cut().width(), s.cut().height()});
    const Rect inside = intersection({board.x + 1, board.y + 1, board.w - 2, board.h - 2}, s.viewArea());
    long gaps = 0;
    for (int y = inside.y; y < inside.bottom(); ++y)
      for (int x = inside.x; x < inside.right(); ++x) {
        const int bx = static_cast<int>(s.view().toBoard({x + 0.5, y + 0.5}).x);
        const int by = static_cast<int>(s.view().toBoard({x + 0.5, y + 0.5}).y);
        // A blank of the loose piece's neighbours reaches into its cell: its whole row and column are left out.
        const Rect home = s.cut().home(loose);
        if ((bx >= home.x - home.w / 2 && by >= home.y - home.h / 2) || looseCell.contains({x, y})) continue;
        gaps += isTable(s.frame().pixel(x, y));
      }
    EXPECT_EQ(gaps, 0);

    const testing::GridSteps steps =
        testing::stepsOnTheBoardGrid([&](int x, int y) { return s.frame().pixel(x, y); }, inside.x, inside.y,
                                     inside.right(), inside.bottom(), scale, s.view().offset().x, s.view().offset().y);
    EXPECT_GT(steps.onGrid + steps.elsewhere, 200);
    EXPECT_LT(steps.share(), 2 / scale) << steps.onGrid << " on the grid, " << steps.elsewhere << " elsewhere";
  }
}

// The masks are kept: the same view drawn again makes none, and a pan
// makes only those of the pieces it brings into view.
TEST(ZoomedScene, MasksAreMadeOnceForAZoomAndKeptWhilePanning) {
  Session s(plainPuzzle(200, 160, 10, 8));
  testing::placeMiddleAndZoom(s, 1, 5.3);
  const Scene& scene = s.scene();
  const std::uint64_t made = scene.masksMade();
  ASSERT_GT(made, 4u);
  s.zoomTo({0, 0}, 5.3);  // the whole frame drawn again
  EXPECT_EQ(scene.masksMade(), made);
  pan(s, 3, 2);
  EXPECT_LT(scene.masksMade() - made, made / 2) << "a pan of a few pixels";
  s.zoomTo({0, 0}, 4.1);
  EXPECT_GT(scene.masksMade() - made, 4u) << "a new zoom makes them anew";
}

// The frame while a group is dragged, and once it is dropped, is the frame
// drawn afresh: nothing of the group stays behind where it was.
TEST(ZoomedScene, ADraggedPieceLeavesNothingBehind) {
  for (double scale : {2.35, 6.1}) {
    SCOPED_TRACE(scale);
    Session s(plainPuzzle(200, 160, 10, 8));
    testing::placeMiddleAndZoom(s, 0.5, 1);
    // The topmost loose piece to the view's middle, then the zoom about it.
    const int piece = s.game().stack().back();
    const Rect cell = s.cut().home(piece);
    auto middleOf = [&] {
      const Point at = s.game().position(piece);
      const PointF p = s.view().toScreen({at.x + cell.w / 2.0, at.y + cell.h / 2.0});
      return Point{static_cast<int>(p.x), static_cast<int>(p.y)};
    };
    s.arrange(piece, {static_cast<int>(s.view().toBoard({210, 170}).x) - cell.w / 2,
                      static_cast<int>(s.view().toBoard({210, 170}).y) - cell.h / 2});
    s.zoomTo(middleOf(), scale);
    ASSERT_NEAR(s.view().scale(), scale, 1e-9);
    Point at = middleOf();
    s.press(at);
    ASSERT_TRUE(s.game().held());
    for (int step = 1; step <= 6; ++step) s.drag({at.x + 7 * step, at.y + 3 * step});
    const Image dragged = s.frame();
    s.zoomTo({0, 0}, scale);  // draws the whole frame afresh
    EXPECT_EQ(dragged.rgb, s.frame().rgb) << "while dragged";
    s.release({at.x + 42, at.y + 18});
    ASSERT_FALSE(s.game().held());
    const Image dropped = s.frame();
    s.zoomTo({0, 0}, scale);
    EXPECT_EQ(dropped.rgb, s.frame().rgb) << "once dropped";
  }
}

// Panned along the top of the table at the deepest zoom, over the pieces
// scattered there, the masks would take well over the budget: the least
// recently drawn go, and the kept stay within it.
TEST(ZoomedScene, TheMasksStayWithinTheirBudget) {
  SessionSetup setup = plainPuzzle(1000, 800, 50, 40);
  setup.viewWidth = 976;
  setup.viewHeight = 720;
  Session s(std::move(setup));
  s.press({0, 0});
  s.release({0, 0});
  s.zoomTo({0, 0}, s.view().largestScale());
  const View& view = s.view();
  size_t most = 0;
  const Rect table = s.game().table();
  for (double by = table.y; by < table.y + 3 * view.height() / view.scale(); by += view.height() / view.scale())
    for (double bx = table.x; bx < table.right(); bx += view.width() / view.scale()) {
      const PointF corner = view.toScreen({bx, by});
      pan(s, -static_cast<int>(std::floor(corner.x)), -static_cast<int>(std::floor(corner.y)));
      most = std::max(most, s.scene().maskBytes());
    }
  EXPECT_GT(most, kMaskBudgetBytes / 2) << "the masks were used";
  EXPECT_LE(most, kMaskBudgetBytes);
}

}  // namespace
}  // namespace tx::player
