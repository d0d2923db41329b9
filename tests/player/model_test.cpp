// The cut and the game model, without any window.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "model/cut.h"
#include "model/game.h"
#include "render/raster.h"

namespace tx::player {
namespace {

// A picture's size in pixels and its column and row counts. kGrids mixes square and oblong cells,
// single rows and columns, one piece, 50 x 40, and a width of 1000 that 13 columns do not divide.
struct Grid {
  int width, height, columns, rows;
};
// Square cells, oblong cells both ways, one piece, and the largest puzzle.
const Grid kGrids[] = {{640, 480, 4, 3}, {300, 200, 7, 5}, {400, 60, 4, 1}, {60, 400, 1, 5},
                       {90, 70, 1, 1},   {640, 480, 50, 40}, {1000, 97, 13, 2}};

// Turns Tab into Blank and Blank into Tab and keeps Flat, so that one side can be checked against
// the side facing it.
Edge opposite(Edge e) { return e == Edge::Tab ? Edge::Blank : e == Edge::Blank ? Edge::Tab : Edge::Flat; }

TEST(Cut, NeighboursShareTheirEdgePointForPointWithTabFacingBlank) {
  for (const Grid& g : kGrids) {
    PuzzleCut cut(g.width, g.height, g.columns, g.rows, 42);
    for (int r = 0; r < g.rows; ++r)
      for (int c = 0; c < g.columns; ++c) {
        int piece = cut.pieceAt(c, r);
        if (c + 1 < g.columns) {
          int right = cut.pieceAt(c + 1, r);
          // A neighbour lists the shared side in the other direction, so its points are reversed
          // before the two sides are compared point for point.
          auto mine = cut.sidePoints(piece, Side::Right), theirs = cut.sidePoints(right, Side::Left);
          std::reverse(theirs.begin(), theirs.end());
          EXPECT_EQ(mine, theirs) << g.columns << "x" << g.rows << " piece " << piece;
          // Inner vertical sides always carry a tab or a blank, never a flat edge.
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
        // Sides on the picture's border are flat. The right and bottom borders are checked in the
        // else branches above.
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
      // Pieces are numbered row by row: piece = r * columns + c.
      int c = piece % g.columns, r = piece / g.columns;
      // Home corners are c * width / columns, rounded, so uneven cells still meet. For 1000 pixels
      // in 13 columns, column 1 starts at round(76.92) = 77 and column 2 at round(153.85) = 154.
      EXPECT_EQ(home.x, static_cast<int>(std::lround(double(c) * g.width / g.columns)));
      EXPECT_EQ(home.y, static_cast<int>(std::lround(double(r) * g.height / g.rows)));
      area += static_cast<long long>(home.w) * home.h;
      // The middle of a cell must lie inside the outline whatever tabs and blanks its sides have.
      EXPECT_TRUE(insideOutline(cut.outline(piece), {home.x + home.w / 2.0, home.y + home.h / 2.0})) << piece;
    }
    // Homes placed at these corners whose areas sum to width * height tile the picture with no gap
    // or overlap.
    EXPECT_EQ(area, static_cast<long long>(g.width) * g.height);
  }
}

// The pieces at home cover every pixel exactly once: no gaps, no overlaps,
// and the tabs of one piece fill the blanks of the next.
TEST(Cut, PiecesAtHomeCoverEveryPixelExactlyOnce) {
  // coverage gives each pixel of the piece's bounds the share of it that lies inside the outline.
  // Summed over every piece, each picture pixel must come to 1, within 1e-3.
  for (const Grid& g : {Grid{120, 90, 6, 5}, Grid{150, 40, 5, 2}, Grid{64, 64, 8, 8}}) {
    PuzzleCut cut(g.width, g.height, g.columns, g.rows, 99);
    std::vector<double> total(static_cast<size_t>(g.width) * g.height, 0);
    for (int piece = 0; piece < cut.pieceCount(); ++piece) {
      Rect b = cut.bounds(piece);
      auto cover = coverage(cut.outline(piece), b);
      for (int y = 0; y < b.h; ++y)
        for (int x = 0; x < b.w; ++x) {
          // Bounds may reach past the picture, but only pixels with zero coverage may lie there.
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

// True only for a proper crossing, where each segment's ends lie strictly on opposite sides of the
// other segment's line, judged by the sign of a cross product. For (0,0)-(2,2) against
// (0,2)-(2,0), side gives -4 and 4 for the first pair of ends, so the segments cross. A zero, as
// with touching or collinear segments, does not count.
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
  // a and b share seed 1234; c differs by one. At least one piece of c must differ.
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
  // A picture too small for the counts asked gets fewer pieces, down to one. A large enough
  // picture keeps all 50 x 40.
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

// The cell a piece covers where it lies now: its current position with its home's size, tabs left
// out.
Rect cellAt(const Game& game, int piece) {
  Rect home = game.cut().home(piece);
  return {game.position(piece).x, game.position(piece).y, home.w, home.h};
}

PointF middleOf(const Game& game, int piece) {
  Rect cell = cellAt(game, piece);
  return {cell.x + cell.w / 2.0, cell.y + cell.h / 2.0};
}

TEST(Table, HasTheViewsShapeAndTwoAndAHalfTimesTheBoardOrARingOfACellAndAHalf) {
  struct Case {
    Rect board;
    double cellWidth, cellHeight;
    int viewWidth, viewHeight;
    bool grown;  // the ring of the plain table would be too narrow
  };
  // First case: 2.5 times the 800 x 600 area at 4:3 is about 1265 x 949, a ring of about 232 x
  // 174, well over 1.5 cells (24 x 22.5), so the table is not grown. For 400 x 300 with cells of
  // 100, the same rule gives about 638 x 470, a ring of about 119, below 150, so the table is
  // grown.
  const Case cases[] = {{{0, 0, 800, 600}, 16, 15, 1200, 900, false},  // 50 x 40 pieces, a 4:3 window
                        {{0, 0, 1000, 500}, 20, 12.5, 1600, 900, false},
                        {{0, 0, 400, 300}, 100, 100, 976, 720, true},  // 4 x 3: large cells
                        {{0, 0, 600, 400}, 60, 40, 3000, 300, true},   // a very wide window
                        {{0, 0, 300, 600}, 30, 30, 200, 2000, true}};  // a very tall one
  for (const Case& c : cases) {
    Rect table = tableAround(c.board, c.cellWidth, c.cellHeight, c.viewWidth, c.viewHeight);
    // Ring width on each side, with the table centred on the board.
    const double ringX = (table.w - c.board.w) / 2.0, ringY = (table.h - c.board.h) / 2.0;
    // The half pixel allows for the table's whole-pixel size.
    EXPECT_GE(ringX, 1.5 * c.cellWidth - 0.5) << c.viewWidth << "x" << c.viewHeight;
    EXPECT_GE(ringY, 1.5 * c.cellHeight - 0.5) << c.viewWidth << "x" << c.viewHeight;
    EXPECT_NEAR(table.x + table.w / 2.0, c.board.w / 2.0, 1) << "centred";
    EXPECT_NEAR(table.y + table.h / 2.0, c.board.h / 2.0, 1) << "centred";
    if (!c.grown) {
      EXPECT_NEAR(double(table.w) / table.h, double(c.viewWidth) / c.viewHeight, 0.01);
      EXPECT_NEAR(double(table.w) * table.h / (double(c.board.w) * c.board.h), 2.5, 0.01);
    } else {
      EXPECT_TRUE(ringX < 1.5 * c.cellWidth + 1 || ringY < 1.5 * c.cellHeight + 1) << "grown on at least one axis";
      // A grown table may be no smaller than the plain 2.5 times the area, less one row and one
      // column of rounding.
      EXPECT_GE(double(table.w) * table.h, 2.5 * c.board.w * c.board.h - table.w - table.h);
    }
  }
}

// In board pixels: a fifth of a cell's shorter side, or 10 screen pixels
// at the view's scale when that is more.
TEST(Game, TheSnapToleranceIsAFifthOfAPieceOrTenScreenPixels) {
  struct Case {
    double cellWidth, cellHeight, scale, tolerance;
  };
  // The tolerance is the larger of min(w, h) / 5 and 10 / scale. For 100 x 80 at scale 0.5 that is
  // max(16, 20) = 20. For 12 x 12 at scale 4 it is max(2.4, 2.5) = 2.5.
  const Case cases[] = {{100, 80, 1, 16}, {100, 80, 0.5, 20}, {25, 30, 4, 5},
                        {12, 12, 1, 10},  {12, 12, 0.25, 40}, {12, 12, 4, 2.5}};
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(snapToleranceFor(c.cellWidth, c.cellHeight, c.scale), c.tolerance)
        << c.cellWidth << "x" << c.cellHeight << " at " << c.scale;
  PuzzleCut cut(120, 120, 10, 10, 1);
  Game game(cut, tableAround({0, 0, 120, 120}, 12, 12, 400, 300));
  // Through the game the same rule applies: 12-pixel cells at scale 0.5 give max(2.4, 20) = 20.
  game.setViewScale(0.5);
  EXPECT_DOUBLE_EQ(game.snapTolerance(), 20);
}

TEST(Game, StartsSolvedAndScattersEveryWholePieceOnTheTableAndOffTheBoard) {
  for (const Grid& g : {Grid{400, 300, 8, 6}, Grid{640, 480, 50, 40}, Grid{90, 70, 1, 1}, Grid{400, 60, 4, 1}}) {
    PuzzleCut cut(g.width, g.height, g.columns, g.rows, 5);
    const Rect table = tableAround({0, 0, g.width, g.height}, double(g.width) / g.columns, double(g.height) / g.rows,
                                   1000, 700);
    Game game(cut, table);
    // Before scatter every piece lies at home, so the game counts as complete.
    EXPECT_TRUE(game.complete());
    game.scatter(77);
    EXPECT_EQ(game.placedCount(), 0);
    int onBoard = 0;
    for (int piece = 0; piece < game.pieceCount(); ++piece) {
      Rect cell = cellAt(game, piece);
      const Rect whole = game.area(piece);
      // area covers the piece with its tabs, and it must lie wholly inside the table.
      EXPECT_EQ(intersection(whole, table), whole) << "on the table, tabs and all: piece " << piece;
      onBoard += !intersection(cell, game.board()).empty();
      EXPECT_EQ(game.members(game.groupOf(piece)).size(), 1u);
    }
    EXPECT_EQ(onBoard, 0) << g.columns << "x" << g.rows;
    // A second game scattered with the same seed must match in both positions and stacking order.
    Game again(cut, table);
    again.scatter(77);
    EXPECT_EQ(again.arrangement(), game.arrangement()) << "the same seed, the same scatter";
    EXPECT_EQ(again.stack(), game.stack());
  }
}

// A 4 x 3 puzzle of 100-pixel cells (tolerance 20) on a table from
// (-150, -150) to (550, 450), every piece loose and far from its
// neighbours: in two rows above and below the board, right to left.
struct LooseGame {
  // The 400 x 300 board with a 1600 x 1200 view gives the table described above.
  PuzzleCut cut{400, 300, 4, 3, 9};
  Game game{cut, tableAround({0, 0, 400, 300}, 100, 100, 1600, 1200)};
  LooseGame() {
    std::vector<PieceState> pieces;
    std::vector<int> stack;
    for (int piece = 0; piece < 12; ++piece) {
      // Pieces 0 to 5 lie at y -150 and pieces 6 to 11 at y 350. Along each row x runs 450, 330,
      // 210, 90, -30, -150, so neighbours lie far from where they would join.
      pieces.push_back({piece, {450 - 120 * (piece % 6), piece < 6 ? -150 : 350}, false});
      stack.push_back(piece);
    }
    // restore must accept this state. The check runs inside the constructor, so each test starts
    // from it.
    EXPECT_TRUE(game.restore(pieces, stack));
  }
  // Puts `piece` where it fits against `neighbour`, off by `error`.
  void dropNextTo(int piece, int neighbour, Point error) {
    Rect home = cut.home(piece), other = cut.home(neighbour);
    Point at = game.position(neighbour);
    game.moveAndDrop(piece, {at.x + home.x - other.x + error.x, at.y + home.y - other.y + error.y});
  }
  bool together(int a, int b) const { return game.groupOf(a) == game.groupOf(b); }
};

TEST(Game, ADroppedPieceJoinsATrueNeighbourWithinTheToleranceAnywhereOnTheTable) {
  struct Case {
    int neighbour;  // of piece 5 (column 1, row 1)
    Point error;
    bool joins;
  };
  // The tolerance here is 20, and a distance of exactly 20 still joins. {12, -15} is about 19.2
  // away and joins; {15, 15} is about 21.2 away and does not, although each axis alone is under
  // 20, so the distance is measured as a length.
  const Case cases[] = {{4, {0, 0}, true},    {6, {12, -15}, true},   {1, {20, 0}, true},   {9, {0, -20}, true},
                        {4, {15, 15}, false}, {6, {0, 21}, false},    {1, {-21, 0}, false}, {9, {60, 40}, false},
                        {0, {0, 0}, false},   {10, {0, 0}, false}};  // diagonal neighbours never join
  for (const Case& c : cases) {
    LooseGame g;
    const Point before = g.game.position(c.neighbour);
    g.dropNextTo(5, c.neighbour, c.error);
    EXPECT_EQ(g.together(5, c.neighbour), c.joins) << c.neighbour << " " << c.error.x << "," << c.error.y;
    // The dropped piece moves against the piece lying still, never the other way round.
    EXPECT_EQ(g.game.position(c.neighbour), before) << "the piece that lay still stays";
    if (c.joins) {
      // Exactly against it, as at home.
      Rect home = g.cut.home(5), other = g.cut.home(c.neighbour);
      EXPECT_EQ(g.game.position(5), (Point{before.x + home.x - other.x, before.y + home.y - other.y}));
    }
    // Joining places nothing, because every piece is far from home.
    EXPECT_EQ(g.game.placedCount(), 0);
  }
}

TEST(Game, GroupsJoinTransitivelyAndMoveAsOne) {
  LooseGame g;
  g.dropNextTo(1, 0, {3, -2});   // A-B
  g.dropNextTo(2, 1, {-4, 5});   // then B-C
  g.dropNextTo(6, 2, {0, 7});    // and C-D below C
  for (int piece : {1, 2, 6}) EXPECT_TRUE(g.together(0, piece)) << piece;
  EXPECT_EQ(g.game.members(g.game.groupOf(0)).size(), 4u);

  // Taken by one piece, the whole group follows the pointer.
  std::vector<Point> before;
  for (int piece : {0, 1, 2, 6}) before.push_back(g.game.position(piece));
  // Gripping piece 2 holds the whole group, which is the group of piece 0.
  const PointF grip = middleOf(g.game, 2);
  ASSERT_TRUE(g.game.grab(grip));
  EXPECT_EQ(g.game.held(), g.game.groupOf(0));
  g.game.dragTo({grip.x + 31, grip.y - 17});
  EXPECT_EQ(g.game.drop().joined, 0);
  int i = 0;
  for (int piece : {0, 1, 2, 6}) {
    EXPECT_EQ(g.game.position(piece), (Point{before[i].x + 31, before[i].y - 17})) << piece;
    ++i;
  }
  // Dropped against a fourth neighbour of any of its pieces, it joins that too.
  g.dropNextTo(10, 6, {5, 5});
  EXPECT_TRUE(g.together(10, 0));
}

TEST(Game, AGroupSnapsHomeAsOneAndAGroupJoiningAPlacedOneIsPlaced) {
  LooseGame g;
  g.dropNextTo(1, 0, {0, 0});
  // The pair dropped 14 pixels off home (within 20) goes home together.
  Rect home0 = g.cut.home(0);
  // Piece 1 lands 8 right of and 11 above its home, about 13.6 away, within 20. Piece 0 is carried
  // home with it.
  DropResult result = g.game.moveAndDrop(1, {g.cut.home(1).x + 8, g.cut.home(1).y - 11});
  EXPECT_TRUE(result.placed);
  EXPECT_EQ(g.game.position(0), (Point{home0.x, home0.y}));
  EXPECT_TRUE(g.game.placed(0) && g.game.placed(1));
  EXPECT_EQ(g.game.placedCount(), 2);
  EXPECT_FALSE(g.game.grab(middleOf(g.game, 0))) << "placed pieces are not taken";

  // A loose piece dropped against the placed group joins it and is placed,
  // though it lies 19 pixels off: the placed neighbour decides.
  g.dropNextTo(5, 1, {19, 0});
  EXPECT_TRUE(g.game.placed(5));
  EXPECT_EQ(g.game.position(5), (Point{g.cut.home(5).x, g.cut.home(5).y}));
  EXPECT_EQ(g.game.placedCount(), 3);

  // Beyond the tolerance of home and of every neighbour, nothing happens.
  result = g.game.moveAndDrop(11, {g.cut.home(11).x + 25, g.cut.home(11).y});
  EXPECT_FALSE(result.placed);
  EXPECT_EQ(result.joined, 0);
}

TEST(Game, PlacedPiecesLieBelowAndTheGroupTakenLastOnTop) {
  LooseGame g;
  // Position of a piece in stack(), counted from the bottom: front() is the lowest piece and
  // back() the topmost.
  auto indexOf = [&](int piece) {
    const auto& stack = g.game.stack();
    return std::find(stack.begin(), stack.end(), piece) - stack.begin();
  };
  // Pieces 3 and 7 are joined, then piece 11 is placed at home, which sends it to the bottom of
  // the stack.
  g.dropNextTo(3, 7, {0, 0});
  g.game.moveAndDrop(11, {g.cut.home(11).x, g.cut.home(11).y});  // placed
  ASSERT_TRUE(g.game.placed(11));
  EXPECT_EQ(g.game.stack().front(), 11);
  // Taking a piece brings its whole group to the front, above the rest.
  ASSERT_TRUE(g.game.grab(middleOf(g.game, 7)));
  // The two pieces of the held group take the top two of the twelve places.
  EXPECT_GE(indexOf(3), g.game.pieceCount() - 2);
  EXPECT_GE(indexOf(7), g.game.pieceCount() - 2);
  g.game.drop();
  ASSERT_TRUE(g.game.grab(middleOf(g.game, 0)));
  g.game.drop();
  EXPECT_EQ(g.game.stack().back(), 0);
  for (int piece : g.game.stack()) {
    if (piece == 11) continue;
    EXPECT_GT(indexOf(piece), indexOf(11)) << "loose " << piece << " above placed";
  }
  // The topmost piece under a point is the one found: move piece 2 over piece 0.
  g.game.moveAndDrop(2, {g.game.position(0).x + 10, g.game.position(0).y + 10});
  EXPECT_EQ(g.game.pieceAt(middleOf(g.game, 0)), 2);
}

TEST(Game, HitTestingFollowsTheShapeAndEdgesOnlyPassesInnerPiecesOver) {
  PuzzleCut cut(200, 100, 2, 1, 11);
  Game game(cut, tableAround({0, 0, 200, 100}, 100, 100, 400, 300));
  game.scatter(0);
  // The two pieces are moved far apart, so near the left piece there is nothing else to hit.
  game.moveAndDrop(1, {300, 0});
  game.moveAndDrop(0, {-250, 0});
  // Whether the left piece's right side bulges out or in depends on the seed, so the expectations
  // follow the cut.
  const bool leftHasTab = cut.edge(0, Side::Right) == Edge::Tab;
  // Just right of the left piece's cell, halfway down: inside its tab or not.
  EXPECT_EQ(game.pieceAt({-250 + 100 + 5.5, 50}).has_value(), leftHasTab);
  EXPECT_EQ(game.pieceAt({-250 + 100 - 5.5, 50}).has_value(), leftHasTab) << "a blank is no part of the piece";
  EXPECT_EQ(game.pieceAt({-200, 50}), 0);

  PuzzleCut three(300, 300, 3, 3, 4);
  Game inner(three, tableAround({0, 0, 300, 300}, 100, 100, 400, 400));
  inner.scatter(2);
  const PointF middle = middleOf(inner, 4);  // the one inner piece
  // Dropping piece 4 where it already lies makes it the topmost piece at its middle. Passing true
  // skips inner pieces, so the same point must not return piece 4.
  inner.moveAndDrop(4, {inner.position(4).x, inner.position(4).y});
  EXPECT_EQ(inner.pieceAt(middle), 4);
  EXPECT_NE(inner.pieceAt(middle, true), 4);
  EXPECT_TRUE(inner.isEdgePiece(0) && !inner.isEdgePiece(4));
}

TEST(Game, AnArrangementIsRestoredAndOneThatCannotBeIsRefusedWhole) {
  LooseGame g;
  g.dropNextTo(0, 1, {2, 2});
  g.game.moveAndDrop(11, {g.cut.home(11).x, g.cut.home(11).y});
  const auto saved = g.game.arrangement();
  const auto stack = g.game.stack();

  LooseGame fresh;
  ASSERT_TRUE(fresh.game.restore(saved, stack));
  EXPECT_EQ(fresh.game.arrangement(), saved);
  EXPECT_EQ(fresh.game.stack(), stack);
  EXPECT_EQ(fresh.game.placedCount(), 1);
  EXPECT_TRUE(fresh.together(0, 1));

  auto broken = [&](auto change) {
    auto pieces = saved;
    auto order = stack;
    change(pieces, order);
    LooseGame other;
    const auto before = other.game.arrangement();
    // restore either takes the whole state or, when any part is inconsistent, changes nothing.
    EXPECT_FALSE(other.game.restore(pieces, order));
    EXPECT_EQ(other.game.arrangement(), before) << "nothing changed";
  };
  broken([&](auto& p, auto&) { p[1].position.x += 1; });              // a group not laid out as at home
  broken([&](auto& p, auto&) { p[11].position.y += 1; });             // placed away from home
  broken([&](auto& p, auto&) { p[1].placed = true; });                // half a group placed
  broken([&](auto& p, auto&) { p.pop_back(); });                      // a piece missing
  broken([&](auto&, auto& o) { o[0] = o[1]; });                       // a piece twice in the stack
  broken([&](auto&, auto& o) { o[0] = 99; });                         // no such piece
}

}  // namespace
}  // namespace tx::player
