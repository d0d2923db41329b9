#include "zip/deflate_engine.h"

#include <algorithm>
#include <cstring>

#include "zip/deflate_block.h"
#include "zip/match_finder.h"

namespace tx::zip {

using namespace deflate;

struct DeflateEngine::State {
  MatchBuffers matchBuffers;
  SymbolBuffers symbolBuffers;
  MatchFinder finder;
  BlockCoder coder;
  BitWriter out;
  MemberOutcome outcome;
  DeflateSource* source = nullptr;
  unsigned maxLazy = 0;

  // Tops the lookahead up to kMinLookahead while input lasts, sliding the
  // window first when strstart has reached its upper half's limit.
  void fillWindow() {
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
    } while (f.lookahead < kMinLookahead && !f.endOfInput);
  }

  void refill() {
    if (finder.lookahead < kMinLookahead) fillWindow();
  }

  void flushBlock(bool last) {
    MatchFinder& f = finder;
    const std::uint8_t* raw = f.blockStart >= 0 ? f.b->window + f.blockStart : nullptr;
    coder.flushBlock(raw, static_cast<std::uint64_t>(static_cast<std::int64_t>(f.strstart) - f.blockStart), last, outcome);
    f.blockStart = f.strstart;
  }

  // After a tally that asked for it: end the block when the coder says so.
  void maybeEndBlock(bool asked) {
    if (asked && coder.shouldEndBlock(static_cast<std::uint64_t>(static_cast<std::int64_t>(finder.strstart) - finder.blockStart)))
      flushBlock(false);
  }

  // Levels 1-3: every position takes the longest match found at once.
  void deflateGreedy() {
    MatchFinder& f = finder;
    refill();
    f.restartHash(f.strstart);
    while (f.lookahead != 0) {
      const unsigned hashHead = f.insert(f.strstart);
      unsigned matchLength = 0;
      if (hashHead != 0 && f.strstart - hashHead <= kMaxDistance) matchLength = f.longestMatch(hashHead, kMinMatch - 1);
      bool asked;
      if (matchLength >= kMinMatch) {
        asked = coder.tallyMatch(f.strstart - f.matchStart, matchLength - kMinMatch);
        f.lookahead -= matchLength;
        if (matchLength <= maxLazy) {
          // Short match: enter every position it covers.
          for (unsigned k = 1; k < matchLength; ++k) f.insert(f.strstart + k);
          f.strstart += matchLength;
        } else {
          // Long match: skipped over, the hash starts again behind it.
          f.strstart += matchLength;
          f.restartHash(f.strstart);
        }
      } else {
        asked = coder.tallyLiteral(f.b->window[f.strstart]);
        --f.lookahead;
        ++f.strstart;
      }
      maybeEndBlock(asked);
      refill();
    }
    flushBlock(true);
  }

  // Levels 4-9: a match is taken only when the next position does not
  // offer a longer one.
  void deflateLazy() {
    MatchFinder& f = finder;
    unsigned matchLength = kMinMatch - 1;
    unsigned prevLength;
    unsigned prevMatch = 0;
    bool matchAvailable = false;
    refill();
    f.restartHash(f.strstart);
    while (f.lookahead != 0) {
      const unsigned hashHead = f.insert(f.strstart);
      prevLength = matchLength;
      prevMatch = f.matchStart;
      matchLength = kMinMatch - 1;
      if (hashHead != 0 && prevLength < maxLazy && f.strstart - hashHead <= kMaxDistance) {
        matchLength = f.longestMatch(hashHead, prevLength);
        if (matchLength == kMinMatch && f.strstart - f.matchStart > kTooFar) --matchLength;
      }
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
    flushBlock(true);
  }
};

DeflateEngine::DeflateEngine() : state_(std::make_unique<State>()) {}
DeflateEngine::~DeflateEngine() = default;

std::size_t DeflateEngine::bufferBytes() { return sizeof(State); }

std::uint64_t DeflateEngine::compress(int level, TZipHeaderInfo& header, DeflateSource& source, DeflateSink& sink) {
  level = std::clamp(level, 1, 9);
  const DeflateLevel& params = kDeflateLevels[level];
  header.GeneralPurposeFlags |= params.headerFlags;

  State& s = *state_;
  s.source = &source;
  s.maxLazy = params.maxLazy;
  s.outcome = MemberOutcome{};
  s.outcome.textKind = header.InternalAttributes;
  s.finder.start(s.matchBuffers);
  s.finder.maxChain = params.maxChain;
  s.finder.goodMatch = params.goodLength;
  s.finder.niceMatch = params.niceLength;
  s.out.start(sink);
  s.coder.startMember(s.symbolBuffers, s.out, level);

  if (params.matching == Matching::lazy) s.deflateLazy();
  else s.deflateGreedy();

  if (header.InternalAttributes == kAttributesUndecided) header.InternalAttributes = s.outcome.textKind;
  if (s.outcome.storedWhole) header.CompressionMethod = kMethodStored;
  return s.out.bytesOut();
}

}  // namespace tx::zip
