#include "zip/deflate_block.h"

#include <algorithm>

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

}  // namespace

void BlockCoder::startMember(SymbolBuffers& buffers, BitWriter& out, int level) {
  buffers_ = &buffers;
  out_ = &out;
  level_ = level;
  anyBlockSent_ = false;
  startBlock();
}

void BlockCoder::startBlock() {
  literalFreq_.fill(0);
  distanceFreq_.fill(0);
  literalFreq_[kEndBlock] = 1;
  lastLit_ = lastDist_ = lastFlags_ = 0;
  nextCheck_ = firstCheck();
  flags_ = 0;
  flagBit_ = 1;
}

bool BlockCoder::shouldEndBlock(std::uint64_t inputBytes) const {
  if (lastLit_ == kLitBufferSize - 1 || lastDist_ == kDistBufferSize) return true;
  if (level_ > 2 && lastLit_ % kEarlyEndCheckEvery == 0) {
    // Estimate: 8 bits a symbol plus the distance codes' extra bits.
    std::uint64_t outLength = std::uint64_t{lastLit_} * 8;
    for (int d = 0; d < kDCodes; ++d) outLength += std::uint64_t{distanceFreq_[d]} * (5 + kExtraDistanceBits[d]);
    outLength >>= 3;
    if (lastDist_ < lastLit_ / 2 && outLength < inputBytes / 2) return true;
  }
  return false;
}

std::uint16_t BlockCoder::decideTextKind() const {
  std::uint64_t binary = 0, text = 0;
  for (int c = 0; c < 7; ++c) binary += literalFreq_[c];
  for (int c = 7; c < 128; ++c) text += literalFreq_[c];
  for (int c = 128; c < 256; ++c) binary += literalFreq_[c];
  return binary > text / 4 ? kAttributesBinary : kAttributesText;
}

void BlockCoder::flushBlock(const std::uint8_t* raw, std::uint64_t storedLength, bool last, MemberOutcome& outcome) {
  buffers_->flags[lastFlags_] = flags_;  // the flags of the last, partial group
  if (outcome.textKind == kAttributesUndecided) outcome.textKind = decideTextKind();

  const int lMax = buildCodeLengths(std::span(literalFreq_.data(), kLCodes), kMaxBits, literalLengths_);
  const int dMax = buildCodeLengths(distanceFreq_, kMaxBits, distanceLengths_);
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
    dynamicBits += std::uint64_t{literalFreq_[n]} * (literalLengths_[n] + extra);
    fixedBits += std::uint64_t{literalFreq_[n]} * (fixed.literalLengths[n] + extra);
  }
  for (int d = 0; d < kDCodes; ++d) {
    dynamicBits += std::uint64_t{distanceFreq_[d]} * (distanceLengths_[d] + kExtraDistanceBits[d]);
    fixedBits += std::uint64_t{distanceFreq_[d]} * (5 + kExtraDistanceBits[d]);
  }
  for (int b = 0; b < kBlCodes; ++b) dynamicBits += std::uint64_t{blFreq[b]} * (blLengths_[b] + kExtraBlBits[b]);

  const std::uint64_t fixedBytes = (fixedBits + kBlockHeaderBits + 7) >> 3;
  const std::uint64_t bestBytes = std::min((dynamicBits + kBlockHeaderBits + 7) >> 3, fixedBytes);
  const bool rawAvailable = raw != nullptr && storedLength <= kMaxStoredLength;

  if (last && !anyBlockSent_ && rawAvailable && storedLength <= bestBytes && out_->nothingOutput()) {
    out_->writeRaw(std::span(raw, storedLength));
    outcome.storedWhole = true;
  } else if (rawAvailable && storedLength + kStoredLengthFields <= bestBytes) {
    sendStored(raw, storedLength, last);
  } else if (fixedBytes == bestBytes) {
    putBlockHeader(kFixedBlock, last);
    sendBlockSymbols(fixed.literal.data(), fixed.distance.data());
  } else {
    putBlockHeader(kDynamicBlock, last);
    assignCodes(literalLengths_, lMax, literalCodes_);
    assignCodes(distanceLengths_, dMax, distanceCodes_);
    assignCodes(blLengths_, kBlCodes - 1, blCodes_);
    sendDynamicTrees(lMax, dMax, blMaxIndex);
    sendBlockSymbols(literalCodes_.data(), distanceCodes_.data());
  }
  anyBlockSent_ = true;
  startBlock();
  if (last) {
    out_->alignToByte();
    out_->flush();
  }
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

void BlockCoder::sendBlockSymbols(const HuffmanCode* lcodes, const HuffmanCode* dcodes) {
  const std::uint8_t* literals = buffers_->literals;
  const std::uint16_t* distances = buffers_->distances;
  const std::uint8_t* flagBytes = buffers_->flags;
  unsigned dx = 0;
  std::uint8_t flag = 0;
  for (unsigned lx = 0; lx < lastLit_; ++lx) {
    if ((lx & 7) == 0) flag = *flagBytes++;
    const unsigned lc = literals[lx];
    if ((flag & 1) == 0) {
      out_->put(lcodes[lc].code, lcodes[lc].length);
    } else {
      // Length code and its extra bits in one go, then the distance.
      const unsigned code = kCodeTables.lengthCode[lc];
      const HuffmanCode& lcode = lcodes[code + kLiterals + 1];
      const unsigned lextra = kExtraLengthBits[code];
      out_->put(lcode.code | (std::uint64_t{lc - kCodeTables.baseLength[code]} << lcode.length), lcode.length + lextra);
      const unsigned dist = distances[dx++];
      const unsigned dcode = distanceCodeOf(dist);
      const HuffmanCode& dc = dcodes[dcode];
      const unsigned dextra = kExtraDistanceBits[dcode];
      out_->put(dc.code | (std::uint64_t{dist - kCodeTables.baseDistance[dcode]} << dc.length), dc.length + dextra);
    }
    flag >>= 1;
  }
  out_->put(lcodes[kEndBlock].code, lcodes[kEndBlock].length);
}

}  // namespace tx::zip::deflate
