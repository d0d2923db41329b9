#pragma once
// The block coder of the deflate engine: it collects the symbols of one
// block (literals and length/distance pairs) and, when the block ends,
// chooses the cheapest of a stored block, fixed codes and dynamic codes,
// and codes the block into the bit writer.
//
// Symbol buffers (allocated by the engine once per Zip operation): 32768
// literal-or-length bytes, 32768 distances and 4096 flag bytes, one flag
// bit per symbol telling a match from a literal. A block ends when 32767
// literals-or-lengths or 32768 distances are buffered, or earlier when the
// engine finds that it compresses well enough to be sent now.
#include <algorithm>
#include <array>
#include <cstdint>

#include "zip/bit_writer.h"
#include "zip/deflate_tables.h"
#include "zip/huffman.h"
#include "zip/zip_records.h"

namespace tx::zip::deflate {

inline constexpr unsigned kLitBufferSize = 0x8000;
inline constexpr unsigned kDistBufferSize = 0x8000;
inline constexpr unsigned kFlagBufferSize = kLitBufferSize / 8;

struct SymbolBuffers {
  std::uint8_t literals[kLitBufferSize];
  std::uint16_t distances[kDistBufferSize];
  std::uint8_t flags[kFlagBufferSize];
};

// What the block coder tells its caller about the member as a whole.
struct MemberOutcome {
  bool storedWhole = false;  // the member went out as its raw bytes
  std::uint16_t textKind = kAttributesUndecided;  // or kAttributesText, kAttributesBinary
};

class BlockCoder {
 public:
  void startMember(SymbolBuffers& buffers, BitWriter& out, int level);

  // Record one symbol. Both return true when the caller must look at the
  // block: it is full, or a check point for an early end was reached.
  bool tallyLiteral(std::uint8_t c) {
    buffers_->literals[lastLit_++] = c;
    ++literalFreq_[c];
    return nextFlag();
  }
  // `distance` >= 1, `lengthMinus3` in 0..255.
  bool tallyMatch(unsigned distance, unsigned lengthMinus3) {
    buffers_->literals[lastLit_++] = static_cast<std::uint8_t>(lengthMinus3);
    --distance;
    ++literalFreq_[kCodeTables.lengthCode[lengthMinus3] + kLiterals + 1];
    ++distanceFreq_[distanceCodeOf(distance)];
    buffers_->distances[lastDist_++] = static_cast<std::uint16_t>(distance);
    flags_ |= flagBit_;
    return nextFlag();
  }

  // After tally returned true: whether the block should end now, given the
  // number of input bytes it covers.
  bool shouldEndBlock(std::uint64_t inputBytes) const;

  // Codes the block. `raw` points at the block's input bytes when they are
  // still in the window (nullptr otherwise); `storedLength` is their count.
  void flushBlock(const std::uint8_t* raw, std::uint64_t storedLength, bool last, MemberOutcome& outcome);

 private:
  bool nextFlag() {
    flagBit_ = static_cast<std::uint8_t>(flagBit_ << 1);
    if ((lastLit_ & 7) == 0) {
      buffers_->flags[lastFlags_++] = flags_;
      flags_ = 0;
      flagBit_ = 1;
    }
    // One comparison per symbol: the distance buffer cannot fill before the
    // literal buffer, as every distance comes with a length.
    if (lastLit_ != nextCheck_) return false;
    nextCheck_ = std::min(nextCheck_ + kEarlyEndCheckEvery, kLitBufferSize - 1);
    return true;
  }
  // Levels that may end a block early check every 4096 symbols; every
  // level ends it when the literal buffer is full.
  static constexpr unsigned kEarlyEndCheckEvery = 0x1000;
  unsigned firstCheck() const { return level_ > 2 ? kEarlyEndCheckEvery : kLitBufferSize - 1; }
  void startBlock();
  std::uint16_t decideTextKind() const;
  void putBlockHeader(BlockType type, bool last) { out_->put((type << 1) | unsigned{last}, kBlockHeaderBits); }
  void sendStored(const std::uint8_t* raw, std::uint64_t length, bool last);
  void sendBlockSymbols(const HuffmanCode* literalCodes, const HuffmanCode* distanceCodes);
  void sendDynamicTrees(int lMaxCode, int dMaxCode, int blMaxIndex);

  SymbolBuffers* buffers_ = nullptr;
  BitWriter* out_ = nullptr;
  int level_ = 6;
  bool anyBlockSent_ = false;

  unsigned lastLit_ = 0, lastDist_ = 0, lastFlags_ = 0;
  unsigned nextCheck_ = 0;  // the symbol count at which the caller next looks at the block
  std::uint8_t flags_ = 0, flagBit_ = 1;
  std::array<std::uint32_t, kLCodes + 2> literalFreq_{};
  std::array<std::uint32_t, kDCodes> distanceFreq_{};

  // Per-block trees.
  std::array<std::uint8_t, kLCodes + 2> literalLengths_{};
  std::array<std::uint8_t, kDCodes + 1> distanceLengths_{};
  std::array<std::uint8_t, kBlCodes> blLengths_{};
  std::array<HuffmanCode, kLCodes + 2> literalCodes_{};
  std::array<HuffmanCode, kDCodes> distanceCodes_{};
  std::array<HuffmanCode, kBlCodes> blCodes_{};
};

}  // namespace tx::zip::deflate
