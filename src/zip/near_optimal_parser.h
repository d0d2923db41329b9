#pragma once
// The near-optimal parser of the deflate engine's highest levels.
//
// Greedy and lazy matching decide at each position from what lies one or
// two positions ahead. This parser looks at a whole stretch of input (a
// chunk of up to kChunk positions) before deciding anything: it gathers,
// for every position, the matches the chains offer (one per length that
// the walk improved to, nearest first), and then chooses the sequence of
// literals and matches that costs the fewest bits over the chunk.
//
// The cost of a choice
// --------------------
// A literal costs the length of its Huffman code; a match the code of its
// length symbol plus that symbol's extra bits, and the code of its
// distance symbol plus its extra bits. The codes are not known before the
// block is coded, so the parser uses those that the statistics of its own
// earlier choices would give: the first pass over a chunk takes the costs
// left by the chunk before (fixed estimates for the first chunk), counts
// the symbols of the parse it found, builds code lengths for those counts
// and parses the chunk again with them. A second pass gains most of what
// further passes would.
//
// The minimum-cost path
// ---------------------
// Positions are nodes; a literal leads from i to i+1, a match of length l
// from i to i+l. Every length from 3 up to each gathered match's length is
// an edge (a shorter piece of a match is a match too), carrying the
// distance of the shortest gathered match that reaches it:
//
//   i:    [lit]-> i+1
//         [match len 3..L1, distance d1] -> i+3 .. i+L1
//         [match len L1+1..L2, distance d2] -> i+L1+1 .. i+L2   (d2 >= d1)
//
// One backward sweep from the chunk's end computes cost[i], the least bits
// from i to the end, and the first step of that path; a forward walk along
// the steps then hands the symbols to the block coder.
//
// A match of niceLength bytes or more is taken as found: the positions it
// covers are entered into the tables but not searched, and only the literal
// edge leaves them (as the lazy levels do, a long match is rarely improved
// by a choice inside it). Matches end at the chunk's end, so every path
// stays inside the chunk.
//
// The chunk's buffers (about 800 KB) are allocated only when a level that
// parses this way first runs.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "zip/deflate_tables.h"
#include "zip/match_finder.h"

namespace tx::zip::deflate {

// One step of the chosen path: a match, or `length` literals.
struct ParseStep {
  std::uint16_t length;
  std::uint16_t distance;  // of a match, from 1; 0: literals
};

// The matches the finder gathers at one position, one per length it
// improved to.
using FoundMatches = std::array<ParseStep, kMaxMatch>;

class NearOptimalParser {
 public:
  static constexpr unsigned kChunk = 16384;
  static constexpr unsigned kMatchesPerPosition = 8;
  // Lengths of a match beyond this are not tried one by one: only its
  // full length is.
  static constexpr unsigned kEveryLengthUpTo = 16;

  NearOptimalParser();

  // Starts a member (or piece): the costs start from estimates again.
  void startMember() {
    firstChunk_ = true;
    setFixedEstimates();
  }
  // Starts a new chunk.
  void startChunk() {
    positions_ = 0;
    matchesInChunk_ = 0;
  }
  // Records the matches found at the next position of the chunk: the
  // first `n` of `found`, shortest first (lengths rising, each length
  // 3..258 and distance 1..32768). Too many: the longest ones are kept.
  // The chunk's matches lie one after another, each position's behind the
  // one before. A position with matches has a fixed kMatchesPerPosition
  // entries copied, whatever `n` is: a copy of varying length took a
  // mispredicted branch at most positions. The entries past `n` are
  // overwritten by the next position's.
  void addPosition(const FoundMatches& found, unsigned n) {
    const unsigned first = n > kMatchesPerPosition ? n - kMatchesPerPosition : 0;
    if (n != 0) std::memcpy(&matches_[matchesInChunk_], found.data() + first, sizeof(ParseStep) * kMatchesPerPosition);
    n -= first;
    matchCount_[positions_++] = static_cast<std::uint8_t>(n);
    matchesInChunk_ += n;
  }
  unsigned positions() const { return positions_; }

  // Chooses the path over the chunk, whose bytes are `bytes` (one per
  // position), and returns its steps in order (a run of literals is one
  // step).
  std::span<const ParseStep> solve(const std::uint8_t* bytes);

 private:
  // The parts of a packed choice (sweep): cost << 32 | length << 16 | distance.
  static constexpr std::uint64_t kCostMask = ~std::uint64_t{0} << 32;
  static std::uint64_t packCost(unsigned bits) { return std::uint64_t{bits} << 32; }
  static std::uint64_t packLength(unsigned bits, unsigned length) { return packCost(bits) | length << 16; }
  static std::uint64_t packLiteral(unsigned bits) { return packLength(bits, 1); }
  // What each choice costs, packed: a literal by its byte (a step of one),
  // a match's length by the length (symbol and extra bits, and the step's
  // length), its distance by the distance code (symbol and extra bits).
  struct Costs {
    std::array<std::uint64_t, kLiterals> literal;
    std::array<std::uint64_t, 259> length;
    std::array<std::uint64_t, kDCodes> distance;
  };
  void sweep(const std::uint8_t* bytes);
  void followPath(const std::uint8_t* bytes);
  void takeAllLiterals(const std::uint8_t* bytes);
  void setCosts();
  void setFixedEstimates();

  unsigned positions_ = 0;
  unsigned matchesInChunk_ = 0;
  bool firstChunk_ = true;
  std::vector<std::uint8_t> matchCount_;   // per position
  std::vector<ParseStep> matches_;         // the chunk's, position by position (addPosition)
  std::vector<std::uint64_t> cost_;        // per position, and one for the chunk's end: packCost(bits)
  std::vector<ParseStep> next_;            // per position: the first step of its cheapest path
  std::vector<ParseStep> path_;
  unsigned pathSteps_ = 0;
  Costs costs_{};
  std::array<std::uint32_t, kLCodes> literalFreq_{};  // the symbols of the path last followed
  std::array<std::uint32_t, kDCodes> distanceFreq_{};
};

}  // namespace tx::zip::deflate
