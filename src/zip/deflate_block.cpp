#include "zip/deflate_block.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tx::zip::deflate {
namespace {

constexpr int kFixedLiteralCount = kLCodes + 2;  // 288: the fixed code has two unused lengths

struct FixedCodes {
  std::array<std::uint8_t, kFixedLiteralCount> literalLengths{};
  std::array<std::uint8_t, kDCodes> distanceLengths{};
  std::array<HuffmanCode, kFixedLiteralCount> literal{};
  std::array<HuffmanCode, kDCodes> distance{};
};

// The fixed codes of RFC 1951, built on first use.
const FixedCodes& fixedCodes() {
  static const FixedCodes codes = [] {
    FixedCodes f;
    for (int n = 0; n < kFixedLiteralCount; ++n)
      f.literalLengths[n] = n < 144 ? 8 : n < 256 ? 9 : n < 280 ? 7 : 8;
    assignCodes(f.literalLengths, kFixedLiteralCount - 1, f.literal);
    f.distanceLengths.fill(5);
    assignCodes(f.distanceLengths, kDCodes - 1, f.distance);
    return f;
  }();
  return codes;
}

// Walks the code lengths of symbols 0..maxCode as deflate sends them:
// single lengths, "repeat the previous length 3-6 times" (16), "3-10
// zeros" (17) and "11-138 zeros" (18). `emit(symbol, extraBits, extraValue)`.
template <typename Emit>
void forEachLengthRun(const std::uint8_t* lengths, int maxCode, Emit emit) {
  int previous = -1, next = lengths[0], count = 0, maxCount = 7, minCount = 4;
  if (next == 0) maxCount = 138, minCount = 3;
  for (int n = 0; n <= maxCode; ++n) {
    const int current = next;
    next = n < maxCode ? lengths[n + 1] : -1;
    if (++count < maxCount && current == next) continue;
    if (count < minCount) {
      for (int k = 0; k < count; ++k) emit(current, 0, 0);
    } else if (current != 0) {
      if (current != previous) {
        emit(current, 0, 0);
        --count;
      }
      emit(kRep3To6, 2, count - 3);
    } else if (count <= 10) {
      emit(kRepZero3To10, 3, count - 3);
    } else {
      emit(kRepZero11To138, 7, count - 11);
    }
    count = 0;
    previous = current;
    if (next == 0) maxCount = 138, minCount = 3;
    else if (current == next) maxCount = 6, minCount = 3;
    else maxCount = 7, minCount = 4;
  }
}

// n * log2(n), from a table for the small counts that most symbols have.
float nLog2n(std::uint32_t n) {
  constexpr std::uint32_t kTableSize = 4096;
  static const auto table = [] {
    std::array<float, kTableSize> t{};
    for (std::uint32_t k = 1; k < kTableSize; ++k) t[k] = static_cast<float>(k * std::log2(double(k)));
    return t;
  }();
  return n < kTableSize ? table[n] : static_cast<float>(n * std::log2(double(n)));
}

// The bits that ideal codes fitted to the counts of `counts` less those of
// `less` (the part of a block after a check point, or between two) would
// spend on them (their entropy times their number), and the number of
// symbols that occur. The part's counts are never formed.
template <std::size_t N>
float entropyBitsLess(const std::array<std::uint32_t, N>& counts, const std::array<std::uint32_t, N>& less,
                      unsigned& used) {
  std::uint32_t total = 0;
  float sum = 0;
  for (std::size_t k = 0; k < N; ++k) {
    const std::uint32_t c = counts[k] - less[k];
    total += c;
    sum += nLog2n(c);
    used += c != 0;
  }
  return nLog2n(total) - sum;
}

// The same for whole counts.
template <std::size_t N>
float entropyBits(const std::array<std::uint32_t, N>& counts, unsigned& used) {
  static constexpr std::array<std::uint32_t, N> kNone{};
  return entropyBitsLess(counts, kNone, used);
}

// The bits that the counted symbols take with codes of these lengths,
// their extra bits included (without the block's header and tables).
std::uint64_t symbolBits(const LiteralCounts& literalFreq, const DistanceCounts& distanceFreq,
                         std::span<const std::uint8_t> literalLengths, std::span<const std::uint8_t> distanceLengths) {
  std::uint64_t bits = 0;
  for (int n = 0; n < kLCodes; ++n) {
    const unsigned extra = n > kLiterals ? kExtraLengthBits[n - kLiterals - 1] : 0;
    bits += std::uint64_t{literalFreq[n]} * (literalLengths[n] + extra);
  }
  for (int d = 0; d < kDCodes; ++d)
    bits += std::uint64_t{distanceFreq[d]} * (distanceLengths[d] + kExtraDistanceBits[d]);
  return bits;
}

template <std::size_t N>
std::array<std::uint32_t, N> difference(const std::array<std::uint32_t, N>& a, const std::array<std::uint32_t, N>& b) {
  std::array<std::uint32_t, N> d;
  for (std::size_t k = 0; k < N; ++k) d[k] = a[k] - b[k];
  return d;
}

// What the code tables of a dynamic block cost, roughly: the fixed fields
// and the code-length code (14 + up to 57 bits), the zero runs that pass
// over the symbols that do not occur, then a few bits for each symbol that
// does. Without the zero runs, a block of few distinct symbols looks
// cheaper to start than it is, and uniform text was split where its first
// matches begin for an estimated gain of a few bytes, which the real codes
// did not keep.
constexpr float kBlockTablesBits = 128;
constexpr float kTableBitsPerSymbol = 4;

}  // namespace

void DynamicCode::fit(const LiteralCounts& literalFreq, const DistanceCounts& distanceFreq) {
  lMax = buildCodeLengths(std::span(literalFreq.data(), kLCodes), kMaxBits, literalLengths);
  dMax = buildCodeLengths(distanceFreq, kMaxBits, distanceLengths);
  blFreq.fill(0);
  const auto countRun = [&](int symbol, int, int) { ++blFreq[symbol]; };
  forEachLengthRun(literalLengths.data(), lMax, countRun);
  forEachLengthRun(distanceLengths.data(), dMax, countRun);
  buildCodeLengths(blFreq, kMaxBlBits, blLengths);
  blMaxIndex = kBlCodes - 1;
  while (blMaxIndex >= 3 && blLengths[kBlOrder[blMaxIndex]] == 0) --blMaxIndex;

  bits = 3 * (std::uint64_t(blMaxIndex) + 1) + 5 + 5 + 4 +
         symbolBits(literalFreq, distanceFreq, literalLengths, distanceLengths);
  for (int b = 0; b < kBlCodes; ++b) bits += std::uint64_t{blFreq[b]} * (blLengths[b] + kExtraBlBits[b]);
}

void BlockCoder::startMember(SymbolBuffers& buffers, BitWriter& out, bool mayStoreWhole, BlockCutting cutting) {
  buffers.reserve(cutting.maxSymbols);
  symbols_ = buffers.symbols.get();
  out_ = &out;
  mayStoreWhole_ = mayStoreWhole;
  cutting_ = cutting;
  checkPoints_.reserve(cutting.cheapestCut ? cutting.maxSymbols / cutting.checkEvery + 2 : 1);
  anyBlockSent_ = false;
  startBlock();
}

void BlockCoder::startBlock() {
  literalFreq_.fill(0);
  distanceFreq_.fill(0);
  literalFreq_[kEndBlock] = 1;
  lastLit_ = 0;
  checkPoints_.clear();
  markCheckPoint(0);
}

void BlockCoder::markCheckPoint(std::uint64_t inputBytes, std::optional<Entropy> entropy) {
  if (!cutting_.cheapestCut) checkPoints_.clear();
  checkPoints_.push_back({lastLit_, inputBytes, literalFreq_, distanceFreq_, entropy});
  nextCheck_ = std::min(lastLit_ + cutting_.checkEvery, cutting_.maxSymbols - 1);
}

BlockCoder::Entropy BlockCoder::entropyOf(const LiteralCounts& literalFreq, const DistanceCounts& distanceFreq) {
  Entropy e;
  e.bits = entropyBits(literalFreq, e.used);
  e.bits += entropyBits(distanceFreq, e.used);
  return e;
}

// `together`: the entropy of the block's counts as they are now. The
// earlier part's is the one worked out at the check before, when those
// were the block's counts.
bool BlockCoder::newestPartDiffers(const Entropy& together) const {
  const CheckPoint& check = checkPoints_.back();
  if (check.symbols == 0) return false;
  const Entropy earlier = check.entropy ? *check.entropy : entropyOf(check.literalFreq, check.distanceFreq);
  unsigned usedNewest = 0;
  const float apart = earlier.bits + entropyBitsLess(literalFreq_, check.literalFreq, usedNewest) +
                      entropyBitsLess(distanceFreq_, check.distanceFreq, usedNewest);
  return apart + kBlockTablesBits + kTableBitsPerSymbol * usedNewest < together.bits;
}

// The part of the block from check point `from` to check point `to`.
BlockCoder::CheckPoint BlockCoder::partBetween(const CheckPoint& from, const CheckPoint& to) {
  CheckPoint part{to.symbols - from.symbols, to.inputBytes - from.inputBytes,
                  difference(to.literalFreq, from.literalFreq), difference(to.distanceFreq, from.distanceFreq),
                  std::nullopt};
  part.literalFreq[kEndBlock] = 1;
  return part;
}

// The entropy bits of the part between two check points.
float BlockCoder::entropyBetween(const CheckPoint& from, const CheckPoint& to) {
  unsigned used = 0;
  return entropyBitsLess(to.literalFreq, from.literalFreq, used) +
         entropyBitsLess(to.distanceFreq, from.distanceFreq, used);
}

std::uint64_t BlockCoder::codedBits(const CheckPoint& part) {
  trial_.fit(part.literalFreq, part.distanceFreq);
  return trial_.bits + kBlockHeaderBits;
}

// Adds to `cuts`, in order, the check points strictly between `from` and
// `to` (indices into points) where the part between them is cheapest cut:
// the one whose two sides have the least entropy together, if their real
// codes come out smaller than the whole's, and then the same in each side.
void BlockCoder::findCuts(std::span<const CheckPoint> points, std::size_t from, std::size_t to,
                          std::vector<std::size_t>& cuts) {
  if (to - from < 2) return;
  // Every kCoarseStride-th check point first, then the ones around the
  // best of those.
  float bestBits = entropyBetween(points[from], points[to]);
  std::size_t best = 0;
  const auto tryCut = [&](std::size_t k) {
    const float bits = entropyBetween(points[from], points[k]) + entropyBetween(points[k], points[to]);
    if (bits < bestBits) best = k, bestBits = bits;
  };
  const std::size_t stride = to - from > 4 * kCoarseStride ? kCoarseStride : 1;
  for (std::size_t k = from + stride; k < to; k += stride) tryCut(k);
  if (best == 0) return;
  if (stride > 1) {
    const std::size_t coarse = best;
    for (std::size_t k = coarse - stride + 1; k < std::min(to, coarse + stride); ++k) {
      if (k != coarse) tryCut(k);
    }
  }
  const CheckPoint whole = partBetween(points[from], points[to]);
  const std::uint64_t apart =
      codedBits(partBetween(points[from], points[best])) + codedBits(partBetween(points[best], points[to]));
  if (apart >= codedBits(whole)) return;
  findCuts(points, from, best, cuts);
  cuts.push_back(best);
  findCuts(points, best, to, cuts);
}

// Sends the block's parts between the cheapest cuts, up to the last cut or,
// when `all`, to its end, the last part as the stream's last block when
// `last`. Returns the input bytes sent; the symbols not sent start the
// next block.
std::uint64_t BlockCoder::sendCheapestParts(const std::uint8_t* raw, std::uint64_t inputBytes, bool all, bool last,
                                            MemberOutcome& outcome) {
  markCheckPoint(inputBytes);  // the block's end, as a check point
  std::vector<std::size_t> cuts{0};
  findCuts(checkPoints_, 0, checkPoints_.size() - 1, cuts);
  if (all) cuts.push_back(checkPoints_.size() - 1);
  for (std::size_t k = 1; k < cuts.size(); ++k) {
    const CheckPoint& from = checkPoints_[cuts[k - 1]];
    const CheckPoint part = partBetween(from, checkPoints_[cuts[k]]);
    sendBlock(part.literalFreq, part.distanceFreq, from.symbols, part.symbols,
              raw != nullptr ? raw + from.inputBytes : nullptr, part.inputBytes, last && k + 1 == cuts.size(), outcome);
  }
  const CheckPoint sentUpTo = checkPoints_[cuts.back()];
  checkPoints_.pop_back();
  if (sentUpTo.symbols == 0) return 0;
  dropSentPart(sentUpTo);
  markCheckPoint(inputBytes - sentUpTo.inputBytes);
  return sentUpTo.inputBytes;
}

std::uint64_t BlockCoder::endBlockIfDue(const std::uint8_t* raw, std::uint64_t inputBytes, MemberOutcome& outcome) {
  if (lastLit_ == cutting_.maxSymbols - 1) {
    if (cutting_.cheapestCut) {
      if (const std::uint64_t sent = sendCheapestParts(raw, inputBytes, false, false, outcome)) return sent;
    }
    // Otherwise a full block goes whole, so the plain levels' check points
    // stay on multiples of their spacing.
    flushBlock(raw, inputBytes, false, outcome);
    return inputBytes;
  }
  if (cutting_.cheapestCut) {
    markCheckPoint(inputBytes);
    return 0;
  }
  const Entropy together = entropyOf(literalFreq_, distanceFreq_);
  if (newestPartDiffers(together)) return sendPartUpTo(CheckPoint(checkPoints_.back()), raw, inputBytes, outcome);
  markCheckPoint(inputBytes, together);
  return 0;
}

// Sends the symbols up to `cut` as a block; the rest start the next one.
// Returns the input bytes sent.
std::uint64_t BlockCoder::sendPartUpTo(const CheckPoint& cut, const std::uint8_t* raw, std::uint64_t inputBytes,
                                       MemberOutcome& outcome) {
  sendBlock(cut.literalFreq, cut.distanceFreq, 0, cut.symbols, raw, cut.inputBytes, false, outcome);
  dropSentPart(cut);
  markCheckPoint(inputBytes - cut.inputBytes);
  return cut.inputBytes;
}

// Moves the symbols after `cut` to the front, and the check points after
// it with them: they start the next block.
void BlockCoder::dropSentPart(const CheckPoint& cut) {
  std::memmove(symbols_, symbols_ + cut.symbols, (lastLit_ - cut.symbols) * sizeof *symbols_);
  lastLit_ -= cut.symbols;
  literalFreq_ = difference(literalFreq_, cut.literalFreq);
  distanceFreq_ = difference(distanceFreq_, cut.distanceFreq);
  literalFreq_[kEndBlock] = 1;
  const CheckPoint from = cut;  // `cut` may be one of them
  std::size_t kept = 0;
  for (const CheckPoint& check : checkPoints_) {
    if (check.symbols >= from.symbols) checkPoints_[kept++] = partBetween(from, check);
  }
  checkPoints_.resize(kept);
}

std::uint16_t BlockCoder::decideTextKind(const LiteralCounts& literalFreq) {
  std::uint64_t binary = 0, text = 0;
  for (int c = 0; c < 7; ++c) binary += literalFreq[c];
  for (int c = 7; c < 128; ++c) text += literalFreq[c];
  for (int c = 128; c < 256; ++c) binary += literalFreq[c];
  return binary > text / 4 ? kAttributesBinary : kAttributesText;
}

void BlockCoder::flushBlock(const std::uint8_t* raw, std::uint64_t inputBytes, bool last, MemberOutcome& outcome) {
  if (cutting_.cheapestCut) {
    sendCheapestParts(raw, inputBytes, true, last, outcome);
  } else {
    sendBlock(literalFreq_, distanceFreq_, 0, lastLit_, raw, inputBytes, last, outcome);
  }
  startBlock();
  if (last) {
    out_->alignToByte();
    out_->flush();
  }
}

void BlockCoder::alignPiece() {
  putBlockHeader(kStoredBlock, false);
  out_->alignToByte();
  out_->put(0, 16);
  out_->put(kMaxStoredLength, 16);
  out_->flush();
}

void BlockCoder::sendBlock(const LiteralCounts& literalFreq, const DistanceCounts& distanceFreq, unsigned first,
                           unsigned symbols, const std::uint8_t* raw, std::uint64_t storedLength, bool last,
                           MemberOutcome& outcome) {
  if (outcome.textKind == kAttributesUndecided) outcome.textKind = decideTextKind(literalFreq);

  DynamicCode& d = dynamic_;
  d.fit(literalFreq, distanceFreq);

  // Block sizes in bits, without the 3-bit header.
  const FixedCodes& fixed = fixedCodes();
  const std::uint64_t dynamicBits = d.bits;
  const std::uint64_t fixedBits = symbolBits(literalFreq, distanceFreq, fixed.literalLengths, fixed.distanceLengths);
  std::uint64_t matches = 0;
  for (const std::uint32_t count : distanceFreq) matches += count;

  const std::uint64_t fixedBytes = (fixedBits + kBlockHeaderBits + 7) >> 3;
  const std::uint64_t bestBytes = std::min((dynamicBits + kBlockHeaderBits + 7) >> 3, fixedBytes);
  const std::uint64_t storedBlocks =
      std::max<std::uint64_t>(1, (storedLength + kMaxStoredLength - 1) / kMaxStoredLength);
  const bool rawAvailable = raw != nullptr;

  if (last && mayStoreWhole_ && !anyBlockSent_ && rawAvailable && storedLength <= bestBytes && out_->nothingOutput()) {
    out_->writeRaw(std::span(raw, storedLength));
    outcome.storedWhole = true;
  } else if (rawAvailable && storedLength + storedBlocks * (kStoredLengthFields + 1) - 1 <= bestBytes) {
    sendStored(raw, storedLength, last);
  } else if (fixedBytes == bestBytes) {
    putBlockHeader(kFixedBlock, last);
    sendBlockSymbols(fixed.literal.data(), fixed.distance.data(), first, symbols, matches);
  } else {
    putBlockHeader(kDynamicBlock, last);
    assignCodes(d.literalLengths, d.lMax, literalCodes_);
    assignCodes(d.distanceLengths, d.dMax, distanceCodes_);
    assignCodes(d.blLengths, kBlCodes - 1, blCodes_);
    sendDynamicTrees();
    sendBlockSymbols(literalCodes_.data(), distanceCodes_.data(), first, symbols, matches);
  }
  anyBlockSent_ = true;
}

// In as many stored blocks as its length needs, the stream's last block
// last.
void BlockCoder::sendStored(const std::uint8_t* raw, std::uint64_t length, bool last) {
  do {
    const auto part = static_cast<unsigned>(std::min<std::uint64_t>(length, kMaxStoredLength));
    length -= part;
    putBlockHeader(kStoredBlock, last && length == 0);
    out_->alignToByte();
    out_->put(part, 16);
    out_->put(~part & kMaxStoredLength, 16);
    out_->writeRaw(std::span(raw, part));
    raw += part;
  } while (length != 0);
}

void BlockCoder::sendDynamicTrees() {
  const DynamicCode& d = dynamic_;
  out_->put(static_cast<unsigned>(d.lMax + 1 - 257), 5);
  out_->put(static_cast<unsigned>(d.dMax + 1 - 1), 5);
  out_->put(static_cast<unsigned>(d.blMaxIndex + 1 - 4), 4);
  for (int rank = 0; rank <= d.blMaxIndex; ++rank) out_->put(d.blLengths[kBlOrder[rank]], 3);
  const auto sendRun = [&](int symbol, int extraBits, int extraValue) {
    out_->put(blCodes_[symbol].code, blCodes_[symbol].length);
    if (extraBits) out_->put(static_cast<unsigned>(extraValue), static_cast<unsigned>(extraBits));
  };
  forEachLengthRun(d.literalLengths.data(), d.lMax, sendRun);
  forEachLengthRun(d.distanceLengths.data(), d.dMax, sendRun);
}

void BlockCoder::sendBlockSymbols(const HuffmanCode* lcodes, const HuffmanCode* dcodes, unsigned first,
                                  unsigned symbols, std::uint64_t matches) {
  // The first field's table: a literal's code at its byte, a match
  // length's code with its extra bits already joined at 256 + length - 3.
  struct FirstOut {
    std::uint32_t bits;
    std::uint32_t length;
  };
  std::array<FirstOut, 1u << kSymbolFirstBits> firstOut;
  for (unsigned c = 0; c < kLiterals; ++c) firstOut[c] = {lcodes[c].code, lcodes[c].length};
  for (unsigned lc = 0; lc < 256; ++lc) {
    const unsigned code = kCodeTables.lengthCode[lc];
    const HuffmanCode& h = lcodes[code + kLiterals + 1];
    firstOut[kLiterals + lc] = {h.code | ((lc - kCodeTables.baseLength[code]) << h.length),
                                h.length + unsigned{kExtraLengthBits[code]}};
  }
  // The distance field's table: the code, the shift that puts the extra
  // bits behind it, and the field's whole length; a literal's entry
  // (kNoDistance) is all zeros.
  struct DistanceOut {
    std::uint16_t bits;
    std::uint8_t codeLength;
    std::uint8_t length;
  };
  std::array<DistanceOut, 32> distanceOut{};
  for (unsigned d = 0; d < kDCodes; ++d)
    distanceOut[d] = {dcodes[d].code, dcodes[d].length,
                      static_cast<std::uint8_t>(dcodes[d].length + kExtraDistanceBits[d])};

  const std::uint32_t* const buffered = symbols_ + first;
  const auto codeSymbol = [&](BitWriter::Run& out, std::uint32_t symbol) {
    const FirstOut first = firstOut[symbol & ((1u << kSymbolFirstBits) - 1)];
    const DistanceOut distance = distanceOut[(symbol >> kSymbolDistanceCodeShift) & 31];
    const std::uint64_t distanceBits = distance.bits | (symbol >> kSymbolDistanceExtraShift) << distance.codeLength;
    // Both fields join before they go into the accumulator, whose shift
    // and count then wait on one add per symbol rather than two. At most
    // 15 + 5 bits for the length and 15 + 13 for the distance.
    out.add(first.bits | distanceBits << first.length, first.length + distance.length);
  };
  // A block of few matches (incompressible data, mostly) takes the short
  // way for its literals: there the branch on the kind is seldom
  // mispredicted, and costs less than the distance field's shifts.
  const bool fewMatches = matches * kFewMatchesRatio < symbols;
  unsigned k = 0;
  // In stretches that the output buffer holds at their largest, so that the
  // loop neither checks for room nor calls the sink.
  constexpr unsigned kMaxSymbolBytes = 6;  // a length and a distance with their extra bits: 48 bits
  while (k < symbols) {
    const std::size_t room = out_->reserve(kMaxSymbolBytes * 64);
    const unsigned stretchEnd = std::min<std::size_t>(symbols, k + room / kMaxSymbolBytes);
    BitWriter::Run out(*out_);
    if (fewMatches) {
      // Three literals at a time where three come in a row: three codes of
      // at most 15 bits fit the accumulator beside the 7 bits a store
      // leaves, so one store serves them all.
      while (k < stretchEnd) {
        if (k + 3 <= stretchEnd) {
          const std::uint32_t s0 = buffered[k], s1 = buffered[k + 1], s2 = buffered[k + 2];
          if (((s0 | s1 | s2) & kLiterals) == 0) {
            const FirstOut f0 = firstOut[s0 & (kLiterals - 1)], f1 = firstOut[s1 & (kLiterals - 1)],
                           f2 = firstOut[s2 & (kLiterals - 1)];
            out.add(f0.bits | f1.bits << f0.length | std::uint64_t{f2.bits} << (f0.length + f1.length),
                    f0.length + f1.length + f2.length);
            out.storeWholeBytes();
            k += 3;
            continue;
          }
        }
        const std::uint32_t symbol = buffered[k++];
        if ((symbol & kLiterals) == 0) {  // a first field below 256: a literal
          const FirstOut first = firstOut[symbol & (kLiterals - 1)];
          out.add(first.bits, first.length);
        } else {
          codeSymbol(out, symbol);
        }
        out.storeWholeBytes();
      }
    } else {
      for (; k < stretchEnd; ++k) {
        codeSymbol(out, buffered[k]);
        out.storeWholeBytes();
      }
    }
  }
  out_->put(lcodes[kEndBlock].code, lcodes[kEndBlock].length);
}

}  // namespace tx::zip::deflate
