#include "zip/near_optimal_parser.h"

#include "zip/huffman.h"

namespace tx::zip::deflate {

NearOptimalParser::NearOptimalParser()
    : matchCount_(kChunk),
      matches_(std::size_t{kChunk} * kMatchesPerPosition),
      cost_(kChunk + 1),
      next_(kChunk),
      path_(kChunk) {
  setFixedEstimates();
}

std::span<const ParseStep> NearOptimalParser::solve(const std::uint8_t* bytes) {
  // Without a match the only path is all literals (on photos, most chunks).
  if (matchesInChunk_ == 0) {
    takeAllLiterals(bytes);
    firstChunk_ = false;
    setCosts();
    return std::span(path_.data(), pathSteps_);
  }
  // The first chunk starts from estimates and is parsed twice; later ones
  // start from the statistics of the chunk before, which come close enough
  // to their own that a second pass gains little.
  sweep(bytes);
  if (firstChunk_) {
    firstChunk_ = false;
    followPath(bytes);
    setCosts();
    sweep(bytes);
  }
  followPath(bytes);
  // The costs of this parse carry over to the next chunk.
  setCosts();
  return std::span(path_.data(), pathSteps_);
}

// The backward sweep: cost_[i] is the fewest bits from i to the chunk's
// end, next_[i] the step that starts that path.
//
// A choice is packed as cost << 32 | length << 16 | distance, so that the
// cheapest is a plain minimum (no branch to mispredict), the shorter step
// winning a tie. The cost tables and cost_ hold their parts of it ready
// packed, so that a choice is three loads and two additions.
void NearOptimalParser::sweep(const std::uint8_t* bytes) {
  const unsigned n = positions_;
  cost_[n] = 0;
  const ParseStep* nextMatches = matches_.data() + matchesInChunk_;  // where position i + 1's begin
  std::uint64_t costAfter = 0;  // cost_[i + 1], kept at hand: the literal's cost adds to it at every position
  for (unsigned i = n; i-- > 0;) {
    std::uint64_t best = costs_.literal[bytes[i]] + costAfter;
    const ParseStep* m = nextMatches - matchCount_[i];
    nextMatches = m;
    unsigned length = kMinMatch;
    const unsigned reach = n - i;  // a match ends inside the chunk
    for (const ParseStep* end = m + matchCount_[i]; m != end; ++m) {
      const std::uint64_t distancePart = costs_.distance[distanceCodeOf(m->distance - 1u)] | m->distance;
      const unsigned last = std::min<unsigned>(m->length, reach);
      const auto consider = [&](unsigned l) {
        best = std::min(best, costs_.length[l] + distancePart + cost_[i + l]);
      };
      for (const unsigned dense = std::min(last, kEveryLengthUpTo); length <= dense; ++length) consider(length);
      if (length <= last) {
        consider(last);
        length = last + 1;
      }
    }
    costAfter = best & kCostMask;
    cost_[i] = costAfter;
    next_[i] = {static_cast<std::uint16_t>(best >> 16), static_cast<std::uint16_t>(best)};
  }
}

// Walks the chosen path into path_, a run of literals as one step, and
// counts its symbols.
void NearOptimalParser::followPath(const std::uint8_t* bytes) {
  literalFreq_.fill(0);
  distanceFreq_.fill(0);
  literalFreq_[kEndBlock] = 1;
  const unsigned n = positions_;
  unsigned steps = 0;
  for (unsigned i = 0; i < n;) {
    const ParseStep s = next_[i];
    if (s.distance == 0) {
      const unsigned start = i;
      do ++literalFreq_[bytes[i++]];
      while (i < n && next_[i].distance == 0);
      path_[steps++] = {static_cast<std::uint16_t>(i - start), 0};
    } else {
      ++literalFreq_[kLiterals + 1 + kCodeTables.lengthCode[s.length - kMinMatch]];
      ++distanceFreq_[distanceCodeOf(s.distance - 1u)];
      path_[steps++] = s;
      i += s.length;
    }
  }
  pathSteps_ = steps;
}

// The path of a chunk without matches: one run of literals.
void NearOptimalParser::takeAllLiterals(const std::uint8_t* bytes) {
  literalFreq_.fill(0);
  distanceFreq_.fill(0);
  literalFreq_[kEndBlock] = 1;
  for (unsigned i = 0; i < positions_; ++i) ++literalFreq_[bytes[i]];
  path_[0] = {static_cast<std::uint16_t>(positions_), 0};
  pathSteps_ = positions_ != 0 ? 1 : 0;
}

// Code lengths for the counts, each count raised by one so that a symbol
// the last parse did not use still has a (long) code and a finite cost.
void NearOptimalParser::setCosts() {
  std::array<std::uint32_t, kLCodes> lf;
  std::array<std::uint32_t, kDCodes> df;
  for (int s = 0; s < kLCodes; ++s) lf[s] = literalFreq_[s] + 1;
  for (int s = 0; s < kDCodes; ++s) df[s] = distanceFreq_[s] + 1;
  std::array<std::uint8_t, kLCodes> ll{};
  std::array<std::uint8_t, kDCodes> dl{};
  buildCodeLengths(lf, kMaxBits, ll);
  buildCodeLengths(df, kMaxBits, dl);
  for (int c = 0; c < kLiterals; ++c) costs_.literal[c] = packLiteral(ll[c]);
  for (unsigned len = kMinMatch; len <= 258; ++len) {
    const unsigned code = kCodeTables.lengthCode[len - kMinMatch];
    costs_.length[len] = packLength(ll[kLiterals + 1 + code] + kExtraLengthBits[code], len);
  }
  for (int c = 0; c < kDCodes; ++c) costs_.distance[c] = packCost(dl[c] + kExtraDistanceBits[c]);
}

// Before any statistics: literals at 8 bits, length and distance symbols
// at about the lengths a typical block gives them, plus their extra bits.
void NearOptimalParser::setFixedEstimates() {
  costs_.literal.fill(packLiteral(8));
  for (unsigned len = kMinMatch; len <= 258; ++len) {
    const unsigned code = kCodeTables.lengthCode[len - kMinMatch];
    costs_.length[len] = packLength(6 + kExtraLengthBits[code], len);
  }
  for (int c = 0; c < kDCodes; ++c) costs_.distance[c] = packCost(5 + kExtraDistanceBits[c]);
}

}  // namespace tx::zip::deflate
