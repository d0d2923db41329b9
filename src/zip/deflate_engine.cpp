#include "zip/deflate_engine.h"

#include <algorithm>
#include <cstring>

#include "zip/deflate_block.h"
#include "zip/deflate_pieces.h"
#include "zip/match_finder.h"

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
  DeflateSource* source = nullptr;
  unsigned maxLazy = 0;
  PieceEnd end = PieceEnd::member;

  // Compresses what `source` delivers into `sink`. The first
  // `historyBytes` are history only: later matches may refer to them, but
  // they are not coded (the piece before codes them).
  MemberOutcome run(const DeflateLevel& params, std::uint16_t textKind, DeflateSource& input, DeflateSink& sink,
                    std::size_t historyBytes, PieceEnd pieceEnd) {
    source = &input;
    end = pieceEnd;
    maxLazy = params.maxLazy;
    outcome = MemberOutcome{};
    outcome.textKind = textKind;
    finder.start(matchBuffers, params.hashBits, params.matching != Matching::fast);
    finder.maxChain = params.maxChain;
    finder.goodMatch = params.goodLength;
    finder.niceMatch = params.niceLength;
    out.start(sink);
    coder.startMember(symbolBuffers, out, pieceEnd == PieceEnd::member);
    takeHistory(historyBytes);
    switch (params.matching) {
      case Matching::fast: deflateFast(); break;
      case Matching::greedy: deflateGreedy(); break;
      default: deflateLazy(); break;
    }
    return outcome;
  }

  // Tops the lookahead up to `wanted` bytes while input lasts, sliding the
  // window first when strstart has reached its upper half's limit.
  void fillWindow(unsigned wanted) {
    MatchFinder& f = finder;
    do {
      if (f.strstart >= kWindowSize + kMaxDistance) f.slide();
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
  }

  const std::uint8_t* blockBytes() const {
    return finder.blockStart >= 0 ? finder.b->window + finder.blockStart : nullptr;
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
  // match at its slot, if any. The scan for the next match enters and
  // probes positions in a tight loop and leaves the literals it passed to
  // be counted in one go. A stretch where nothing matches is probed ever
  // more sparsely (the bytes in between go as literals), so incompressible
  // data passes quickly; the block coder then sends it as a stored block.
  // The matches found while a full lookahead lies ahead are coded without
  // leaving the scan; the window is topped up only when it runs short.
  void deflateFast() {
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
        // The eight bytes here serve the hash, the test of the candidate's
        // first four bytes and, for a match shorter than eight, its length.
        const std::uint64_t here = MatchFinder::load64(window + pos);
        const unsigned candidate = f.enterFast(pos, here);
        const std::uint64_t diff = MatchFinder::load64(window + candidate) ^ here;
        // An empty slot's 0 is tested like a position (window[0] is always
        // input); the distance must be 1 up to kMaxDistance - 1.
        if (static_cast<std::uint32_t>(diff) == 0 && pos - candidate - 1 < kMaxDistance - 1) {
          const unsigned found = diff != 0 ? static_cast<unsigned>(__builtin_ctzll(diff)) >> 3
                                           : MatchFinder::matchLength(window + pos, window + candidate, 8);
          const unsigned length = std::min(found, end - pos);
          tallyLiteralsUpTo(pos);
          const bool asked = coder.tallyMatch(pos - candidate, length - kMinMatch);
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
  static constexpr unsigned kFastSkipShift = 4;  // every 16 misses in a row, one more byte per probe
  static constexpr unsigned kFastMaxStep = 16;

  // Enters the positions inside the match at strstart into the table: its
  // first two and last two, which are all of them in a match of four or
  // five bytes (level 1's matches have at least four; a position entered
  // twice is entered once). The table then knows where a match begins and
  // what follows it, and a long match costs no more than a short one; the
  // four entries in a fixed order leave no loop count for the processor to
  // mispredict. Entering every byte of long matches would find a little
  // more (the bytes inside a long match start matches of their own), but
  // level 1 is the level chosen for speed, and it costs more time than the
  // size it saves is worth there.
  void enterMatchPositions(unsigned length) {
    MatchFinder& f = finder;
    for (const unsigned k : {1u, 2u, length - 2, length - 1}) f.enterOnly(f.strstart + k);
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

  static constexpr unsigned kSparseAfter = 256;
  static constexpr unsigned kSparseStride = 4;

  // Levels 4-9: a match is taken only when the next position does not
  // offer a longer one.
  void deflateLazy() {
    MatchFinder& f = finder;
    unsigned matchLength = kMinMatch - 1;
    unsigned prevLength;
    unsigned prevMatch = 0;
    unsigned literalRun = 0;  // positions in a row where no match was found
    bool matchAvailable = false;
    refill();
    while (f.lookahead != 0) {
      const Candidates candidates = f.insert(f.strstart);
      prevLength = matchLength;
      prevMatch = f.matchStart;
      matchLength = kMinMatch - 1;
      // Deep inside a stretch where nothing matched, only every
      // kSparseStride-th position is searched (all are still entered).
      const bool searchHere = literalRun < kSparseAfter || f.strstart % kSparseStride == 0;
      if ((candidates.chain != 0 || candidates.near != 0) && prevLength < maxLazy && searchHere) {
        matchLength = f.longestMatch(candidates, prevLength);
        if (matchLength == kMinMatch && f.strstart - f.matchStart > kTooFar) --matchLength;
      }
      literalRun = matchLength >= kMinMatch ? 0 : literalRun + 1;
      if (prevLength >= kMinMatch && matchLength <= prevLength) {
        // The previous position's match wins.
        const bool asked = coder.tallyMatch(f.strstart - 1 - prevMatch, prevLength - kMinMatch);
        f.lookahead -= prevLength - 1;
        for (unsigned k = 1; k < prevLength - 1; ++k) f.insert(f.strstart + k);
        f.strstart += prevLength - 1;
        matchAvailable = false;
        matchLength = kMinMatch - 1;
        maybeEndBlock(asked);
      } else if (matchAvailable) {
        // The previous position's byte goes as a literal; a block that
        // ends here ends before the current position.
        maybeEndBlock(coder.tallyLiteral(f.b->window[f.strstart - 1]));
        ++f.strstart;
        --f.lookahead;
      } else {
        matchAvailable = true;
        ++f.strstart;
        --f.lookahead;
      }
      refill();
    }
    if (matchAvailable) coder.tallyLiteral(f.b->window[f.strstart - 1]);
    finish();
  }
};

DeflateEngine::DeflateEngine(unsigned threads) : threads_(std::max(1u, threads)) {}
DeflateEngine::~DeflateEngine() = default;

unsigned DeflateEngine::defaultThreads() { return std::clamp(std::thread::hardware_concurrency(), 1u, 2u); }

std::size_t DeflateEngine::bufferBytes() { return sizeof(Compressor); }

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
