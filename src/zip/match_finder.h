#pragma once
// The match finder of the deflate engine: the sliding window, the hash
// chains and the longest-match search.
//
// Invariants between steps:
//  - window[strstart, strstart + lookahead) is input not yet coded; the
//    32768 bytes before strstart are the history that matches may reach
//    (at most kMaxDistance = 32506 bytes back).
//  - head[h] is the latest position whose 3 bytes hash to h, prev[p & mask]
//    the position before p with the same hash; 0 means none, so position 0
//    is never a match candidate.
//  - strstart < kWindowSize + kMaxDistance whenever a match is searched:
//    the window slides down by 32768 bytes once strstart reaches that
//    point, and hash entries that fall below the start become empty.
//  - At least kMinLookahead bytes are ahead while input lasts; at the end
//    of the input the bytes behind the data are zero.
#include <algorithm>
#include <cstdint>
#include <cstring>

namespace tx::zip::deflate {

inline constexpr unsigned kWindowSize = 0x8000;         // history: 32 KiB
inline constexpr unsigned kWindowMask = kWindowSize - 1;
inline constexpr unsigned kWindowBuffer = 2 * kWindowSize;  // 64 KiB buffer
inline constexpr unsigned kMinMatch = 3;
inline constexpr unsigned kMaxMatch = 258;
inline constexpr unsigned kMinLookahead = kMaxMatch + kMinMatch + 1;  // 262
inline constexpr unsigned kMaxDistance = kWindowSize - kMinLookahead;  // 32506
inline constexpr unsigned kHashBits = 15;
inline constexpr unsigned kHashSize = 1u << kHashBits;
inline constexpr unsigned kHashMask = kHashSize - 1;
inline constexpr unsigned kHashShift = 5;  // each new byte shifts the hash by 5 bits
inline constexpr unsigned kTooFar = 4096;  // lazy matching drops 3-byte matches further back
// Room behind the window for the word-wise comparison to read past a
// match's end.
inline constexpr unsigned kWindowSlack = 16;

struct MatchBuffers {
  std::uint8_t window[kWindowBuffer + kWindowSlack];
  std::uint16_t head[kHashSize];
  std::uint16_t prev[kWindowSize];
};

struct MatchFinder {
  MatchBuffers* b = nullptr;
  unsigned strstart = 0;
  unsigned lookahead = 0;
  unsigned matchStart = 0;
  unsigned hash = 0;  // rolling hash of the 3 bytes at the last position entered
  std::int64_t blockStart = 0;  // start of the current block; negative once it slid out
  bool endOfInput = false;

  // Parameters of the level.
  unsigned maxChain = 0, goodMatch = 0, niceMatch = 0;

  void start(MatchBuffers& buffers) {
    b = &buffers;
    std::memset(b->head, 0, sizeof b->head);
    std::memset(b->prev, 0, sizeof b->prev);
    strstart = lookahead = matchStart = 0;
    blockStart = 0;
    endOfInput = false;
  }

  static std::uint16_t load16(const std::uint8_t* p) {
    std::uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
  }
  static std::uint64_t load64(const std::uint8_t* p) {
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
  }

  // Starts the rolling hash over again at pos: it takes in the bytes at pos
  // and pos + 1, so that the next insert may be at pos.
  void restartHash(unsigned pos) {
    const std::uint8_t* w = b->window + pos;
    hash = ((unsigned{w[0]} << kHashShift) ^ w[1]) & kHashMask;
  }

  // Enters pos into its hash chain and returns the previous head. pos is
  // the position after the last one entered (or the one given to
  // restartHash): its hash is the previous one shifted by 5 bits with the
  // byte at pos + 2 coming in, and the byte before pos leaves the 15 bits.
  unsigned insert(unsigned pos) {
    hash = ((hash << kHashShift) ^ b->window[pos + 2]) & kHashMask;
    const unsigned previousHead = b->head[hash];
    b->prev[pos & kWindowMask] = static_cast<std::uint16_t>(previousHead);
    b->head[hash] = static_cast<std::uint16_t>(pos);
    return previousHead;
  }

  // Number of equal bytes at a and b, from `from` up to kMaxMatch.
  static unsigned matchLength(const std::uint8_t* a, const std::uint8_t* c, unsigned from) {
    unsigned len = from;
    while (len < kMaxMatch) {
      const std::uint64_t diff = load64(a + len) ^ load64(c + len);
      if (diff != 0) return std::min(len + (static_cast<unsigned>(__builtin_ctzll(diff)) >> 3), kMaxMatch);
      len += 8;
    }
    return kMaxMatch;
  }

  // Follows the chain from curMatch for the longest match at strstart
  // longer than prevLength; sets matchStart and returns its length
  // (prevLength when none is longer), never more than the lookahead.
  //
  // Most candidates fail at once, so the walk is kept tight: a candidate
  // is first tested on the two bytes that end a match one byte longer than
  // the best so far (a pointer that already includes that offset), then on
  // its first two bytes, and only then compared word by word. The
  // position is a full-width index so that it addresses the window without
  // widening.
  unsigned longestMatch(std::size_t curMatch, unsigned prevLength) {
    unsigned chain = maxChain;
    if (prevLength >= goodMatch) chain >>= 2;
    const unsigned nice = std::min(niceMatch, lookahead);
    const std::uint8_t* const window = b->window;
    const std::uint16_t* const prev = b->prev;
    const std::uint8_t* const scan = window + strstart;
    const unsigned limit = strstart > kMaxDistance ? strstart - kMaxDistance : 0;
    const std::uint16_t scanStart = load16(scan);
    unsigned best = prevLength;
    const std::uint8_t* endOfBest = window + best - 1;  // + a candidate: its bytes best-1 and best
    std::uint16_t scanEnd = load16(scan + best - 1);
    do {
      // Equal first two bytes and equal hash mean an equal third byte.
      if (load16(endOfBest + curMatch) == scanEnd && load16(window + curMatch) == scanStart) {
        const unsigned len = matchLength(scan, window + curMatch, 3);
        if (len > best) {
          matchStart = static_cast<unsigned>(curMatch);
          best = len;
          if (len >= nice) break;
          endOfBest = window + best - 1;
          scanEnd = load16(scan + best - 1);
        }
      }
      curMatch = prev[curMatch & kWindowMask];
    } while (curMatch > limit && --chain != 0);
    return std::min(best, lookahead);
  }

  // Moves the upper half of the window down and the hash entries with it.
  void slide() {
    std::memcpy(b->window, b->window + kWindowSize, kWindowSize);
    matchStart -= kWindowSize;
    strstart -= kWindowSize;
    blockStart -= kWindowSize;
    const auto down = [](std::uint16_t& p) { p = static_cast<std::uint16_t>(p >= kWindowSize ? p - kWindowSize : 0); };
    std::for_each(std::begin(b->head), std::end(b->head), down);
    std::for_each(std::begin(b->prev), std::end(b->prev), down);
  }
};

}  // namespace tx::zip::deflate
