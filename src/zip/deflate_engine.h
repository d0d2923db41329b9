#pragma once
// The deflate engine: compresses one member's data into a raw RFC 1951
// stream, single pass, 32 KiB window, greedy matching at levels 1-3 and
// lazy matching at 4-9 with the classic level parameters.
//
// The engine's buffers (window, hash heads and chain, symbol buffers, about
// 300 KB) are allocated when the engine is made, once per Zip operation,
// and reused for every member.
#include <cstdint>
#include <memory>
#include <span>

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
  greedy,  // each position takes the longest match found at once
  lazy,    // a match is taken only when the next position offers no longer one
};

// The parameters of one compression level.
struct DeflateLevel {
  int level;                  // the PackLevel of this row
  Matching matching;          // how matches are chosen
  unsigned goodLength;        // a previous match this long cuts the chain walk to a quarter
  unsigned maxLazy;           // lazy: no search while the previous match is this long;
                              // greedy: longer matches are not entered into the hash chains
  unsigned niceLength;        // a match this long ends the search at once
  unsigned maxChain;          // most hash-chain steps per search
  std::uint16_t headerFlags;  // general purpose flag bits the member gets
};

// Indexed by PackLevel 0..9.
inline constexpr DeflateLevel kDeflateLevels[10] = {
    {.level = 0, .matching = Matching::none, .goodLength = 0, .maxLazy = 0, .niceLength = 0, .maxChain = 0,
     .headerFlags = 0},
    {.level = 1, .matching = Matching::greedy, .goodLength = 4, .maxLazy = 4, .niceLength = 8, .maxChain = 4,
     .headerFlags = kFlagFastCompression},
    {.level = 2, .matching = Matching::greedy, .goodLength = 4, .maxLazy = 5, .niceLength = 16, .maxChain = 8,
     .headerFlags = kFlagFastCompression},
    {.level = 3, .matching = Matching::greedy, .goodLength = 4, .maxLazy = 6, .niceLength = 32, .maxChain = 32,
     .headerFlags = 0},
    {.level = 4, .matching = Matching::lazy, .goodLength = 4, .maxLazy = 4, .niceLength = 16, .maxChain = 16,
     .headerFlags = 0},
    {.level = 5, .matching = Matching::lazy, .goodLength = 8, .maxLazy = 16, .niceLength = 32, .maxChain = 32,
     .headerFlags = 0},
    {.level = 6, .matching = Matching::lazy, .goodLength = 8, .maxLazy = 16, .niceLength = 128, .maxChain = 128,
     .headerFlags = 0},
    {.level = 7, .matching = Matching::lazy, .goodLength = 8, .maxLazy = 32, .niceLength = 128, .maxChain = 256,
     .headerFlags = 0},
    {.level = 8, .matching = Matching::lazy, .goodLength = 32, .maxLazy = 128, .niceLength = 258, .maxChain = 1024,
     .headerFlags = kFlagMaximumCompression},
    {.level = 9, .matching = Matching::lazy, .goodLength = 32, .maxLazy = 258, .niceLength = 258, .maxChain = 4096,
     .headerFlags = kFlagMaximumCompression},
};

class DeflateEngine {
 public:
  DeflateEngine();
  ~DeflateEngine();
  DeflateEngine(const DeflateEngine&) = delete;
  DeflateEngine& operator=(const DeflateEngine&) = delete;

  // Compresses one member at `level` (1..9) and returns the bytes it sent
  // to the sink. On the header it sets the flag bits of the level (bit 2
  // for levels 1-2, bit 1 for 8-9), decides InternalAttributes when it is 2
  // (undecided) by the first block's literals, and sets CompressionMethod
  // to stored when the member went out as its raw bytes (it is then
  // finished, nothing was sent before, and coding would not make it
  // smaller).
  std::uint64_t compress(int level, TZipHeaderInfo& header, DeflateSource& source, DeflateSink& sink);

  // The bytes the engine holds for a Zip operation.
  static std::size_t bufferBytes();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace tx::zip
