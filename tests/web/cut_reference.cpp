// Prints the native player's cut as JSON, for the check that puzzle.js cuts
// alike: cut_reference WIDTH HEIGHT COLUMNS ROWS SEED
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "cut.h"

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: cut_reference WIDTH HEIGHT COLUMNS ROWS SEED\n");
    return 2;
  }
  const tx::player::PuzzleCut cut(std::atoi(argv[1]), std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]),
                                  std::strtoull(argv[5], nullptr, 10));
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
  return 0;
}
