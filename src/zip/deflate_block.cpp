#include "zip/deflate_block.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tx::zip::deflate {
namespace {

constexpr int kFixedLiteralCount = kLCodes + 2;  // 288: the fixed code has two unused lengths

struct FixedCodes {
  std::array<std::uint8_t, kFixedLiteralCount> literalLengths{};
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
    std::array<std::uint8_t, kDCodes> distanceLengths{};
    distanceLengths.fill(5);
    assignCodes(distanceLengths, kDCodes - 1, f.distance);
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

// The bits that ideal codes fitted to `counts` would spend on them (their
// entropy times their number), and the number of symbols that occur.
template <std::size_t N>
float entropyBits(const std::array<std::uint32_t, N>& counts, unsigned& used) {
  std::uint32_t total = 0;
  float sum = 0;
  for (const std::uint32_t c : counts) {
    total += c;
    sum += nLog2n(c);
    used += c != 0;
  }
  return nLog2n(total) - sum;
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

void BlockCoder::startMember(SymbolBuffers& buffers, BitWriter& out, bool mayStoreWhole) {
  buffers_ = &buffers;
  out_ = &out;
  mayStoreWhole_ = mayStoreWhole;
  anyBlockSent_ = false;
  startBlock();
}

void BlockCoder::startBlock() {
  literalFreq_.fill(0);
  distanceFreq_.fill(0);
  literalFreq_[kEndBlock] = 1;
  lastLit_ = 0;
  markCheckPoint(0);
}

void BlockCoder::markCheckPoint(std::uint64_t inputBytes) {
  checkLit_ = lastLit_;
  checkInput_ = inputBytes;
  checkLiteralFreq_ = literalFreq_;
  checkDistanceFreq_ = distanceFreq_;
  nextCheck_ = std::min(lastLit_ + kCheckEvery, kSymbolBufferSize - 1);
}

bool BlockCoder::newestPartDiffers() const {
  if (checkLit_ == 0) return false;
  const LiteralCounts newestLiterals = difference(literalFreq_, checkLiteralFreq_);
  const DistanceCounts newestDistances = difference(distanceFreq_, checkDistanceFreq_);
  unsigned usedTogether = 0, usedEarlier = 0, usedNewest = 0;
  const float together = entropyBits(literalFreq_, usedTogether) + entropyBits(distanceFreq_, usedTogether);
  const float apart = entropyBits(checkLiteralFreq_, usedEarlier) + entropyBits(checkDistanceFreq_, usedEarlier) +
                      entropyBits(newestLiterals, usedNewest) + entropyBits(newestDistances, usedNewest);
  return apart + kBlockTablesBits + kTableBitsPerSymbol * usedNewest < together;
}

std::uint64_t BlockCoder::endBlockIfDue(const std::uint8_t* raw, std::uint64_t inputBytes, MemberOutcome& outcome) {
  // A full block goes whole; so check points stay on multiples of
  // kCheckEvery.
  if (lastLit_ == kSymbolBufferSize - 1) {
    flushBlock(raw, inputBytes, false, outcome);
    return inputBytes;
  }
  if (newestPartDiffers()) {
    const std::uint64_t sent = checkInput_;
    sendBlock(checkLiteralFreq_, checkDistanceFreq_, checkLit_, raw, sent, false, outcome);
    dropSentPart();
    markCheckPoint(inputBytes - sent);
    return sent;
  }
  markCheckPoint(inputBytes);
  return 0;
}

// Moves the symbols after the previous check point to the front: they
// start the next block.
void BlockCoder::dropSentPart() {
  std::uint32_t* symbols = buffers_->symbols;
  std::memmove(symbols, symbols + checkLit_, (lastLit_ - checkLit_) * sizeof *symbols);
  lastLit_ -= checkLit_;
  literalFreq_ = difference(literalFreq_, checkLiteralFreq_);
  distanceFreq_ = difference(distanceFreq_, checkDistanceFreq_);
  literalFreq_[kEndBlock] = 1;
}

std::uint16_t BlockCoder::decideTextKind(const LiteralCounts& literalFreq) {
  std::uint64_t binary = 0, text = 0;
  for (int c = 0; c < 7; ++c) binary += literalFreq[c];
  for (int c = 7; c < 128; ++c) text += literalFreq[c];
  for (int c = 128; c < 256; ++c) binary += literalFreq[c];
  return binary > text / 4 ? kAttributesBinary : kAttributesText;
}

void BlockCoder::flushBlock(const std::uint8_t* raw, std::uint64_t inputBytes, bool last, MemberOutcome& outcome) {
  sendBlock(literalFreq_, distanceFreq_, lastLit_, raw, inputBytes, last, outcome);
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

void BlockCoder::sendBlock(const LiteralCounts& literalFreq, const DistanceCounts& distanceFreq, unsigned symbols,
                           const std::uint8_t* raw, std::uint64_t storedLength, bool last, MemberOutcome& outcome) {
  if (outcome.textKind == kAttributesUndecided) outcome.textKind = decideTextKind(literalFreq);

  const int lMax = buildCodeLengths(std::span(literalFreq.data(), kLCodes), kMaxBits, literalLengths_);
  const int dMax = buildCodeLengths(distanceFreq, kMaxBits, distanceLengths_);
  std::array<std::uint32_t, kBlCodes> blFreq{};
  const auto countRun = [&](int symbol, int, int) { ++blFreq[symbol]; };
  forEachLengthRun(literalLengths_.data(), lMax, countRun);
  forEachLengthRun(distanceLengths_.data(), dMax, countRun);
  buildCodeLengths(blFreq, kMaxBlBits, blLengths_);
  int blMaxIndex = kBlCodes - 1;
  while (blMaxIndex >= 3 && blLengths_[kBlOrder[blMaxIndex]] == 0) --blMaxIndex;

  // Block sizes in bits, without the 3-bit header.
  const FixedCodes& fixed = fixedCodes();
  std::uint64_t dynamicBits = 3 * (std::uint64_t(blMaxIndex) + 1) + 5 + 5 + 4;
  std::uint64_t fixedBits = 0;
  for (int n = 0; n < kLCodes; ++n) {
    const unsigned extra = n > kLiterals ? kExtraLengthBits[n - kLiterals - 1] : 0;
    dynamicBits += std::uint64_t{literalFreq[n]} * (literalLengths_[n] + extra);
    fixedBits += std::uint64_t{literalFreq[n]} * (fixed.literalLengths[n] + extra);
  }
  std::uint64_t matches = 0;
  for (int d = 0; d < kDCodes; ++d) {
    matches += distanceFreq[d];
    dynamicBits += std::uint64_t{distanceFreq[d]} * (distanceLengths_[d] + kExtraDistanceBits[d]);
    fixedBits += std::uint64_t{distanceFreq[d]} * (5 + kExtraDistanceBits[d]);
  }
  for (int b = 0; b < kBlCodes; ++b) dynamicBits += std::uint64_t{blFreq[b]} * (blLengths_[b] + kExtraBlBits[b]);

  const std::uint64_t fixedBytes = (fixedBits + kBlockHeaderBits + 7) >> 3;
  const std::uint64_t bestBytes = std::min((dynamicBits + kBlockHeaderBits + 7) >> 3, fixedBytes);
  const bool rawAvailable = raw != nullptr && storedLength <= kMaxStoredLength;

  if (last && mayStoreWhole_ && !anyBlockSent_ && rawAvailable && storedLength <= bestBytes && out_->nothingOutput()) {
    out_->writeRaw(std::span(raw, storedLength));
    outcome.storedWhole = true;
  } else if (rawAvailable && storedLength + kStoredLengthFields <= bestBytes) {
    sendStored(raw, storedLength, last);
  } else if (fixedBytes == bestBytes) {
    putBlockHeader(kFixedBlock, last);
    sendBlockSymbols(fixed.literal.data(), fixed.distance.data(), symbols, matches);
  } else {
    putBlockHeader(kDynamicBlock, last);
    assignCodes(literalLengths_, lMax, literalCodes_);
    assignCodes(distanceLengths_, dMax, distanceCodes_);
    assignCodes(blLengths_, kBlCodes - 1, blCodes_);
    sendDynamicTrees(lMax, dMax, blMaxIndex);
    sendBlockSymbols(literalCodes_.data(), distanceCodes_.data(), symbols, matches);
  }
  anyBlockSent_ = true;
}

void BlockCoder::sendStored(const std::uint8_t* raw, std::uint64_t length, bool last) {
  putBlockHeader(kStoredBlock, last);
  out_->alignToByte();
  out_->put(length, 16);
  out_->put(~length & kMaxStoredLength, 16);
  out_->writeRaw(std::span(raw, length));
}

void BlockCoder::sendDynamicTrees(int lMax, int dMax, int blMaxIndex) {
  out_->put(static_cast<unsigned>(lMax + 1 - 257), 5);
  out_->put(static_cast<unsigned>(dMax + 1 - 1), 5);
  out_->put(static_cast<unsigned>(blMaxIndex + 1 - 4), 4);
  for (int rank = 0; rank <= blMaxIndex; ++rank) out_->put(blLengths_[kBlOrder[rank]], 3);
  const auto sendRun = [&](int symbol, int extraBits, int extraValue) {
    out_->put(blCodes_[symbol].code, blCodes_[symbol].length);
    if (extraBits) out_->put(static_cast<unsigned>(extraValue), static_cast<unsigned>(extraBits));
  };
  forEachLengthRun(literalLengths_.data(), lMax, sendRun);
  forEachLengthRun(distanceLengths_.data(), dMax, sendRun);
}

void BlockCoder::sendBlockSymbols(const HuffmanCode* lcodes, const HuffmanCode* dcodes, unsigned symbols,
                                  std::uint64_t matches) {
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

  const std::uint32_t* const buffered = buffers_->symbols;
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
      for (; k < stretchEnd; ++k) {
        const std::uint32_t symbol = buffered[k];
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
