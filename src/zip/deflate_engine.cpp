#include "zip/deflate_engine.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "zip/deflate_block.h"
#include "zip/deflate_pieces.h"
#include "zip/match_finder.h"
#include "zip/near_optimal_parser.h"
#include "zip/processor_clones.h"

namespace tx::zip {

using namespace deflate;

static_assert(kDeflateLevels[1].hashBits == kFastHashBits, "level 1 clears the table its hash fills");

// Everything one stream of compression needs: the window and hash tables,
// the symbol buffers, the block coder and the bit writer. One compresses a
// whole member, or one piece of a member that is compressed on both cores.
struct DeflateEngine::Compressor {
  MatchBuffers matchBuffers;
  SymbolBuffers symbolBuffers;
  MatchFinder finder;
  BlockCoder coder;
  BitWriter out;
  MemberOutcome outcome;
  std::unique_ptr<NearOptimalParser> parser;  // made when a level that parses this way first runs
  DeflateSource* source = nullptr;
  unsigned maxLazy = 0;
  MatchFinder::Walk textWalk, binaryWalk;  // the searches for either kind of data (sampleData)
  unsigned nextSample = 0;
  PieceEnd end = PieceEnd::member;

  // The near-optimal level's blocks outgrow the window, so the input of
  // the block being gathered is held here as well, for a block that goes
  // stored. It covers window positions [start, start + size), up to the
  // chunk being parsed; a block whose start it no longer covers (its input
  // passed kHeldLimit) cannot go stored, and is coded.
  struct HeldInput {
    std::vector<std::uint8_t> bytes;
    std::int64_t start = 0;  // the window position of bytes[0]; negative once slid past
    bool used = false;
  } held;
  static constexpr std::size_t kHeldLimit = std::size_t{2} << 20;

  // Compresses what `source` delivers into `sink`. The first
  // `historyBytes` are history only: later matches may refer to them, but
  // they are not coded (the piece before codes them).
  MemberOutcome run(const DeflateLevel& params, std::uint16_t textKind, DeflateSource& input, DeflateSink& sink,
                    std::size_t historyBytes, PieceEnd pieceEnd) {
    source = &input;
    end = pieceEnd;
    held.used = false;
    maxLazy = params.maxLazy;
    // Three-byte matches further back than kTooFar seldom pay in text but
    // do in program files, so the lazy levels take them in binary data
    // alone; level 9's parser prices every match it is offered, and is
    // offered them everywhere (match_finder.h, "Why kTooFar is 4096").
    const unsigned textReach = params.matching == Matching::nearOptimal ? kMaxDistance : kTooFar;
    textWalk = {params.maxChain, params.goodLength, textReach};
    binaryWalk = {params.maxChainBinary != 0 ? params.maxChainBinary : params.maxChain,
                  params.goodLengthBinary != 0 ? params.goodLengthBinary : params.goodLength, kMaxDistance};
    outcome = MemberOutcome{};
    outcome.textKind = textKind;
    finder.start(matchBuffers, params.hashBits, params.matching != Matching::fast);
    finder.use(textWalk);
    finder.niceMatch = params.niceLength;
    out.start(sink);
    coder.startMember(symbolBuffers, out, pieceEnd == PieceEnd::member,
                      params.cheapestCut ? kCheapestCutting : kPlainCutting);
    takeHistory(historyBytes);
    switch (params.matching) {
      case Matching::fast: deflateFast(); break;
      case Matching::greedy: deflateGreedy(); break;
      case Matching::nearOptimal: deflateNearOptimal(); break;
      default: deflateLazy(); break;
    }
    return outcome;
  }

  // Tops the lookahead up to `wanted` bytes while input lasts, sliding the
  // window first when strstart has reached its upper half's limit.
  void fillWindow(unsigned wanted) {
    MatchFinder& f = finder;
    do {
      if (f.strstart >= kWindowSize + kMaxDistance) {
        f.slide();
        nextSample = nextSample > kWindowSize ? nextSample - kWindowSize : 0;
        held.start -= kWindowSize;
      }
      if (f.endOfInput) return;
      std::uint8_t* end = f.b->window + f.strstart + f.lookahead;
      const std::size_t room = kWindowBuffer - f.strstart - f.lookahead;
      const std::size_t n = source->read(std::span(end, room));
      if (n == 0) {
        f.endOfInput = true;
        // Zeros behind the data keep the match search's reads past the end
        // independent of earlier contents.
        std::memset(end, 0, std::min<std::size_t>(room + kWindowSlack, kMaxMatch + kWindowSlack));
      }
      f.lookahead += static_cast<unsigned>(n);
    } while (f.lookahead < wanted && !f.endOfInput);
  }

  void refill() {
    if (finder.lookahead < kMinLookahead) fillWindow(kMinLookahead);
  }

  // Reads the history and enters its positions into the hash tables.
  void takeHistory(std::size_t historyBytes) {
    MatchFinder& f = finder;
    const auto history = static_cast<unsigned>(std::min<std::size_t>(historyBytes, kWindowSize));
    fillWindow(history + kMinLookahead);
    const unsigned entered = std::min(history, f.lookahead);
    if (f.chains) {
      for (unsigned pos = 0; pos < entered; ++pos) f.insert(pos);
    } else {
      for (unsigned pos = 0; pos < entered; ++pos) f.enterFast(pos, MatchFinder::load64(f.b->window + pos));
    }
    f.strstart = entered;
    f.lookahead -= entered;
    f.blockStart = entered;
    nextSample = entered + kSampleEvery;
  }

  const std::uint8_t* blockBytes() const {
    const std::int64_t blockStart = finder.blockStart;
    if (held.used) return blockStart >= held.start ? held.bytes.data() + (blockStart - held.start) : nullptr;
    return blockStart >= 0 ? finder.b->window + blockStart : nullptr;
  }

  // Adds the `length` bytes at strstart to the held input, first letting
  // go of what the blocks sent no longer need.
  void holdInput(unsigned length) {
    const MatchFinder& f = finder;
    const std::int64_t from = f.strstart;
    if (held.start + static_cast<std::int64_t>(held.bytes.size()) != from) {
      held.bytes.clear();
      held.start = from;
    }
    const std::int64_t unneeded = std::min<std::int64_t>(f.blockStart, from) - held.start;
    if (unneeded > 0 && static_cast<std::size_t>(unneeded) * 2 >= held.bytes.size()) {
      held.bytes.erase(held.bytes.begin(), held.bytes.begin() + unneeded);
      held.start += unneeded;
    }
    if (held.bytes.size() + length > kHeldLimit) {
      held.bytes.clear();
      held.start = from;
    }
    held.bytes.insert(held.bytes.end(), f.b->window + from, f.b->window + from + length);
  }
  std::uint64_t blockLength() const {
    return static_cast<std::uint64_t>(static_cast<std::int64_t>(finder.strstart) - finder.blockStart);
  }

  // After a tally that asked for it: the coder may send a block.
  void maybeEndBlock(bool asked) {
    if (asked) finder.blockStart += static_cast<std::int64_t>(coder.endBlockIfDue(blockBytes(), blockLength(), outcome));
  }

  // The last block of the stream or piece.
  void finish() {
    coder.flushBlock(blockBytes(), blockLength(), end != PieceEnd::piece, outcome);
    if (end == PieceEnd::piece) coder.alignPiece();
  }

  // Level 1: one slot per hash and no chains; each position takes the
  // match at its slot, if any, or, when that one is short, the longer match
  // of the next position. The scan for the next match enters and
  // probes positions in a tight loop and leaves the literals it passed to
  // be counted in one go. A stretch where nothing matches is probed ever
  // more sparsely (the bytes in between go as literals), so incompressible
  // data passes quickly; the block coder then sends it as a stored block.
  // The matches found while a full lookahead lies ahead are coded without
  // leaving the scan; the window is topped up only when it runs short.
  TX_ALSO_FOR_NEWER_PROCESSORS void deflateFast() {
    MatchFinder& f = finder;
    const std::uint8_t* const window = f.b->window;
    unsigned misses = 0;
    refill();
    while (f.lookahead != 0) {
      const unsigned end = f.strstart + f.lookahead;
      // Positions before scanEnd have a full lookahead behind them (at the
      // end of the input: four bytes to hash); the rest wait for a refill.
      const unsigned scanEnd = !f.endOfInput ? end - kMinLookahead + 1 : f.lookahead >= 4 ? end - 3 : f.strstart;
      unsigned pos = f.strstart;
      while (pos < scanEnd) {
        FastMatch match = probeFast(window, pos);
        if (match.length != 0) {
          // A short match is held while the next position is probed (which
          // enters it); a longer match there sends this byte as a literal.
          // Before scanEnd the next position has its lookahead too, however
          // the input was read; only at the input's end must it have four
          // bytes.
          if (match.length < kFastLazyBelow && (!f.endOfInput || pos + 1 < scanEnd)) {
            const FastMatch next = probeFast(window, pos + 1);
            if (next.length > match.length) {
              match = next;
              ++pos;
            }
          }
          const unsigned length = std::min(match.length, end - pos);
          tallyLiteralsUpTo(pos);
          const bool asked = coder.tallyMatch(pos - match.candidate, length - kMinMatch);
          enterMatchPositions(length);
          f.strstart += length;
          f.lookahead -= length;
          misses = 0;
          maybeEndBlock(asked);
          pos = f.strstart;
          continue;
        }
        pos += std::min(1 + (misses++ >> kFastSkipShift), kFastMaxStep);
      }
      tallyLiteralsUpTo(f.endOfInput ? end : std::min(pos, end));
      refill();
    }
    finish();
  }
  // A match shorter than this is held while the next position is probed,
  // as the lazy levels do at every match but in one probe: on the
  // benchmark's text, mix and program files it saved 1.3-2.9 % of the size
  // for 7-10 % of the speed.
  // Matches of eight bytes or more, whose length the first compare does
  // not tell, are taken at once: they seldom lose to the next position's.
  static constexpr unsigned kFastLazyBelow = 8;

  struct FastMatch {
    unsigned length;     // 0: none
    unsigned candidate;  // where it starts
  };
  // Enters pos and returns the match at the position its slot held, or a
  // length of 0 when that one's first four bytes differ or it is out of
  // reach.
  [[gnu::always_inline]] FastMatch probeFast(const std::uint8_t* window, unsigned pos) {
    // The eight bytes here serve the hash, the test of the candidate's
    // first four bytes and, for a match shorter than eight, its length.
    const std::uint64_t here = MatchFinder::load64(window + pos);
    const unsigned candidate = finder.enterFast(pos, here);
    const std::uint64_t diff = MatchFinder::load64(window + candidate) ^ here;
    // An empty slot's 0 is tested like a position (window[0] is always
    // input); the distance must be 1 up to kMaxDistance - 1.
    if (static_cast<std::uint32_t>(diff) != 0 || pos - candidate - 1 >= kMaxDistance - 1) return {0, 0};
    const unsigned found = diff != 0 ? static_cast<unsigned>(__builtin_ctzll(diff)) >> 3
                                     : MatchFinder::matchLength(window + pos, window + candidate, 8);
    return {found, candidate};
  }

  static constexpr unsigned kFastSkipShift = 4;  // every 16 misses in a row, one more byte per probe
  static constexpr unsigned kFastMaxStep = 16;

  // Enters the positions inside the match at strstart into the table: its
  // first three and last four, which are all of them in a match of up to
  // seven bytes (level 1's matches have at least four; a position entered
  // twice is entered once). The table then knows where a match begins and
  // what leads up to its end, where the next match most often starts, and a
  // long match costs no more than a short one; the seven entries in a fixed
  // order leave no loop count for the processor to mispredict. Against the
  // first two and last two, the three more entries made text 1.1 % smaller
  // and the mix, ELF and program files 0.4-0.5 %, for about 2 % of the
  // speed. Entering every byte of long matches would find a little more
  // (text 1.8 % more), but cost a fifth of the speed, and level 1 is the
  // level chosen for speed.
  void enterMatchPositions(unsigned length) {
    MatchFinder& f = finder;
    for (const unsigned k : {1u, 2u, 3u, length - 4, length - 3, length - 2, length - 1}) f.enterOnly(f.strstart + k);
  }

  // Counts the bytes from strstart up to `pos` as literals, ending blocks
  // at the check points they pass.
  void tallyLiteralsUpTo(unsigned pos) {
    MatchFinder& f = finder;
    while (f.strstart < pos) {
      bool asked = false;
      const unsigned n = coder.tallyLiterals(std::span(f.b->window + f.strstart, pos - f.strstart), asked);
      f.strstart += n;
      f.lookahead -= n;
      maybeEndBlock(asked);
    }
  }

  // Levels 2-3: every position takes the longest match found at once.
  void deflateGreedy() {
    MatchFinder& f = finder;
    refill();
    while (f.lookahead != 0) {
      const Candidates candidates = f.insert(f.strstart);
      unsigned matchLength = 0;
      if (candidates.chain != 0 || candidates.near != 0) matchLength = f.longestMatch(candidates, kMinMatch - 1);
      bool asked;
      if (matchLength >= kMinMatch) {
        asked = coder.tallyMatch(f.strstart - f.matchStart, matchLength - kMinMatch);
        f.lookahead -= matchLength;
        // A short match has every position it covers entered; a long one
        // only its last, to keep the pace.
        if (matchLength <= maxLazy) {
          for (unsigned k = 1; k < matchLength; ++k) f.insert(f.strstart + k);
        } else {
          f.insert(f.strstart + matchLength - 1);
        }
        f.strstart += matchLength;
      } else {
        asked = coder.tallyLiteral(f.b->window[f.strstart]);
        --f.lookahead;
        ++f.strstart;
      }
      maybeEndBlock(asked);
      refill();
    }
    finish();
  }

  // Sends the `n` bytes before strstart as literals.
  void tallyLiteralsBefore(unsigned n) {
    const unsigned here = finder.strstart;
    finder.strstart -= n;
    finder.lookahead += n;
    tallyLiteralsUpTo(here);
  }

  // Program files and tables have long hash chains of short, repeated byte
  // patterns (zeros, opcodes, small numbers), where a deep first walk finds
  // little that a shallow one missed; text repays the depth. Their matches
  // are short, though, and the walk one position past a held match of four
  // to seven bytes finds a longer one often enough to be worth a full
  // depth there, where text's long matches make it worth a quarter. So every
  // kSampleEvery positions the bytes just passed are sampled, and where
  // more than one in kBinaryZeros is a zero byte, the walk takes the
  // level's depth and good length for binary data, and three-byte matches
  // are taken at any distance (match_finder.h, "Why kTooFar is 4096"). The
  // sample lies behind the cursor, so the choice depends on the input
  // alone, never on how it was read.
  static constexpr unsigned kSampleEvery = 4096;
  static constexpr unsigned kBinaryZeros = 16;
  void sampleData() {
    MatchFinder& f = finder;
    const std::uint8_t* const end = f.b->window + f.strstart;
    const auto zeros = static_cast<unsigned>(std::count(end - kSampleEvery, end, std::uint8_t{0}));
    f.use(zeros > kSampleEvery / kBinaryZeros ? binaryWalk : textWalk);
    nextSample = f.strstart + kSampleEvery;
  }

  // How many positions past a held match the lazy levels search. Two
  // gained 0.1-0.4 % of size over one on text and mix (nothing on program
  // files) and cost a quarter to two fifths of the speed; level 9's
  // near-optimal parser gains more for less.
  static constexpr unsigned kLookAhead = 1;

  static constexpr unsigned kSparseAfter = 256;
  static constexpr unsigned kSparseStride = 4;

  // Levels 4-8: a match found at a position is held while the next
  // position is searched; the next one's match replaces it (the held
  // position's byte going as a literal) when it is better, and the search
  // moves on again. Otherwise the held match is taken.
  //
  //   cursor:  p      p+1     p+2
  //            [held]  search: better? -> literal p, hold p+1's match
  //                            no      -> take the match at p
  //
  // "Better" weighs length against distance: a byte of length is worth
  // about four bits, a doubling of the distance about one (its extra
  // bits). So a match one byte longer wins unless it lies more than eight
  // times further back, and one of the same length wins only when it is
  // at least eight times nearer. A match of maxLazy bytes or more is taken
  // without looking on: the next one could hardly gain enough to be worth
  // a search. Looking on, the walk starts from the held length, which cuts
  // it short (MatchFinder::longestMatch).
  void deflateLazy() {
    MatchFinder& f = finder;
    unsigned literalRun = 0;  // positions in a row where no match was found
    refill();
    while (f.lookahead != 0) {
      if (f.strstart >= nextSample) sampleData();
      const Candidates candidates = f.insert(f.strstart);
      f.prefetchHead(f.strstart + 1);
      unsigned length = 0;
      // Deep inside a stretch where nothing matched, only every
      // kSparseStride-th position is searched (all are still entered).
      const bool searchHere = literalRun < kSparseAfter || f.strstart % kSparseStride == 0;
      if ((candidates.chain != 0 || candidates.near != 0) && searchHere)
        length = f.longestMatch(candidates, kMinMatch - 1);
      unsigned distance = f.strstart - f.matchStart;
      if (length < kMinMatch || (length == kMinMatch && distance > f.tooFar)) {
        ++literalRun;
        const bool asked = coder.tallyLiteral(f.b->window[f.strstart]);
        ++f.strstart;
        --f.lookahead;
        maybeEndBlock(asked);
        refill();
        continue;
      }
      literalRun = 0;
      // Hold the match at strstart and look on while it pays: `ahead` is
      // how far the search has moved past the held match's start.
      unsigned ahead = 0;
      while (length < maxLazy && ahead < kLookAhead) {
        ++ahead;
        ++f.strstart;
        --f.lookahead;
        refill();
        const Candidates next = f.insert(f.strstart);
        if (next.chain == 0) continue;
        const unsigned nextLength = f.longestMatch(next, length - 1);
        if (nextLength < length) continue;
        const unsigned nextDistance = f.strstart - f.matchStart;
        // Each literal sent before the new match must be paid for.
        const int gain = 4 * static_cast<int>(nextLength - length) + std::bit_width(distance) -
                         std::bit_width(nextDistance) - 4 * static_cast<int>(ahead - 1);
        if (gain <= 2) continue;
        tallyLiteralsBefore(ahead);
        length = nextLength;
        distance = nextDistance;
        ahead = 0;
      }
      // Take the held match; the positions up to strstart are entered.
      const unsigned start = f.strstart - ahead;
      const bool asked = coder.tallyMatch(distance, length - kMinMatch);
      f.prefetchHead(start + length);
      for (unsigned pos = f.strstart + 1; pos < start + length; ++pos) f.insert(pos);
      f.lookahead -= start + length - f.strstart;
      f.strstart = start + length;
      maybeEndBlock(asked);
      refill();
    }
    finish();
  }
  static constexpr unsigned kParserSparseAfter = 64;
  static constexpr unsigned kParserSparseStride = 8;
  // A position more than kInsideFrom bytes before the end of a match
  // found earlier is searched with a kInsideDivisor-th of the chain.
  static constexpr unsigned kInsideFrom = 16;
  static constexpr unsigned kInsideDivisor = 4;

  // Level 9: the input goes in chunks to the near-optimal parser. For
  // each position of a chunk the match finder collects one match per
  // length it improved to; the parser then chooses the chunk's literals and
  // matches, which go to the block coder as the other levels' do.
  void deflateNearOptimal() {
    MatchFinder& f = finder;
    if (!parser) parser = std::make_unique<NearOptimalParser>();
    NearOptimalParser& p = *parser;
    p.startMember();
    held.used = true;
    held.bytes.reserve(kHeldLimit);
    held.bytes.clear();
    held.start = f.strstart;
    FoundMatches found{};
    unsigned literalRun = 0;  // positions in a row where no match was found
    const unsigned fullChain = f.maxChain, insideChain = std::max(1u, fullChain / kInsideDivisor);
    unsigned matchLeft = 0;   // positions to the furthest end of a match found so far
    refill();
    while (f.lookahead != 0) {
      p.startChunk();
      unsigned covered = 0;  // positions ahead inside a long match already found
      while (p.positions() < NearOptimalParser::kChunk && f.lookahead != 0) {
        const Candidates candidates = f.insert(f.strstart);
        f.prefetchHead(f.strstart + 1);
        unsigned n = 0;
        // As at the lazy levels, a stretch without matches is searched
        // sparsely, here sooner and sparser: every position costs the
        // parser as well, and on photos its search found next to nothing.
        const bool searchHere = literalRun < kParserSparseAfter || f.strstart % kParserSparseStride == 0;
        if (covered != 0) {
          --covered;
        } else if ((candidates.chain != 0 || candidates.near != 0) && searchHere) {
          // Well inside a match found before, a short walk finds what
          // matters: the rest of that match, or a longer one close by.
          f.maxChain = matchLeft > kInsideFrom ? insideChain : fullChain;
          f.longestMatch(candidates, kMinMatch - 1, [&](unsigned length, unsigned position) {
            if (length < kMinMatch || (n != 0 && length <= found[n - 1].length)) return;
            found[n++] = {static_cast<std::uint16_t>(length), static_cast<std::uint16_t>(f.strstart - position)};
          });
          if (n != 0 && found[n - 1].length >= f.niceMatch) covered = found[n - 1].length - 1;
          if (n != 0) matchLeft = std::max<unsigned>(matchLeft, found[n - 1].length);
        }
        literalRun = n != 0 || covered != 0 ? 0 : literalRun + 1;
        p.addPosition(found, n);
        ++f.strstart;
        --f.lookahead;
        matchLeft -= matchLeft != 0;
        refill();
      }
      // Back to the chunk's start (a slide moved it, never out of the
      // window), then forward along the chosen path.
      const unsigned chunk = p.positions();
      f.strstart -= chunk;
      f.lookahead += chunk;
      holdInput(chunk);
      for (const ParseStep step : p.solve(f.b->window + f.strstart)) {
        if (step.distance == 0) {
          tallyLiteralsUpTo(f.strstart + step.length);
          continue;
        }
        const bool asked = coder.tallyMatch(step.distance, step.length - kMinMatch);
        f.strstart += step.length;
        f.lookahead -= step.length;
        maybeEndBlock(asked);
      }
    }
    finish();
  }
};

DeflateEngine::DeflateEngine(unsigned threads) : threads_(std::max(1u, threads)) {}
DeflateEngine::~DeflateEngine() = default;

unsigned DeflateEngine::defaultThreads() { return std::clamp(std::thread::hardware_concurrency(), 1u, 2u); }

std::size_t DeflateEngine::bufferBytes() {
  return sizeof(Compressor) + std::size_t{kPlainCutting.maxSymbols} * sizeof(std::uint32_t);
}

DeflateEngine::Compressor& DeflateEngine::compressor(std::size_t index) {
  while (compressors_.size() <= index) compressors_.push_back(std::make_unique<Compressor>());
  return *compressors_[index];
}

std::uint64_t DeflateEngine::compress(int level, TZipHeaderInfo& header, DeflateSource& source, DeflateSink& sink,
                                      std::optional<std::uint64_t> sizeHint) {
  level = std::clamp(level, 1, 9);
  const DeflateLevel& params = kDeflateLevels[level];
  header.GeneralPurposeFlags |= params.headerFlags;

  MemberOutcome outcome;
  std::uint64_t bytesOut = 0;
  if (threads_ > 1 && sizeHint && *sizeHint >= kPiecesFrom) {
    const auto work = [&](std::size_t worker, const Piece& piece, DeflateSink& pieceSink) {
      SpanSource pieceSource(piece.bytes);
      return compressor(worker).run(params, header.InternalAttributes, pieceSource, pieceSink, piece.historyBytes,
                                    piece.end);
    };
    if (!pool_) pool_ = std::make_unique<PiecePool>(threads_);
    // Every worker's compressor exists before the pieces start.
    for (unsigned k = 0; k < threads_; ++k) compressor(k);
    const PieceResult result = pool_->compress(source, sink, work);
    outcome = result.outcome;
    bytesOut = result.bytesOut;
  } else {
    Compressor& c = compressor(0);
    outcome = c.run(params, header.InternalAttributes, source, sink, 0, PieceEnd::member);
    bytesOut = c.out.bytesOut();
  }
  if (header.InternalAttributes == kAttributesUndecided) header.InternalAttributes = outcome.textKind;
  if (outcome.storedWhole) header.CompressionMethod = kMethodStored;
  return bytesOut;
}

}  // namespace tx::zip
