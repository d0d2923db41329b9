#pragma once
// The deflate engine: compresses one member's data into a raw RFC 1951
// stream, single pass, 32 KiB window: a fast single-slot matcher at
// level 1, greedy matching on hash chains at levels 2-3, lazy matching at
// 4-8 (match_finder.h) and near-optimal parsing at 9
// (near_optimal_parser.h), blocks ended where the data changes
// (deflate_block.h).
//
// The engine's buffers (window, hash tables and chain, symbol buffers,
// about 400 KB per thread; level 9 adds up to 4.8 MB more, touched only as
// far as its blocks grow) are allocated on first use, once per Zip
// operation, and reused for every member. Members of a megabyte or more
// are compressed on up to two cores (deflate_pieces.h).
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <thread>
#include <vector>

#include "zip/bit_writer.h"
#include "zip/zip_records.h"

namespace tx::zip {

using deflate::DeflateSink;

// Where the member's uncompressed bytes come from (the writer's reading
// routine, which also takes the CRC and the progress).
class DeflateSource {
 public:
  virtual ~DeflateSource() = default;
  // Fills as much of `buffer` as the data allows; 0 only at the end.
  virtual std::size_t read(std::span<std::uint8_t> buffer) = 0;
};

enum class Matching {
  none,    // not compressed: the writer stores the member
  fast,    // one slot per hash, no chains; the longest match at that slot is taken at once
  greedy,  // each position takes the longest match found at once
  lazy,    // a match is taken only when the next position offers no longer one
  nearOptimal,  // the cheapest path over a stretch of input (near_optimal_parser.h)
};

// The parameters of one compression level.
struct DeflateLevel {
  int level;                  // the PackLevel of this row
  Matching matching;          // how matches are chosen
  unsigned hashBits;          // size of the four-byte hash table: 2^hashBits heads
  unsigned goodLength;        // a previous match this long cuts the chain walk to a quarter
  unsigned maxLazy;           // lazy: no search while the previous match is this long;
                              // greedy: longer matches have only their last position entered
  unsigned niceLength;        // a match this long ends the search at once
  unsigned maxChain;          // most hash-chain steps per search
  std::uint16_t headerFlags;  // general purpose flag bits the member gets
  unsigned maxChainBinary = 0;  // lazy: maxChain where the data looks binary (0: maxChain)
  unsigned goodLengthBinary = 0;  // lazy: goodLength where the data looks binary (0: goodLength)
  bool cheapestCut = false;     // blocks of up to 512 Ki symbols, cut where the parts cost least (deflate_block.h)
};

// Indexed by PackLevel 0..9. The values were tuned on bench/bench_deflate's
// corpora (text, an office-like mix, photos, program files), each level
// against zlib's same level: no larger, and as fast as that allows; levels
// 6 and 9 also against libdeflate's same levels, for speed at 6 and for
// speed and size at 9. On the programs of /usr/bin (a large Go program
// among them) the depth of level 9's walk decides its size: 32 steps with
// a search that ends at 24 bytes came out 0.5 % smaller there than 20 and
// 32, 0.1 % smaller on the mix and ELF files, 0.1 % larger on text (still
// below libdeflate's), for up to a tenth of the speed. There, too, level
// 6's binary walk of 32 steps, cut short only past a held match of eight
// bytes, with far three-byte matches taken, came out 1.5 % smaller than
// 24 steps cut short past three (0.8 % on the ELF files), just below
// zlib's level 6, at 1.01-1.02 x libdeflate's speed where it was 1.18 x;
// 28 steps were 0.2 % larger at 1.03 x.
inline constexpr DeflateLevel kDeflateLevels[10] = {
    {.level = 0, .matching = Matching::none, .hashBits = 0, .goodLength = 0, .maxLazy = 0, .niceLength = 0,
     .maxChain = 0, .headerFlags = 0},
    {.level = 1, .matching = Matching::fast, .hashBits = 16, .goodLength = 0, .maxLazy = 0, .niceLength = 0,
     .maxChain = 0, .headerFlags = kFlagFastCompression},
    {.level = 2, .matching = Matching::greedy, .hashBits = 15, .goodLength = 4, .maxLazy = 5, .niceLength = 16,
     .maxChain = 8, .headerFlags = kFlagFastCompression},
    {.level = 3, .matching = Matching::greedy, .hashBits = 15, .goodLength = 4, .maxLazy = 6, .niceLength = 32,
     .maxChain = 32, .headerFlags = 0},
    {.level = 4, .matching = Matching::lazy, .hashBits = 15, .goodLength = 4, .maxLazy = 4, .niceLength = 16,
     .maxChain = 16, .headerFlags = 0},
    {.level = 5, .matching = Matching::lazy, .hashBits = 15, .goodLength = 8, .maxLazy = 16, .niceLength = 32,
     .maxChain = 32, .headerFlags = 0},
    {.level = 6, .matching = Matching::lazy, .hashBits = 16, .goodLength = 3, .maxLazy = 16, .niceLength = 128,
     .maxChain = 64, .headerFlags = 0, .maxChainBinary = 32, .goodLengthBinary = 8},
    {.level = 7, .matching = Matching::lazy, .hashBits = 16, .goodLength = 8, .maxLazy = 32, .niceLength = 128,
     .maxChain = 128, .headerFlags = 0},
    {.level = 8, .matching = Matching::lazy, .hashBits = 16, .goodLength = 16, .maxLazy = 64, .niceLength = 258,
     .maxChain = 512, .headerFlags = kFlagMaximumCompression},
    {.level = 9, .matching = Matching::nearOptimal, .hashBits = 16, .goodLength = 258, .maxLazy = 258,
     .niceLength = 24, .maxChain = 32, .headerFlags = kFlagMaximumCompression, .cheapestCut = true},
};

class PiecePool;

class DeflateEngine {
 public:
  // `threads`: how many cores one large member may use.
  explicit DeflateEngine(unsigned threads = defaultThreads());
  ~DeflateEngine();
  DeflateEngine(const DeflateEngine&) = delete;
  DeflateEngine& operator=(const DeflateEngine&) = delete;

  // Two when the machine has two cores or more, else one.
  static unsigned defaultThreads();

  // Compresses one member at `level` (1..9) and returns the bytes it sent
  // to the sink. On the header it sets the flag bits of the level (bit 2
  // for levels 1-2, bit 1 for 8-9), decides InternalAttributes when it is 2
  // (undecided) by the first block's literals, and sets CompressionMethod
  // to stored when the member went out as its raw bytes (it is then
  // finished, nothing was sent before, and coding would not make it
  // smaller). `sizeHint`, the member's expected size, lets a large member
  // use several cores; the output is one deflate stream either way.
  std::uint64_t compress(int level, TZipHeaderInfo& header, DeflateSource& source, DeflateSink& sink,
                         std::optional<std::uint64_t> sizeHint = std::nullopt);

  // The bytes the engine holds per thread for a Zip operation at levels 1
  // to 8 (level 9's buffers grow beyond, as its blocks do).
  static std::size_t bufferBytes();

 private:
  struct Compressor;
  Compressor& compressor(std::size_t index);

  unsigned threads_;
  std::vector<std::unique_ptr<Compressor>> compressors_;  // one per thread, made on first use
  std::unique_ptr<PiecePool> pool_;                       // started with the first large member
};

}  // namespace tx::zip
