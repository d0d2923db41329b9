// Prints what the native player decides, as JSON, for the checks that
// puzzle.js decides alike:
//   cut_reference cut WIDTH HEIGHT COLUMNS ROWS SEED   the cut of a chosen seed
//   cut_reference page PAGE PICTURE [BOARD_W BOARD_H]  the puzzle a page makes: its
//       seed, its grid and every piece's sides, cut on a board of the given size
//       (the player's window) or on the picture's own
//   cut_reference rules                                the shared game rules
//   cut_reference play                                 plays the commands on standard
//       input, one a line, and prints the outcome of each restore and state:
//         cut W H COLUMNS ROWS SEED | view VIEW_W VIEW_H (the table; a new game)
//         scale S | drop PIECE X Y | startover | state
//         restore GROUP X Y PLACED ... (four numbers a piece)
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "model/cut.h"
#include "model/game.h"
#include "formats/puzzle_rules.h"
#include "image/image.h"
#include "puzzle/page.h"

namespace {

using namespace tx::player;

std::vector<std::uint8_t> readBytes(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "cut_reference: cannot read %s\n", path);
    std::exit(1);
  }
  return {std::istreambuf_iterator<char>(in), {}};
}

void printCut(const PuzzleCut& cut) {
  std::printf("[");
  for (int piece = 0; piece < cut.pieceCount(); ++piece) {
    const auto bounds = cut.bounds(piece);
    std::printf("%s{\"bounds\":[%d,%d,%d,%d],\"outline\":[", piece ? "," : "", bounds.x, bounds.y, bounds.w, bounds.h);
    const auto& outline = cut.outline(piece);
    for (std::size_t i = 0; i < outline.size(); ++i)
      std::printf("%s%.17g,%.17g", i ? "," : "", outline[i].x, outline[i].y);
    std::printf("]}");
  }
  std::printf("]\n");
}

int printPage(const char* pagePath, const char* picturePath, int boardWidth, int boardHeight) {
  const auto pageBytes = readBytes(pagePath);
  const PuzzleSettings s = settingsFromPage(std::string(pageBytes.begin(), pageBytes.end()));
  const Image picture = decodePicture(readBytes(picturePath));
  const int w = boardWidth > 0 ? boardWidth : picture.width, h = boardHeight > 0 ? boardHeight : picture.height;
  const std::uint64_t seed =
      tx::formats::fnv1a64(tx::formats::cutSeedText(s.picture, s.columns, s.rows, s.appletWidth, s.appletHeight));
  const GridSize grid = usableGrid(w, h, s.columns, s.rows);
  const PuzzleCut cut(w, h, grid.columns, grid.rows, seed);
  static const char* const kEdges[] = {"flat", "tab", "blank"};
  std::printf("{\"seed\":\"%llu\",\"columns\":%d,\"rows\":%d,\"edges\":[", static_cast<unsigned long long>(seed),
              cut.columns(), cut.rows());
  for (int piece = 0; piece < cut.pieceCount(); ++piece) {
    std::printf("%s[", piece ? "," : "");
    for (const Side side : {Side::Top, Side::Right, Side::Bottom, Side::Left})
      std::printf("%s\"%s\"", side == Side::Top ? "" : ",", kEdges[static_cast<int>(cut.edge(piece, side))]);
    std::printf("]");
  }
  std::printf("]}\n");
  return 0;
}

void printRules() {
  namespace f = tx::formats;
  std::printf(
      "{\"maxColumns\":%d,\"maxRows\":%d,\"tableToBoardArea\":%.17g,\"leastRingInCells\":%.17g,"
      "\"snapScreenPixels\":%.17g,\"snapPieceFraction\":%.17g,\"solvedSeconds\":%.17g,\"saveDelaySeconds\":%.17g,"
      "\"scatterDraws\":%d,\"scatterStream\":\"%llx\",\"restartStream\":\"%llx\",\"zoomStep\":%.17g,"
      "\"leastLargestScale\":%.17g,\"largestCellOnScreen\":%.17g,\"smallestCell\":%d,",
      f::kMaxColumns, f::kMaxRows, f::kTableToBoardArea, f::kLeastRingInCells, f::kSnapScreenPixels,
      f::kSnapPieceFraction, f::kSolvedSeconds, f::kSaveDelaySeconds, f::kScatterDraws,
      static_cast<unsigned long long>(f::kScatterStream), static_cast<unsigned long long>(f::kRestartStream),
      f::kZoomStep, f::kLeastLargestScale, f::kLargestCellOnScreen, f::kSmallestCell);
  // The address rules over texts that tell them apart (none needs escaping in JSON).
  const char* const addresses[] = {"www.example.com/x", "HTTP://A.B", "see https://a.b/c", "http:/x", "wwwx.bmp",
                                   "C:/pics/done.bmp", "https://x", "mail http://a and https://b", "WWW.X.ORG", ""};
  std::printf("\"addresses\":[");
  for (std::size_t i = 0; i < std::size(addresses); ++i) {
    const bool web = f::isWebAddress(addresses[i]);
    std::printf("%s[\"%s\",%s,\"%s\"]", i ? "," : "", addresses[i],
                web ? "true" : "false", web ? f::browserAddress(addresses[i]).c_str() : "");
  }
  std::printf("]}\n");
}

// The game as the shared play cases see it (tests/shared/play_cases.json).
void printState(const Game& game) {
  std::printf("{\"placed\":%d,\"table\":[%d,%d,%d,%d],\"pieces\":[", game.placedCount(), game.table().x,
              game.table().y, game.table().w, game.table().h);
  for (int piece = 0; piece < game.pieceCount(); ++piece) {
    const Point at = game.position(piece);
    const Rect area = game.area(piece);
    std::printf("%s{\"group\":%d,\"x\":%d,\"y\":%d,\"placed\":%s,\"bounds\":[%d,%d,%d,%d]}", piece ? "," : "",
                game.groupOf(piece), at.x, at.y, game.placed(piece) ? "true" : "false", area.x, area.y, area.w,
                area.h);
  }
  std::printf("]}\n");
}

int play() {
  std::unique_ptr<PuzzleCut> cut;
  std::unique_ptr<Game> game;
  std::uint64_t seed = 0;
  int restarts = 0;
  for (std::string line; std::getline(std::cin, line);) {
    std::istringstream in(line);
    std::string command;
    in >> command;
    if (command == "cut") {
      int width = 0, height = 0, columns = 0, rows = 0;
      in >> width >> height >> columns >> rows >> seed;
      cut = std::make_unique<PuzzleCut>(width, height, columns, rows, seed);
      game.reset();
      restarts = 0;
    } else if (command == "view" && cut) {
      int viewWidth = 0, viewHeight = 0;
      in >> viewWidth >> viewHeight;
      const Rect table = tableAround({0, 0, cut->width(), cut->height()}, double(cut->width()) / cut->columns(),
                                     double(cut->height()) / cut->rows(), viewWidth, viewHeight);
      game = std::make_unique<Game>(*cut, table);
    } else if (command == "scale" && game) {
      double scale = 1;
      in >> scale;
      game->setViewScale(scale);
    } else if (command == "drop" && game) {
      int piece = 0;
      Point at;
      in >> piece >> at.x >> at.y;
      game->moveAndDrop(piece, at);
    } else if (command == "startover" && game) {
      game->scatter(tx::formats::scatterSeed(seed, restarts++));
    } else if (command == "restore" && game) {
      std::vector<PieceState> pieces;
      for (PieceState p; in >> p.group >> p.position.x >> p.position.y >> p.placed;) pieces.push_back(p);
      std::vector<int> stack;
      for (int piece = 0; piece < game->pieceCount(); ++piece) stack.push_back(piece);
      std::printf("{\"refused\":%s}\n", game->restore(pieces, stack) ? "false" : "true");
    } else if (command == "state" && game) {
      printState(*game);
    } else {
      std::fprintf(stderr, "cut_reference play: cannot do \"%s\"\n", line.c_str());
      return 1;
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "cut" && argc == 7) {
    printCut(PuzzleCut(std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]),
                       std::strtoull(argv[6], nullptr, 10)));
    return 0;
  }
  if (mode == "page" && (argc == 4 || argc == 6))
    return printPage(argv[2], argv[3], argc == 6 ? std::atoi(argv[4]) : 0, argc == 6 ? std::atoi(argv[5]) : 0);
  if (mode == "rules" && argc == 2) {
    printRules();
    return 0;
  }
  if (mode == "play" && argc == 2) return play();
  std::fprintf(stderr,
               "usage: cut_reference cut WIDTH HEIGHT COLUMNS ROWS SEED\n"
               "       cut_reference page PAGE PICTURE [BOARD_WIDTH BOARD_HEIGHT]\n"
               "       cut_reference rules\n"
               "       cut_reference play < COMMANDS\n");
  return 2;
}
