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

struct DeflateLevel {
  unsigned goodLength, maxLazy, niceLength, maxChain;
  bool lazy;
};

// Indexed by level 0..9; level 0 is not compressed (the writer stores).
inline constexpr DeflateLevel kDeflateLevels[10] = {
    {0, 0, 0, 0, false},        {4, 4, 8, 4, false},       {4, 5, 16, 8, false},
    {4, 6, 32, 32, false},      {4, 4, 16, 16, true},      {8, 16, 32, 32, true},
    {8, 16, 128, 128, true},    {8, 32, 128, 256, true},   {32, 128, 258, 1024, true},
    {32, 258, 258, 4096, true},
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
