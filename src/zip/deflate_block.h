#pragma once
// The block coder of the deflate engine: it collects the symbols of one
// block (literals and length/distance pairs) and, when the block ends,
// chooses the cheapest of a stored block, fixed codes and dynamic codes,
// and codes the block into the bit writer.
//
// Symbol buffer (allocated by the engine once per Zip operation): 32768
// symbols of 32 bits, each already in the shape the coding loop sends it
// in (below). A block ends when 32767 symbols are buffered, or earlier
// where the data changes.
//
// One symbol, literal or match alike:
//
//   bit 26        14 13      9 8          0
//      [ dist extra ][ dcode  ][ first     ]
//
//   first: a literal's byte (0-255), or 256 + match length - 3
//   dcode: the distance code (0-29), or kNoDistance for a literal
//   dist extra: the distance's extra bits (0 for a literal)
//
// The coding loop looks both fields up in two tables whose entries hold
// the codes with their extra bit counts (a literal's distance entry holds
// no bits), so it codes every symbol the same way, without a branch on
// its kind: literals and matches alternate without a pattern, and such a
// branch would be mispredicted at a good share of the symbols.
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

inline constexpr unsigned kSymbolBufferSize = 0x8000;

inline constexpr unsigned kSymbolFirstBits = 9;
inline constexpr unsigned kSymbolDistanceCodeShift = 9;
inline constexpr unsigned kSymbolDistanceExtraShift = 14;
inline constexpr unsigned kNoDistance = kDCodes;  // a literal's distance code
inline constexpr std::uint32_t kLiteralSymbol = kNoDistance << kSymbolDistanceCodeShift;  // | the byte

struct SymbolBuffers {
  std::uint32_t symbols[kSymbolBufferSize];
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
    buffers_->symbols[lastLit_++] = kLiteralSymbol | c;
    ++literalFreq_[c];
    return lastLit_ == nextCheck_;
  }
  // Records the literals at `bytes`, as many as fit before the next check
  // point; returns how many it took and sets `asked` as the tallies above
  // return.
  unsigned tallyLiterals(std::span<const std::uint8_t> bytes, bool& asked) {
    const auto take = static_cast<unsigned>(std::min<std::size_t>(bytes.size(), nextCheck_ - lastLit_));
    std::uint32_t* const to = buffers_->symbols + lastLit_;
    if (take < kShortRun) {
      for (unsigned k = 0; k < take; ++k) {
        to[k] = kLiteralSymbol | bytes[k];
        ++literalFreq_[bytes[k]];
      }
    } else {
      for (unsigned k = 0; k < take; ++k) to[k] = kLiteralSymbol | bytes[k];
      for (unsigned k = 0; k < take; ++k) ++literalFreq_[bytes[k]];
    }
    lastLit_ += take;
    asked = lastLit_ == nextCheck_;
    return take;
  }
  // `distance` >= 1, `lengthMinus3` in 0..255.
  bool tallyMatch(unsigned distance, unsigned lengthMinus3) {
    --distance;
    const unsigned dcode = distanceCodeOf(distance);
    buffers_->symbols[lastLit_++] = (kLiterals + lengthMinus3) | dcode << kSymbolDistanceCodeShift |
                                    (distance - kCodeTables.baseDistance[dcode]) << kSymbolDistanceExtraShift;
    ++literalFreq_[kCodeTables.lengthCode[lengthMinus3] + kLiterals + 1];
    ++distanceFreq_[dcode];
    return lastLit_ == nextCheck_;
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
  static constexpr unsigned kCheckEvery = 0x1000;
  // Runs of literals shorter than this are copied and counted in one
  // plain loop; longer ones in two, the copy in vector registers.
  static constexpr unsigned kShortRun = 16;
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
  // `matches`: how many of the symbols are matches.
  void sendBlockSymbols(const HuffmanCode* literalCodes, const HuffmanCode* distanceCodes, unsigned symbols,
                        std::uint64_t matches);
  static constexpr unsigned kFewMatchesRatio = 16;  // fewer matches than 1 symbol in this many: "few"
  void sendDynamicTrees(int lMaxCode, int dMaxCode, int blMaxIndex);

  SymbolBuffers* buffers_ = nullptr;
  BitWriter* out_ = nullptr;
  bool mayStoreWhole_ = true;
  bool anyBlockSent_ = false;

  unsigned lastLit_ = 0;     // symbols buffered
  unsigned nextCheck_ = 0;  // the symbol count at which the caller next looks at the block
  LiteralCounts literalFreq_{};
  DistanceCounts distanceFreq_{};

  // The block as it was at the previous check point.
  unsigned checkLit_ = 0;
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
