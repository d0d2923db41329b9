#pragma once
// The match finder of the deflate engine: the sliding window, the hash
// tables and the longest-match search.
//
// What it looks for
// -----------------
// Deflate codes the input as literals and back-references: "the next L
// bytes (3..258) equal those D bytes back (1..32768)". The finder answers,
// for the cursor position, "which earlier position starts the longest
// run of bytes equal to the bytes here?", as well as it can in the time a
// level allows.
//
// Two tables lead to candidates
// -----------------------------
//
//   window  ... a b c d x ... a b c d y ...... a b c e ..... [a b c d z]
//               ^ p1          ^ p2             ^ p3           ^ cursor
//
//   head4[hash(abcd)] = p2 --prev--> p1 --prev--> 0 (end of chain)
//   head3[hash(abc)]  = p3     (one slot: only the latest position)
//
// - Hash chains keyed on 4 bytes. `head4` maps a hash of the four bytes at
//   a position to the latest position with that hash; `prev[p]` links p to
//   the position before it with the same hash. Walking head4 -> prev -> ...
//   visits earlier occurrences, nearest first. Keying on four bytes rather
//   than deflate's minimum of three keeps the chains short and makes nearly
//   every candidate a real match of four bytes or more: on three-byte keys
//   most candidates turn out to differ within their first four bytes, and
//   the walk spends its steps rejecting them.
// - A single-slot table keyed on 3 bytes. Three-byte matches are worth
//   little and only when near (below), so one slot per hash, holding the
//   latest position, is enough to find them; it is asked only when the
//   chains found nothing of four bytes.
// Both tables hold window positions as 16-bit numbers; 0 means "none", so
// position 0 is never a candidate (a byte lost once per input at most).
// Level 1 keeps head4 alone, without chains or the three-byte table, and
// keys it on four bytes (fastHash): one candidate per position, looked at
// once (enterFast), and taken when its first four bytes agree. There an
// empty slot's 0 is tested like any position (window[0] always holds
// input), and only the distance rejects it. Nor is its table moved when
// the window slides (below): every candidate's bytes are compared anyway,
// so a stale entry costs a failed test, never a wrong match. Its scan for
// the next match only probes and enters positions; the literals it passed
// are counted in one go when it stops. Inside a match it enters every
// position of a short one but only the first three and last four of a long
// one (enterOnly), and where nothing matches it probes ever more sparsely.
//
// The walk
// --------
// A candidate is first tested on the two bytes that would end a match one
// byte longer than the best so far and on its first four bytes; only a
// candidate that passes both is compared word by word. The walk stops after
// `maxChain` steps (a quarter of them when the match to beat is already
// `goodMatch` long), at the first match of `niceMatch` bytes, or at the
// first position further back than a match may reach.
//
// Greedy and lazy
// ---------------
// Greedy levels take the longest match at the cursor at once. Lazy levels
// hold it and look one position ahead first: for "abcdefgh" where "abc"
// matches at the cursor but "bcdefgh" matches one byte later, sending "a"
// as a literal and then the long match beats sending the short one. The
// engine (not the finder) runs this choice, weighing a byte of length
// against a doubling of the distance; the finder is asked for a match
// longer than `prevLength`, one less than the held match, so that a nearer
// match of the same length is found too.
//
// Why kTooFar is 4096
// -------------------
// A three-byte match costs a length code (about 7 bits) plus a distance
// code and its extra bits: 5 + 11 bits or more once the distance passes
// 4096. That is about as much as three literals (6 to 9 bits each in a
// typical block), so a far three-byte match saves nothing and spends a
// distance code that dilutes the statistics of the codes that matter. The
// three-byte table is therefore asked only for positions at most kTooFar
// back, and the lazy matcher drops a three-byte match that lies further.
// Program files are the exception, as measured: there a far three-byte
// match does pay, and the lazy levels lift the limit (tooFar) where their
// sample finds binary data. That made the programs of /usr/bin 0.2 %
// smaller and ELF files 0.1 %, where on text the same lift made the output
// 0.1 % larger. The near-optimal parser prices every match it is offered,
// so level 9 is offered them at any distance, on every kind of data.
//
// The window
// ----------
// The window buffer holds 64 KiB: 32 KiB of history below the cursor and
// the lookahead above it. When the cursor reaches kWindowSize + kMaxDistance
// the upper half moves down by 32 KiB and every table entry with it; those
// that fall below the start become empty. A match may reach back at most
// kMaxDistance bytes, so a candidate is never in the half that moved away.
//
// Level 1's table is not rewritten at a slide. It stores a position with
// bit 15 flipped once per slide so far (fastFlip) and flips it back when
// it reads one. A slide only toggles fastFlip, and an entry of the upper
// half then reads 32 KiB lower, as a moved one would:
//
//   entered before the slide at p = 40000:  stored 40000 ^ flip
//   read after it:  (40000 ^ flip) ^ (flip ^ 0x8000) = 7232 = 40000 - 32768
//
// An entry from the lower half reads as a position in the upper half,
// which the distance test rejects or whose bytes fail to match (or do
// match, which makes it a true match). Moving the whole table, 64 Ki
// entries for every 32 KiB of input, took level 1 about a tenth of its
// time on photos.
//
// Invariants between steps:
//  - window[strstart, strstart + lookahead) is input not yet coded.
//  - strstart <= kWindowSize + kMaxDistance whenever a match is searched.
//  - At least kMinLookahead bytes are ahead while input lasts; at the end
//    of the input the bytes behind the data are zero, and a match never
//    runs past the lookahead.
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
inline constexpr unsigned kMaxHash4Bits = 16;  // the largest four-byte table a level may ask for
inline constexpr unsigned kHash3Bits = 14;     // the three-byte table
inline constexpr unsigned kFastHashBits = 16;  // level 1's table (head4 without chains)
inline constexpr unsigned kTooFar = 4096;      // three-byte matches further back are not worth it
// Room behind the window for the word-wise comparison to read past a
// match's end.
inline constexpr unsigned kWindowSlack = 16;

struct MatchBuffers {
  std::uint8_t window[kWindowBuffer + kWindowSlack];
  std::uint16_t head4[1u << kMaxHash4Bits];
  std::uint16_t head3[1u << kHash3Bits];
  std::uint16_t prev[kWindowSize];
};

// The candidates for one position, taken from the tables as it was
// entered into them.
struct Candidates {
  unsigned chain;  // latest earlier position with the same four-byte hash (0: none)
  unsigned near;   // latest earlier position with the same three-byte hash (0: none)
};

struct MatchFinder {
  MatchBuffers* b = nullptr;
  unsigned strstart = 0;
  unsigned lookahead = 0;
  unsigned matchStart = 0;
  std::int64_t blockStart = 0;  // start of the current block; negative once it slid out
  bool endOfInput = false;

  // Parameters of the level.
  unsigned hash4Bits = 15, maxChain = 0, goodMatch = 0, niceMatch = 0;
  unsigned tooFar = kTooFar;  // three-byte matches further back than this are not taken

  // The parameters of a search that a level sets for one kind of data (the
  // lazy levels have one for text and one for binary data).
  struct Walk {
    unsigned maxChain = 0, goodMatch = 0, tooFar = kTooFar;
  };
  void use(const Walk& walk) {
    maxChain = walk.maxChain;
    goodMatch = walk.goodMatch;
    tooFar = walk.tooFar;
  }
  bool chains = true;  // false: head4 alone, one slot per hash (enterFast)
  unsigned fastFlip = 0;  // without chains: kWindowSize after an odd number of slides (see "The window")

  void start(MatchBuffers& buffers, unsigned hashBits, bool withChains) {
    b = &buffers;
    hash4Bits = std::min(hashBits, kMaxHash4Bits);
    chains = withChains;
    std::memset(b->head4, 0, sizeof b->head4[0] << hash4Bits);
    if (chains) {
      std::memset(b->head3, 0, sizeof b->head3);
      std::memset(b->prev, 0, sizeof b->prev);
    }
    strstart = lookahead = matchStart = 0;
    fastFlip = 0;
    blockStart = 0;
    endOfInput = false;
  }

  static std::uint16_t load16(const std::uint8_t* p) {
    std::uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
  }
  static std::uint32_t load32(const std::uint8_t* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
  }
  static std::uint64_t load64(const std::uint8_t* p) {
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
  }

  // Multiplicative hashes: the top bits of the product mix every input bit.
  static constexpr std::uint32_t kHashMultiplier = 0x1E35A7BD;
  unsigned hash4(std::uint32_t fourBytes) const { return (fourBytes * kHashMultiplier) >> (32 - hash4Bits); }
  static unsigned hash3(std::uint32_t fourBytes) { return ((fourBytes << 8) * kHashMultiplier) >> (32 - kHash3Bits); }

  // Enters pos into both tables and returns what they held before.
  [[gnu::always_inline]] Candidates insert(unsigned pos) {
    const std::uint32_t bytes = load32(b->window + pos);
    const unsigned h4 = hash4(bytes), h3 = hash3(bytes);
    const Candidates c{b->head4[h4], b->head3[h3]};
    b->prev[pos & kWindowMask] = static_cast<std::uint16_t>(c.chain);
    b->head4[h4] = static_cast<std::uint16_t>(pos);
    b->head3[h3] = static_cast<std::uint16_t>(pos);
    return c;
  }

  // Asks the processor to fetch pos's four-byte head ahead of its insert.
  void prefetchHead(unsigned pos) const { __builtin_prefetch(&b->head4[hash4(load32(b->window + pos))]); }

  // Without chains (level 1): a hash of the first four of the eight bytes
  // at a position (loaded little-endian) into kFastHashBits. A key of five
  // bytes would keep a slot from being taken over by a position that shares
  // only a four-byte prefix, which suits text; but in program files most
  // matches are four-byte ones (opcodes with a register, small addresses
  // and offsets), which a five-byte key cannot find, and their output grew
  // past zlib's level 1. Four bytes into 2^16 slots (fewer collisions than
  // 2^15) keep every kind of input at or below zlib's level-1 size. Eight
  // bytes may be read at every position hashed: the window's slack allows it.
  static unsigned fastHash(std::uint64_t eightBytes) {
    constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;
    return static_cast<unsigned>(((eightBytes << 32) * kMultiplier) >> (64 - kFastHashBits));
  }
  // Without chains: enters pos, whose eight bytes are `here`, into head4
  // alone and returns the position its slot held (an empty slot reads as
  // 0, or as kWindowSize after an odd number of slides).
  unsigned enterFast(unsigned pos, std::uint64_t here) {
    std::uint16_t& slot = b->head4[fastHash(here)];
    const unsigned previous = slot ^ fastFlip;
    slot = static_cast<std::uint16_t>(pos ^ fastFlip);
    return previous;
  }

  // Without chains: enters pos into head4 alone, for a position inside a
  // match, whose slot's old value nobody asks for.
  void enterOnly(unsigned pos) {
    b->head4[fastHash(load64(b->window + pos))] = static_cast<std::uint16_t>(pos ^ fastFlip);
  }

  // Number of equal bytes at a and c, from `from` up to kMaxMatch.
  static unsigned matchLength(const std::uint8_t* a, const std::uint8_t* c, unsigned from) {
    unsigned len = from;
    while (len < kMaxMatch) {
      const std::uint64_t diff = load64(a + len) ^ load64(c + len);
      if (diff != 0) return std::min(len + (static_cast<unsigned>(__builtin_ctzll(diff)) >> 3), kMaxMatch);
      len += 8;
    }
    return kMaxMatch;
  }

  // The oldest position a match at strstart may reach, less one (0 also
  // stands for "no position").
  unsigned reachLimit() const { return strstart > kMaxDistance ? strstart - kMaxDistance : 0; }

  // Looks for the longest match at strstart longer than prevLength; sets
  // matchStart and returns its length (prevLength when none is longer),
  // never more than the lookahead.
  //
  // Inlined into the matching loops: most calls find nothing, and a call's
  // entry and exit would cost as much as the search. The position is a
  // full-width index so that it addresses the window without widening.
  //
  // `onLonger(length, position)` hears of every match that is longer than
  // all found before it (the near-optimal parser keeps them all).
  struct NoRecord {
    void operator()(unsigned, unsigned) const {}
  };
  template <typename OnLonger = NoRecord>
  [[gnu::always_inline]] unsigned longestMatch(Candidates candidates, unsigned prevLength, OnLonger onLonger = {}) {
    const unsigned limit = reachLimit();
    const std::uint8_t* const window = b->window;
    const std::uint8_t* const scan = window + strstart;
    unsigned best = prevLength;
    std::size_t curMatch = candidates.chain;
    if (curMatch > limit) {
      unsigned chain = maxChain;
      if (prevLength >= goodMatch) chain >>= prevLength >= 2 * goodMatch ? 3 : 2;
      const unsigned nice = std::min(niceMatch, lookahead);
      const std::uint16_t* const prev = b->prev;
      const std::uint32_t scanStart = load32(scan);
      const std::uint8_t* endOfBest = window + best - 1;  // + a candidate: its bytes best-1 and best
      std::uint16_t scanEnd = load16(scan + best - 1);
      do {
        if (load16(endOfBest + curMatch) == scanEnd && load32(window + curMatch) == scanStart) {
          const unsigned len = matchLength(scan, window + curMatch, 4);
          if (len > best) {
            matchStart = static_cast<unsigned>(curMatch);
            best = len;
            onLonger(std::min(len, lookahead), matchStart);
            if (len >= nice) break;
            endOfBest = window + best - 1;
            scanEnd = load16(scan + best - 1);
          }
        }
        curMatch = prev[curMatch & kWindowMask];
      } while (curMatch > limit && --chain != 0);
    }
    if (best < kMinMatch) {
      const unsigned near = candidates.near;
      if (near > limit && strstart - near <= tooFar && ((load32(window + near) ^ load32(scan)) & 0xFFFFFF) == 0) {
        matchStart = near;
        best = kMinMatch;
        if (lookahead >= kMinMatch) onLonger(kMinMatch, near);
      }
    }
    return std::min(best, lookahead);
  }

  // Moves the upper half of the window down and the table entries with it.
  void slide() {
    std::memcpy(b->window, b->window + kWindowSize, kWindowSize);
    matchStart -= kWindowSize;
    strstart -= kWindowSize;
    blockStart -= kWindowSize;
    if (!chains) {
      fastFlip ^= kWindowSize;
      return;
    }
    slideTable(b->head4, 1u << hash4Bits);
    slideTable(b->head3, std::size(b->head3));
    slideTable(b->prev, std::size(b->prev));
  }

  // p >= kWindowSize ? p - kWindowSize : 0 for every entry, without a
  // branch and in runs of a fixed length, so that the compiler does many
  // entries at a time. Every table's size is a multiple of the run.
  static void slideTable(std::uint16_t* table, std::size_t n) {
    static_assert(kWindowSize == 1u << 15);
    constexpr std::size_t kRun = 64;
    for (std::size_t run = 0; run < n; run += kRun) {
      std::uint16_t* t = table + run;
      for (std::size_t i = 0; i < kRun; ++i) {
        const unsigned p = t[i];
        t[i] = static_cast<std::uint16_t>((p - kWindowSize) & (0u - (p >> 15)));
      }
    }
  }
};

}  // namespace tx::zip::deflate
