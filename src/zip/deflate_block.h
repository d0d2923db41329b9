#pragma once
// The block coder of the deflate engine: it collects the symbols of one
// block (literals and length/distance pairs) and, when the block ends,
// chooses the cheapest of a stored block, fixed codes and dynamic codes,
// and codes the block into the bit writer.
//
// Symbol buffers (allocated by the engine once per Zip operation): 32768
// literal-or-length bytes, 32768 distances and 4096 flag bytes, one flag
// bit per symbol telling a match from a literal. A block ends when 32767
// literals-or-lengths are buffered, or earlier where the data changes.
//
// Where to end a block
// --------------------
// Every block carries its own Huffman codes, fitted to its symbols. When
// the data changes character (code, then text, then a table of numbers),
// one code for all of it fits none of it well, and a new block pays off
// although its code tables cost bytes of their own. So every
// kCheckEvery symbols the coder compares two ways of sending the block so
// far: as one block, or as the part up to the previous check point plus
// the newest part in a block of its own. Each way is costed by the
// entropy of its symbol counts, which is what Huffman codes come within a
// fraction of a bit per symbol of:
//
//   symbols:  |------ earlier part ------|--- newest ---|
//   one:      H(all counts)
//   two:      H(earlier counts) + H(newest counts) + tables of a new block
//
// When two blocks are cheaper, the earlier part is sent now and the newest
// part stays as the start of the next block.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <span>

#include "zip/bit_writer.h"
#include "zip/deflate_tables.h"
#include "zip/huffman.h"
#include "zip/zip_records.h"

namespace tx::zip::deflate {

inline constexpr unsigned kLitBufferSize = 0x8000;
inline constexpr unsigned kDistBufferSize = 0x8000;
inline constexpr unsigned kFlagBufferSize = kLitBufferSize / 8;

// Room behind the literal buffer for a run's last eight-byte copy.
inline constexpr unsigned kLiteralSlack = 8;

struct SymbolBuffers {
  std::uint8_t literals[kLitBufferSize + kLiteralSlack];
  std::uint16_t distances[kDistBufferSize];
  std::uint8_t flags[kFlagBufferSize];
};

// What the block coder tells its caller about the member as a whole.
struct MemberOutcome {
  bool storedWhole = false;  // the member went out as its raw bytes
  std::uint16_t textKind = kAttributesUndecided;  // or kAttributesText, kAttributesBinary
};

// How a compressed stream ends.
enum class PieceEnd {
  member,     // the whole member: final block; may be stored whole
  piece,      // a piece of a member that others follow: byte-aligned by an empty stored block
  lastPiece,  // the last piece of a member: final block
};

class BlockCoder {
 public:
  // `mayStoreWhole`: a member that ends in its first block may go out as
  // its raw bytes (false for a piece of a member compressed on its own).
  void startMember(SymbolBuffers& buffers, BitWriter& out, bool mayStoreWhole);

  // Record one symbol. Both return true when the caller must call
  // endBlockIfDue: a check point was reached.
  bool tallyLiteral(std::uint8_t c) {
    buffers_->literals[lastLit_++] = c;
    ++literalFreq_[c];
    return nextFlag();
  }
  // Records the literals at `bytes`, as many as fit before the next check
  // point; returns how many it took and sets `asked` as the tallies above
  // return. A run of literals fills its flag bits without a test per byte.
  // The run is copied in words of eight bytes, so up to seven bytes behind
  // `bytes` must be readable (the window's slack).
  unsigned tallyLiterals(std::span<const std::uint8_t> bytes, bool& asked) {
    const auto take = static_cast<unsigned>(std::min<std::size_t>(bytes.size(), nextCheck_ - lastLit_));
    std::uint8_t* const to = buffers_->literals + lastLit_;
    for (unsigned k = 0; k < take; k += 8) std::memcpy(to + k, bytes.data() + k, 8);
    for (unsigned k = 0; k < take; ++k) ++literalFreq_[bytes[k]];
    const unsigned end = lastLit_ + take;
    // A literal's flag bit is 0: the pending flag byte goes out at the first
    // multiple of 8 passed, then zero bytes for the groups after it.
    if (const unsigned groups = end / 8 - lastLit_ / 8; groups != 0) {
      buffers_->flags[lastFlags_] = flags_;
      std::fill_n(buffers_->flags + lastFlags_ + 1, groups - 1, std::uint8_t{0});
      lastFlags_ += groups;
      flags_ = 0;
    }
    lastLit_ = end;
    flagBit_ = static_cast<std::uint8_t>(1u << (end & 7));
    asked = lastLit_ == nextCheck_;
    return take;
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

  // After tally returned true: sends a block when one is due, either the
  // whole block (the buffers are full) or its part up to the previous check
  // point (the data changed there). `raw` points at the block's input bytes
  // when they are still in the window (nullptr otherwise) and `inputBytes`
  // is their count. Returns the input bytes of the block sent, 0 when none
  // was.
  std::uint64_t endBlockIfDue(const std::uint8_t* raw, std::uint64_t inputBytes, MemberOutcome& outcome);

  // Codes all buffered symbols as one block (`raw` and `inputBytes` as
  // above).
  void flushBlock(const std::uint8_t* raw, std::uint64_t inputBytes, bool last, MemberOutcome& outcome);

  // Ends a piece of a member that more pieces follow: an empty stored block
  // brings the stream to a byte boundary, so that the next piece's bytes can
  // simply follow.
  void alignPiece();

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
    return lastLit_ == nextCheck_;
  }
  static constexpr unsigned kCheckEvery = 0x1000;  // a multiple of 8: check points fall on whole flag bytes
  using LiteralCounts = std::array<std::uint32_t, kLCodes + 2>;
  using DistanceCounts = std::array<std::uint32_t, kDCodes>;
  void startBlock();
  void markCheckPoint(std::uint64_t inputBytes);
  bool newestPartDiffers() const;
  void sendBlock(const LiteralCounts& literalFreq, const DistanceCounts& distanceFreq, unsigned symbols,
                 const std::uint8_t* raw, std::uint64_t inputBytes, bool last, MemberOutcome& outcome);
  void dropSentPart();
  static std::uint16_t decideTextKind(const LiteralCounts& literalFreq);
  void putBlockHeader(BlockType type, bool last) { out_->put((type << 1) | unsigned{last}, kBlockHeaderBits); }
  void sendStored(const std::uint8_t* raw, std::uint64_t length, bool last);
  void sendBlockSymbols(const HuffmanCode* literalCodes, const HuffmanCode* distanceCodes, unsigned symbols);
  void sendDynamicTrees(int lMaxCode, int dMaxCode, int blMaxIndex);

  SymbolBuffers* buffers_ = nullptr;
  BitWriter* out_ = nullptr;
  bool mayStoreWhole_ = true;
  bool anyBlockSent_ = false;

  unsigned lastLit_ = 0, lastDist_ = 0, lastFlags_ = 0;
  unsigned nextCheck_ = 0;  // the symbol count at which the caller next looks at the block
  std::uint8_t flags_ = 0, flagBit_ = 1;
  LiteralCounts literalFreq_{};
  DistanceCounts distanceFreq_{};

  // The block as it was at the previous check point.
  unsigned checkLit_ = 0, checkDist_ = 0;
  std::uint64_t checkInput_ = 0;
  LiteralCounts checkLiteralFreq_{};
  DistanceCounts checkDistanceFreq_{};

  // Per-block trees.
  std::array<std::uint8_t, kLCodes + 2> literalLengths_{};
  std::array<std::uint8_t, kDCodes + 1> distanceLengths_{};
  std::array<std::uint8_t, kBlCodes> blLengths_{};
  std::array<HuffmanCode, kLCodes + 2> literalCodes_{};
  std::array<HuffmanCode, kDCodes> distanceCodes_{};
  std::array<HuffmanCode, kBlCodes> blCodes_{};
};

}  // namespace tx::zip::deflate
