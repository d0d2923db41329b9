#pragma once
// The block coder of the deflate engine: it collects the symbols of one
// block (literals and length/distance pairs) and, when the block ends,
// chooses the cheapest of a stored block, fixed codes and dynamic codes,
// and codes the block into the bit writer.
//
// Symbol buffer (allocated by the engine once per Zip operation): 32768
// symbols of 32 bits (512 Ki at the highest level, below), each already in
// the shape the coding loop sends it in (below). A block ends when the
// buffer is full but one symbol, or earlier where the data changes.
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
//
// The newest part is short, so this finds changes of character, not of
// shade: photos one after another differ in how often each byte value
// comes, by too little for 4096 symbols to pay for a block of their own,
// but over one photo's hundreds of kilobytes a code fitted to it saves
// more than its tables cost. The highest level therefore lets a block grow
// to 512 Ki symbols, keeps the counts of a check point every 1024 symbols,
// and cuts a full block (and the member's last) where the parts cost
// least:
//
//   check points:  0    c1    c2    c3   ...   ck   ...     full
//   cut at ck:     |---- block sent now ----|-- kept, grows --|
//   then in each side again:  |-- sent --|-- sent --|
//
// The check point is the one whose two sides have the least entropy
// together; the cut is made when the two sides' real codes, tables
// included, come out smaller than the whole's, and each side is then cut
// the same way. The part after the last cut of a full block stays and
// grows into the next one.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "zip/bit_writer.h"
#include "zip/deflate_tables.h"
#include "zip/huffman.h"
#include "zip/processor_clones.h"
#include "zip/zip_records.h"

namespace tx::zip::deflate {

inline constexpr unsigned kSymbolBufferSize = 0x8000;

inline constexpr unsigned kCheckEvery = 0x1000;  // the plain levels' symbols between check points

// How a level cuts its stream into blocks.
struct BlockCutting {
  unsigned maxSymbols;  // the symbol buffer's size: a block ends when it is full but one
  unsigned checkEvery;  // symbols between check points
  bool cheapestCut;     // a full block and the last one end at their cheapest check points
};
inline constexpr BlockCutting kPlainCutting{kSymbolBufferSize, kCheckEvery, false};
inline constexpr BlockCutting kCheapestCutting{0x80000, 0x400, true};

inline constexpr unsigned kSymbolFirstBits = 9;
inline constexpr unsigned kSymbolDistanceCodeShift = 9;
inline constexpr unsigned kSymbolDistanceExtraShift = 14;
inline constexpr unsigned kNoDistance = kDCodes;  // a literal's distance code
inline constexpr std::uint32_t kLiteralSymbol = kNoDistance << kSymbolDistanceCodeShift;  // | the byte

struct SymbolBuffers {
  // Grown to the largest buffer a level has asked for. Left uninitialised:
  // a buffer that the input never fills is never touched past its use.
  std::unique_ptr<std::uint32_t[]> symbols;
  unsigned size = 0;
  void reserve(unsigned wanted) {
    if (size >= wanted) return;
    symbols.reset(new std::uint32_t[wanted]);
    size = wanted;
  }
};

using LiteralCounts = std::array<std::uint32_t, kLCodes + 2>;
using DistanceCounts = std::array<std::uint32_t, kDCodes>;

// The dynamic codes fitted to one block's symbol counts, and what the
// block costs with them.
struct DynamicCode {
  std::array<std::uint8_t, kLCodes + 2> literalLengths{};
  std::array<std::uint8_t, kDCodes + 1> distanceLengths{};
  std::array<std::uint8_t, kBlCodes> blLengths{};
  std::array<std::uint32_t, kBlCodes> blFreq{};
  int lMax = 0, dMax = 0, blMaxIndex = 0;
  std::uint64_t bits = 0;  // the block's size without its 3-bit header
  void fit(const LiteralCounts& literalFreq, const DistanceCounts& distanceFreq);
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
  void startMember(SymbolBuffers& buffers, BitWriter& out, bool mayStoreWhole, BlockCutting cutting = kPlainCutting);

  // Record one symbol. Both return true when the caller must call
  // endBlockIfDue: a check point was reached.
  bool tallyLiteral(std::uint8_t c) {
    symbols_[lastLit_++] = kLiteralSymbol | c;
    ++literalFreq_[c];
    return lastLit_ == nextCheck_;
  }
  // Records the literals at `bytes`, as many as fit before the next check
  // point; returns how many it took and sets `asked` as the tallies above
  // return.
  unsigned tallyLiterals(std::span<const std::uint8_t> bytes, bool& asked) {
    const auto take = static_cast<unsigned>(std::min<std::size_t>(bytes.size(), nextCheck_ - lastLit_));
    std::uint32_t* const to = symbols_ + lastLit_;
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
    symbols_[lastLit_++] = (kLiterals + lengthMinus3) | dcode << kSymbolDistanceCodeShift |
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

  // Codes all buffered symbols (`raw` and `inputBytes` as above): as one
  // block, or, when the level cuts at the cheapest check point, as as many
  // as that finds.
  void flushBlock(const std::uint8_t* raw, std::uint64_t inputBytes, bool last, MemberOutcome& outcome);

  // Ends a piece of a member that more pieces follow: an empty stored block
  // brings the stream to a byte boundary, so that the next piece's bytes can
  // simply follow.
  void alignPiece();

 private:
  static constexpr std::size_t kCoarseStride = 4;  // the cheapest cut's first search: every this many check points
  // Runs of literals shorter than this are copied and counted in one
  // plain loop; longer ones in two, the copy in vector registers.
  static constexpr unsigned kShortRun = 16;
  // The entropy of a block's counts (bits) and how many symbols occur.
  struct Entropy {
    float bits = 0;
    unsigned used = 0;
  };
  // The block as it was at one check point.
  struct CheckPoint {
    unsigned symbols = 0;
    std::uint64_t inputBytes = 0;
    LiteralCounts literalFreq{};
    DistanceCounts distanceFreq{};
    // The entropy of its counts, when the check that made it worked it out
    // (the plain levels' next check needs it again).
    std::optional<Entropy> entropy;
  };
  void startBlock();
  void markCheckPoint(std::uint64_t inputBytes, std::optional<Entropy> entropy = std::nullopt);
  static Entropy entropyOf(const LiteralCounts& literalFreq, const DistanceCounts& distanceFreq);
  bool newestPartDiffers(const Entropy& together) const;
  static CheckPoint partBetween(const CheckPoint& from, const CheckPoint& to);
  static float entropyBetween(const CheckPoint& from, const CheckPoint& to);
  std::uint64_t codedBits(const CheckPoint& part);
  void findCuts(std::span<const CheckPoint> points, std::size_t from, std::size_t to, std::vector<std::size_t>& cuts);
  std::uint64_t sendCheapestParts(const std::uint8_t* raw, std::uint64_t inputBytes, bool all, bool last,
                                  MemberOutcome& outcome);
  std::uint64_t sendPartUpTo(const CheckPoint& cut, const std::uint8_t* raw, std::uint64_t inputBytes,
                             MemberOutcome& outcome);
  // Codes `symbols` buffered symbols from the `first`.
  void sendBlock(const LiteralCounts& literalFreq, const DistanceCounts& distanceFreq, unsigned first, unsigned symbols,
                 const std::uint8_t* raw, std::uint64_t inputBytes, bool last, MemberOutcome& outcome);
  void dropSentPart(const CheckPoint& cut);
  static std::uint16_t decideTextKind(const LiteralCounts& literalFreq);
  void putBlockHeader(BlockType type, bool last) { out_->put((type << 1) | unsigned{last}, kBlockHeaderBits); }
  void sendStored(const std::uint8_t* raw, std::uint64_t length, bool last);
  // `matches`: how many of the symbols are matches.
  TX_ALSO_FOR_NEWER_PROCESSORS
  void sendBlockSymbols(const HuffmanCode* literalCodes, const HuffmanCode* distanceCodes, unsigned first,
                        unsigned symbols, std::uint64_t matches);
  static constexpr unsigned kFewMatchesRatio = 16;  // fewer matches than 1 symbol in this many: "few"
  void sendDynamicTrees();

  std::uint32_t* symbols_ = nullptr;
  BitWriter* out_ = nullptr;
  BlockCutting cutting_ = kPlainCutting;
  bool mayStoreWhole_ = true;
  bool anyBlockSent_ = false;

  unsigned lastLit_ = 0;     // symbols buffered
  unsigned nextCheck_ = 0;  // the symbol count at which the caller next looks at the block
  LiteralCounts literalFreq_{};
  DistanceCounts distanceFreq_{};

  // The block's check points, oldest first: its start (or the part kept
  // from the block before) and every checkEvery symbols since. Without
  // the cheapest cut only the newest is needed, and only it is kept.
  std::vector<CheckPoint> checkPoints_;

  // Per-block trees.
  DynamicCode dynamic_;
  DynamicCode trial_;  // the cheapest cut's trials
  std::array<HuffmanCode, kLCodes + 2> literalCodes_{};
  std::array<HuffmanCode, kDCodes> distanceCodes_{};
  std::array<HuffmanCode, kBlCodes> blCodes_{};
};

}  // namespace tx::zip::deflate
