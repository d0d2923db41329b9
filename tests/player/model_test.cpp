// The cut and the game model, without any window.
#include <gtest/gtest.h>

#include <cmath>

#include "cut.h"
#include "game.h"
#include "raster.h"

namespace tx::player {
namespace {

struct Grid {
  int width, height, columns, rows;
};
// Square cells, oblong cells both ways, one piece, and the largest puzzle.
const Grid kGrids[] = {{640, 480, 4, 3}, {300, 200, 7, 5}, {400, 60, 4, 1}, {60, 400, 1, 5},
                       {90, 70, 1, 1},   {640, 480, 50, 40}, {1000, 97, 13, 2}};

Edge opposite(Edge e) { return e == Edge::Tab ? Edge::Blank : e == Edge::Blank ? Edge::Tab : Edge::Flat; }

TEST(Cut, NeighboursShareTheirEdgePointForPointWithTabFacingBlank) {
  for (const Grid& g : kGrids) {
    PuzzleCut cut(g.width, g.height, g.columns, g.rows, 42);
    for (int r = 0; r < g.rows; ++r)
      for (int c = 0; c < g.columns; ++c) {
        int piece = cut.pieceAt(c, r);
        if (c + 1 < g.columns) {
          int right = cut.pieceAt(c + 1, r);
          auto mine = cut.sidePoints(piece, Side::Right), theirs = cut.sidePoints(right, Side::Left);
          std::reverse(theirs.begin(), theirs.end());
          EXPECT_EQ(mine, theirs) << g.columns << "x" << g.rows << " piece " << piece;
          EXPECT_NE(cut.edge(piece, Side::Right), Edge::Flat);
          EXPECT_EQ(cut.edge(piece, Side::Right), opposite(cut.edge(right, Side::Left)));
        } else {
          EXPECT_EQ(cut.edge(piece, Side::Right), Edge::Flat);
        }
        if (r + 1 < g.rows) {
          int below = cut.pieceAt(c, r + 1);
          auto mine = cut.sidePoints(piece, Side::Bottom), theirs = cut.sidePoints(below, Side::Top);
          std::reverse(theirs.begin(), theirs.end());
          EXPECT_EQ(mine, theirs) << g.columns << "x" << g.rows << " piece " << piece;
          EXPECT_EQ(cut.edge(piece, Side::Bottom), opposite(cut.edge(below, Side::Top)));
        } else {
          EXPECT_EQ(cut.edge(piece, Side::Bottom), Edge::Flat);
        }
        if (c == 0) {
          EXPECT_EQ(cut.edge(piece, Side::Left), Edge::Flat);
        }
        if (r == 0) {
          EXPECT_EQ(cut.edge(piece, Side::Top), Edge::Flat);
        }
      }
  }
}

TEST(Cut, HomesTileThePictureAndEveryCellMiddleLiesInItsPiece) {
  for (const Grid& g : kGrids) {
    PuzzleCut cut(g.width, g.height, g.columns, g.rows, 7);
    long long area = 0;
    for (int piece = 0; piece < cut.pieceCount(); ++piece) {
      Rect home = cut.home(piece);
      int c = piece % g.columns, r = piece / g.columns;
      EXPECT_EQ(home.x, static_cast<int>(std::lround(double(c) * g.width / g.columns)));
      EXPECT_EQ(home.y, static_cast<int>(std::lround(double(r) * g.height / g.rows)));
      area += static_cast<long long>(home.w) * home.h;
      EXPECT_TRUE(insideOutline(cut.outline(piece), {home.x + home.w / 2.0, home.y + home.h / 2.0})) << piece;
    }
    EXPECT_EQ(area, static_cast<long long>(g.width) * g.height);
  }
}

// The pieces at home cover every pixel exactly once: no gaps, no overlaps,
// and the tabs of one piece fill the blanks of the next.
TEST(Cut, PiecesAtHomeCoverEveryPixelExactlyOnce) {
  for (const Grid& g : {Grid{120, 90, 6, 5}, Grid{150, 40, 5, 2}, Grid{64, 64, 8, 8}}) {
    PuzzleCut cut(g.width, g.height, g.columns, g.rows, 99);
    std::vector<double> total(static_cast<size_t>(g.width) * g.height, 0);
    for (int piece = 0; piece < cut.pieceCount(); ++piece) {
      Rect b = cut.bounds(piece);
      auto cover = coverage(cut.outline(piece), b);
      for (int y = 0; y < b.h; ++y)
        for (int x = 0; x < b.w; ++x) {
          ASSERT_TRUE((b.x + x >= 0 && b.y + y >= 0 && b.x + x < g.width && b.y + y < g.height) ||
                      cover[y * b.w + x] == 0);
          if (cover[y * b.w + x] != 0) total[(b.y + y) * g.width + b.x + x] += cover[y * b.w + x];
        }
    }
    int wrong = 0;
    for (double t : total) wrong += std::abs(t - 1) > 1e-3;
    EXPECT_EQ(wrong, 0) << g.columns << "x" << g.rows;
  }
}

bool segmentsCross(PointF a, PointF b, PointF c, PointF d) {
  auto side = [](PointF p, PointF q, PointF r) { return (q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x); };
  double d1 = side(c, d, a), d2 = side(c, d, b), d3 = side(a, b, c), d4 = side(a, b, d);
  return ((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0));
}

TEST(Cut, OutlinesNeverCrossThemselves) {
  for (const Grid& g : {Grid{300, 200, 10, 8}, Grid{400, 60, 4, 1}, Grid{640, 480, 50, 40}}) {
    PuzzleCut cut(g.width, g.height, g.columns, g.rows, 3);
    for (int piece = 0; piece < cut.pieceCount(); ++piece) {
      const auto& o = cut.outline(piece);
      size_t n = o.size();
      for (size_t i = 0; i < n; ++i)
        for (size_t j = i + 2; j < n; ++j) {
          if (i == 0 && j == n - 1) continue;  // neighbours through the closing point
          ASSERT_FALSE(segmentsCross(o[i], o[(i + 1) % n], o[j], o[(j + 1) % n]))
              << g.columns << "x" << g.rows << " piece " << piece << " segments " << i << "," << j;
        }
    }
  }
}

TEST(Cut, TheSameSeedGivesTheSameShapes) {
  PuzzleCut a(300, 200, 6, 4, 1234), b(300, 200, 6, 4, 1234), c(300, 200, 6, 4, 1235);
  bool allSame = true, anyDifferent = false;
  for (int piece = 0; piece < a.pieceCount(); ++piece) {
    allSame = allSame && a.outline(piece) == b.outline(piece);
    anyDifferent = anyDifferent || a.outline(piece) != c.outline(piece);
  }
  EXPECT_TRUE(allSame);
  EXPECT_TRUE(anyDifferent);
}

TEST(Cut, SmallPicturesGetFewerButUsablePieces) {
  auto grid = usableGrid(30, 20, 50, 40);
  EXPECT_EQ(grid.columns, 5);
  EXPECT_EQ(grid.rows, 3);
  grid = usableGrid(3, 2, 4, 4);
  EXPECT_EQ(grid.columns, 1);
  EXPECT_EQ(grid.rows, 1);
  grid = usableGrid(640, 480, 50, 40);
  EXPECT_EQ(grid.columns, 50);
  EXPECT_EQ(grid.rows, 40);
}

Point middleOf(const Game& game, int piece) {
  Rect home = game.cut().home(piece);
  return {game.position(piece).x + home.w / 2, game.position(piece).y + home.h / 2};
}

TEST(Game, StartsSolvedAndScattersEveryPieceAwayFromHomeOntoTheBoard) {
  PuzzleCut cut(400, 300, 8, 6, 5);
  Game game(cut, 5);
  EXPECT_TRUE(game.complete());
  game.scatter(77);
  EXPECT_EQ(game.placedCount(), 0);
  EXPECT_FALSE(game.complete());
  for (int piece = 0; piece < game.pieceCount(); ++piece) {
    Rect home = cut.home(piece);
    EXPECT_GT(std::hypot(game.position(piece).x - home.x, game.position(piece).y - home.y), game.snapTolerance());
    Rect area = game.area(piece);
    EXPECT_TRUE(area.x >= 0 && area.y >= 0 && area.right() <= 400 && area.bottom() <= 300) << piece;
  }
  Game again(cut, 5);
  again.scatter(77);
  for (int piece = 0; piece < game.pieceCount(); ++piece) EXPECT_EQ(again.position(piece), game.position(piece));
  EXPECT_EQ(again.stack(), game.stack());
}

TEST(Game, ASinglePieceFillingTheBoardIsStillScatteredAwayFromHome) {
  PuzzleCut cut(90, 70, 1, 1, 5);
  Game game(cut, 5);
  game.scatter(1);
  EXPECT_GT(std::hypot(game.position(0).x, game.position(0).y), 5);
  EXPECT_TRUE(Rect({0, 0, 90, 70}).contains(middleOf(game, 0)));
}

TEST(Game, ADroppedPieceSnapsInWithinTheToleranceAndNotBeyond) {
  PuzzleCut cut(400, 300, 4, 3, 5);
  struct Case {
    int dx, dy;
    bool snaps;
  };
  const Case cases[] = {{0, 0, true}, {6, 0, true},  {0, -6, true},  {4, 4, true},  {-4, 4, true},
                        {7, 0, false}, {0, 7, false}, {5, 5, false}, {60, 40, false}};
  for (const Case& c : cases) {
    Game game(cut, 6);
    game.scatter(3);
    const int piece = 5;
    Rect home = cut.home(piece);
    Point grip = middleOf(game, piece);
    game.moveTo(piece, game.position(piece));  // on top, so the grip takes it
    ASSERT_TRUE(game.grab(grip));
    ASSERT_EQ(game.held(), piece);
    game.dragTo({grip.x + (home.x + c.dx - game.position(piece).x), grip.y + (home.y + c.dy - game.position(piece).y)});
    EXPECT_EQ(game.drop(), c.snaps) << c.dx << "," << c.dy;
    EXPECT_EQ(game.placed(piece), c.snaps);
    if (c.snaps) {
      EXPECT_EQ(game.position(piece), (Point{home.x, home.y}));
      EXPECT_NE(game.pieceAt({home.x + home.w / 2.0, home.y + home.h / 2.0}), piece) << "a placed piece stays";
      EXPECT_EQ(game.stack().front(), piece) << "placed pieces lie below loose ones";
    } else {
      EXPECT_EQ(game.position(piece), (Point{home.x + c.dx, home.y + c.dy}));
      EXPECT_EQ(game.stack().back(), piece);
    }
  }
}

TEST(Game, TheTopmostPieceIsTakenAndItsTabsCountButItsBlanksDoNot) {
  PuzzleCut cut(200, 100, 2, 1, 11);
  Game game(cut, 4);
  game.scatter(0);
  // Both pieces loose at home, the left one on top.
  game.moveTo(1, {cut.home(1).x, 0});
  game.moveTo(0, {0, 0});
  const bool leftHasTab = cut.edge(0, Side::Right) == Edge::Tab;
  // A point just right of the border, in the middle of the edge: inside the
  // left piece's tab, or inside the right piece's tab (the left one's blank).
  PointF nearBorder{100 + 5.5, 50};
  PointF otherSide{100 - 5.5, 50};
  EXPECT_EQ(game.pieceAt(nearBorder), leftHasTab ? 0 : 1);
  EXPECT_EQ(game.pieceAt(otherSide), leftHasTab ? 0 : 1);
  EXPECT_EQ(game.pieceAt({50, 50}), 0);
  EXPECT_EQ(game.pieceAt({150, 50}), 1);
  // Overlapping: put the right piece over the left one; it is found first.
  game.moveTo(1, {20, 0});
  EXPECT_EQ(game.pieceAt({70, 50}), 1);
  EXPECT_EQ(game.pieceAt({300, 50}), std::nullopt);
}

TEST(Game, AScriptedSequenceOfDragsSolvesThePuzzleAndCompletesOnlyAtTheLastPiece) {
  PuzzleCut cut(360, 240, 6, 4, 8);
  Game game(cut, 5);
  game.scatter(21);
  int moves = 0;
  while (!game.complete()) {
    ASSERT_LT(moves, game.pieceCount()) << "every piece should need one drag";
    int top = game.stack().back();
    ASSERT_FALSE(game.placed(top));
    Point grip = middleOf(game, top);
    ASSERT_TRUE(game.grab(grip));
    ASSERT_EQ(game.held(), top);
    Rect home = cut.home(top);
    // Along a path, ending two pixels off home.
    Point target{home.x + home.w / 2 + 2, home.y + home.h / 2 - 1};
    for (int step = 1; step <= 4; ++step)
      game.dragTo({grip.x + (target.x - grip.x) * step / 4, grip.y + (target.y - grip.y) * step / 4});
    EXPECT_TRUE(game.drop());
    ++moves;
    EXPECT_EQ(game.placedCount(), moves);
    EXPECT_EQ(game.complete(), moves == game.pieceCount());
  }
  EXPECT_EQ(moves, 24);
}

}  // namespace
}  // namespace tx::player
