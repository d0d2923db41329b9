// The deflate engine against zlib's inflate: every input at every level
// decodes back to its bytes, the member is stored whole exactly when
// coding would not help, and the flag bits and the text decision follow
// the level and the data.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>

#include "deflate_support.h"
#include "zip/bit_writer.h"
#include "zip/crc32.h"
#include "zip/deflate_engine.h"

namespace tx::zip {
namespace {

using tx::testing::Bytes;

struct Input {
  const char* name;
  Bytes data;
};

std::vector<Input> inputs() {
  Bytes runs;
  for (int i = 0; i < 40; ++i) runs.insert(runs.end(), 5000 + i * 37, static_cast<std::uint8_t>(i * 7));
  Bytes zeros(300000, 0);
  Bytes mixed = tx::testing::textBytes(70000, 9);
  const Bytes noise = tx::testing::randomBytes(40000, 11);
  mixed.insert(mixed.end(), noise.begin(), noise.end());
  const Bytes more = tx::testing::binaryBytes(90000, 12);
  mixed.insert(mixed.end(), more.begin(), more.end());
  return {
      {"empty", {}},
      {"one byte", {'A'}},
      {"two bytes", {'A', 'B'}},
      {"text", tx::testing::textBytes(20000)},
      {"binary", tx::testing::binaryBytes(50000)},
      {"incompressible short", tx::testing::randomBytes(3000)},
      {"incompressible 32767", tx::testing::randomBytes(32767, 4)},
      {"incompressible long", tx::testing::randomBytes(100000, 5)},
      {"text over 64 KiB", tx::testing::textBytes(200000, 6)},
      {"long runs", runs},
      {"zeros", zeros},
      {"mixed", mixed},
  };
}

struct Compressed {
  TZipHeaderInfo header;
  Bytes bytes;
  std::uint64_t reported = 0;
  std::size_t largestWrite = 0;
};

Compressed compress(DeflateEngine& engine, const Bytes& data, int level) {
  Compressed c;
  c.header.InternalAttributes = 2;
  tx::testing::MemorySource source(data);
  tx::testing::MemorySink sink;
  c.reported = engine.compress(level, c.header, source, sink);
  c.bytes = std::move(sink.bytes);
  c.largestWrite = sink.largestWrite;
  return c;
}

TEST(Deflate, EveryInputAtEveryLevelInflatesBackWithItsCrc) {
  DeflateEngine engine;  // one engine for all members, as in one Zip operation
  for (const Input& input : inputs()) {
    for (int level = 1; level <= 9; ++level) {
      SCOPED_TRACE(std::string(input.name) + " level " + std::to_string(level));
      const Compressed c = compress(engine, input.data, level);
      EXPECT_EQ(c.reported, c.bytes.size());
      Bytes decoded;
      if (c.header.CompressionMethod == kMethodStored) {
        decoded = c.bytes;
      } else {
        ASSERT_EQ(c.header.CompressionMethod, kMethodDeflated);
        ASSERT_NO_THROW(decoded = tx::testing::inflateRaw(c.bytes, input.data.size()));
      }
      ASSERT_EQ(decoded.size(), input.data.size());
      EXPECT_TRUE(decoded == input.data);
      EXPECT_EQ(crc32(decoded), tx::testing::zlibCrc(input.data));
    }
  }
}

TEST(Deflate, CompressesAsWellAsTheClassicLevelsPromise) {
  DeflateEngine engine;
  const Bytes text = tx::testing::textBytes(200000, 6);
  const Compressed fast = compress(engine, text, 1);
  const Compressed best = compress(engine, text, 9);
  EXPECT_LT(fast.bytes.size(), text.size() / 3);
  EXPECT_LE(best.bytes.size(), fast.bytes.size());
  const Compressed zeros = compress(engine, Bytes(300000, 0), 6);
  EXPECT_LT(zeros.bytes.size(), 1000u);
}

// Level 1 does not rewrite its table when the window slides; its entries
// read 32 KiB lower afterwards. A block of noise repeated 15 times finds
// each repeat 20,000 bytes back only where entries made before a slide
// still lead to their moved bytes: read wrongly, the repeats after each
// slide go as literals until the table is filled again.
TEST(Deflate, TheFastLevelFindsMatchesAcrossTheWindowsSlides) {
  const Bytes block = tx::testing::randomBytes(20000, 21);
  Bytes data;
  for (int k = 0; k < 15; ++k) data.insert(data.end(), block.begin(), block.end());
  DeflateEngine engine(1);
  const Compressed c = compress(engine, data, 1);
  // About 39 KB (the noise once, a sparsely probed second repeat, then
  // matches); over 160 KB when the entries are read wrongly.
  EXPECT_LT(c.bytes.size(), data.size() / 6);
  EXPECT_TRUE(tx::testing::inflateRaw(c.bytes, data.size()) == data);
}

// The near-optimal levels carry their cost model from chunk to chunk; a
// member starts from the same estimates whatever the engine compressed
// before it.
TEST(Deflate, AMembersStreamDoesNotDependOnTheMembersBeforeIt) {
  const Bytes text = tx::testing::textBytes(100000, 12);
  const Bytes binary = tx::testing::binaryBytes(100000, 13);
  for (const int level : {6, 8, 9}) {
    DeflateEngine fresh, used;
    compress(used, binary, level);
    EXPECT_TRUE(compress(used, text, level).bytes == compress(fresh, text, level).bytes) << "level " << level;
  }
}

TEST(Deflate, EmptyMemberIsStoredWholeAsText) {
  DeflateEngine engine;
  const Compressed c = compress(engine, {}, 6);
  EXPECT_EQ(c.header.CompressionMethod, kMethodStored);
  EXPECT_EQ(c.bytes.size(), 0u);
  EXPECT_EQ(c.header.InternalAttributes, 1);
  EXPECT_EQ(c.header.GeneralPurposeFlags, 0);
}

TEST(Deflate, IncompressibleDataInOneBlockIsStoredWholeWithoutFraming) {
  DeflateEngine engine;
  const Bytes noise = tx::testing::randomBytes(3000);
  const Compressed c = compress(engine, noise, 6);
  EXPECT_EQ(c.header.CompressionMethod, kMethodStored);
  EXPECT_TRUE(c.bytes == noise);
  EXPECT_EQ(c.header.InternalAttributes, 0);
}

// Beyond the largest block of each level: level 9's holds 512 Ki symbols,
// and it holds their input beyond the window for stored blocks.
TEST(Deflate, IncompressibleDataBeyondOneBlockStaysDeflatedInStoredBlocks) {
  DeflateEngine engine;
  for (const auto& [level, size] : {std::pair{1, 100000}, {6, 100000}, {9, 600000}}) {
    SCOPED_TRACE("level " + std::to_string(level));
    const Bytes noise = tx::testing::randomBytes(static_cast<std::size_t>(size), 5);
    const Compressed c = compress(engine, noise, level);
    EXPECT_EQ(c.header.CompressionMethod, kMethodDeflated);
    // Stored blocks cost 5 bytes of framing each.
    EXPECT_GT(c.bytes.size(), noise.size());
    EXPECT_LT(c.bytes.size(), noise.size() + noise.size() / 1000);
    EXPECT_EQ(c.bytes[0] & 0x06, 0);  // first block type: stored
    EXPECT_TRUE(tx::testing::inflateRaw(c.bytes, noise.size()) == noise);
  }
}

// Level 9 holds a block's input beside the window up to 2 MiB. A block
// that covers more (3 MB of long runs in a few thousand symbols) lets go
// of its start, and then cannot go stored; the noise after it, cut into a
// part of its own, must not be sent from bytes no longer held.
TEST(Deflate, TheHighestLevelsBlockPastItsHeldInputStillInflatesBack) {
  Bytes runs;
  for (std::size_t k = 0; k < 3000000; ++k) runs.push_back(static_cast<std::uint8_t>(k / 300));
  const Bytes noise = tx::testing::randomBytes(200000, 61);
  Bytes data = runs;
  data.insert(data.end(), noise.begin(), noise.end());
  DeflateEngine engine(1);
  const Compressed c = compress(engine, data, 9);
  ASSERT_EQ(c.header.CompressionMethod, kMethodDeflated);
  EXPECT_TRUE(tx::testing::inflateRaw(c.bytes, data.size()) == data);
  // The noise costs little more than its own bytes, coded or stored.
  EXPECT_LT(c.bytes.size(), compress(engine, runs, 9).bytes.size() + noise.size() + noise.size() / 100);
}

// Bytes from two sources that differ only in shade: most bytes uniform,
// a fifth drawn from a quarter of the values, the low quarter in the first
// half and the high one in the second. No 4096 symbols show the change
// enough to pay for a block; the whole does.
TEST(Deflate, TheHighestLevelCutsALongStretchWhereItsShadeChanges) {
  constexpr std::size_t kHalf = 300000;  // the two halves overfill one block of 512 Ki symbols
  std::mt19937 gen(77);
  Bytes data;
  for (std::size_t k = 0; k < 2 * kHalf; ++k) {
    const unsigned skewed = (k < kHalf ? 0 : 192) + gen() % 64;
    data.push_back(static_cast<std::uint8_t>(gen() % 5 == 0 ? skewed : gen() % 256));
  }
  DeflateEngine engine(1);
  const Compressed c = compress(engine, data, 9);
  const std::vector<std::size_t> ends = tx::testing::blockEnds(c.bytes, data.size());
  // Check points come every 1024 symbols. (Within a half, blocks may end
  // too, where a code of other whole-bit lengths happens to fit its part
  // better by more than the tables cost.)
  const auto nearest = *std::min_element(ends.begin(), ends.end(), [&](std::size_t a, std::size_t b) {
    return std::abs(double(a) - double(kHalf)) < std::abs(double(b) - double(kHalf));
  });
  EXPECT_NEAR(double(nearest), double(kHalf), 1100.0);
  EXPECT_TRUE(tx::testing::inflateRaw(c.bytes, data.size()) == data);
}

// Text, structured binary and noise in turn, `part` bytes each.
Bytes changingData(std::size_t part, int parts, unsigned seed) {
  Bytes data;
  for (int k = 0; k < parts; ++k) {
    const unsigned s = seed + static_cast<unsigned>(k);
    const Bytes piece = k % 3 == 0   ? tx::testing::textBytes(part, s)
                        : k % 3 == 1 ? tx::testing::binaryBytes(part, s)
                                     : tx::testing::randomBytes(part, s);
    data.insert(data.end(), piece.begin(), piece.end());
  }
  return data;
}

// Lengths at the engine's edges: tiny inputs, the block coder's check
// points (every 4096 symbols) and its full buffer (32767 symbols), the
// window's first slide (at 32768 + 32506) and the 64 KiB buffer.
TEST(Deflate, EveryLengthAtTheEdgesInflatesBack) {
  std::vector<std::size_t> lengths;
  for (std::size_t n = 0; n <= 40; ++n) lengths.push_back(n);
  for (std::size_t edge : {4096u, 8192u, 32767u, 32768u, 65274u, 65536u, 98304u, 131072u})
    for (std::size_t n = edge - 2; n <= edge + 2; ++n) lengths.push_back(n);
  const Bytes source = changingData(20000, 7, 31);
  const Bytes noise = tx::testing::randomBytes(140000, 32);
  DeflateEngine engine;
  for (int level = 1; level <= 9; ++level) {
    for (const std::size_t n : lengths) {
      for (const Bytes* from : {&source, &noise}) {
        SCOPED_TRACE(::testing::Message() << "level " << level << ", " << n << " bytes"
                                          << (from == &noise ? " of noise" : ""));
        const Bytes data(from->begin(), from->begin() + static_cast<std::ptrdiff_t>(n));
        const Compressed c = compress(engine, data, level);
        const Bytes decoded =
            c.header.CompressionMethod == kMethodStored ? c.bytes : tx::testing::inflateRaw(c.bytes, data.size());
        ASSERT_TRUE(decoded == data);
      }
    }
  }
}

TEST(Deflate, BlocksEndWhereTheDataChanges) {
  DeflateEngine engine;
  // Text, binary and noise, 24 KB each: too few symbols to fill a block,
  // so only a change of statistics ends one.
  const Bytes changing = changingData(24000, 3, 41);
  for (int level : {1, 6, 9}) {
    SCOPED_TRACE("level " + std::to_string(level));
    const Compressed c = compress(engine, changing, level);
    EXPECT_GE(tx::testing::countBlocks(c.bytes, changing.size()), 3);
    // Uniform text differs between its start (few matches yet) and the
    // rest by less than a new block's code tables cost, as estimated. (The
    // highest level costs a cut with real codes, and takes it wherever
    // they come out smaller.)
    if (level == 9) continue;
    for (unsigned seed : {40u, 41u, 42u}) {
      const Bytes uniform = tx::testing::textBytes(72000, seed);
      const Compressed u = compress(engine, uniform, level);
      EXPECT_EQ(tx::testing::countBlocks(u.bytes, uniform.size()), 1) << "seed " << seed;
    }
  }
}

TEST(Deflate, FlagBitsFollowTheLevelAndStayWhenStoredWhole) {
  DeflateEngine engine;
  const Bytes text = tx::testing::textBytes(5000);
  const struct {
    int level;
    std::uint16_t flags;
  } cases[] = {{1, 4}, {2, 4}, {3, 0}, {6, 0}, {7, 0}, {8, 2}, {9, 2}};
  for (const auto& k : cases) {
    EXPECT_EQ(compress(engine, text, k.level).header.GeneralPurposeFlags, k.flags) << "level " << k.level;
  }
  const Compressed stored = compress(engine, tx::testing::randomBytes(100), 9);
  EXPECT_EQ(stored.header.CompressionMethod, kMethodStored);
  EXPECT_EQ(stored.header.GeneralPurposeFlags, 2);
}

TEST(Deflate, TextDetectionCountsTheFirstBlocksLiterals) {
  DeflateEngine engine;
  EXPECT_EQ(compress(engine, tx::testing::textBytes(5000), 9).header.InternalAttributes, 1);
  EXPECT_EQ(compress(engine, tx::testing::randomBytes(5000), 9).header.InternalAttributes, 0);
  // Short inputs have no matches, so every byte is a literal: one
  // non-text byte per four text bytes is still text, one per three is not.
  EXPECT_EQ(compress(engine, {'a', 'b', 'c', 'd', 0x80}, 6).header.InternalAttributes, 1);
  EXPECT_EQ(compress(engine, {'a', 'b', 'c', 0x05}, 6).header.InternalAttributes, 0);
  EXPECT_EQ(compress(engine, {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 0x01, 0xFF}, 6).header.InternalAttributes, 1);
  // A decided attribute is left alone.
  TZipHeaderInfo decided;
  decided.InternalAttributes = 0;
  const Bytes data = tx::testing::textBytes(100);
  tx::testing::MemorySource source(data);
  tx::testing::MemorySink sink;
  engine.compress(6, decided, source, sink);
  EXPECT_EQ(decided.InternalAttributes, 0);
}

TEST(Deflate, OutputReachesTheSinkInPiecesOfAtMost1024BytesExceptStoredData) {
  DeflateEngine engine;
  const Compressed c = compress(engine, tx::testing::textBytes(300000, 8), 6);
  EXPECT_LE(c.largestWrite, 1024u);
  EXPECT_GT(c.bytes.size(), 1024u);
}

// Text and binary stretches in turn: the lazy levels walk their chains to
// a depth that follows the kind of data just passed, which must not depend
// on how the source hands the bytes over.
TEST(Deflate, SourceDeliveringSmallPiecesGivesTheSameStream) {
  DeflateEngine engine;
  Bytes data;
  for (unsigned k = 0; data.size() < 150000; ++k) {
    const Bytes part = k % 2 ? tx::testing::binaryBytes(20000, k) : tx::testing::textBytes(20000, k);
    data.insert(data.end(), part.begin(), part.end());
  }
  for (const int level : {1, 6, 9}) {
    const Compressed whole = compress(engine, data, level);
    for (const std::size_t piece : {1000u, 777u}) {
      TZipHeaderInfo header;
      header.InternalAttributes = 2;
      tx::testing::MemorySource trickle(data, piece);
      tx::testing::MemorySink sink;
      engine.compress(level, header, trickle, sink);
      EXPECT_TRUE(sink.bytes == whole.bytes) << "level " << level << ", pieces of " << piece;
    }
  }
}

// The bits as deflate orders them (from bit 0 of each byte up), kept one
// by one: the reference for the bit writer's buffered output.
class BitModel {
 public:
  void put(std::uint64_t value, unsigned length) {
    for (unsigned k = 0; k < length; ++k) bits_.push_back((value >> k) & 1);
  }
  void alignToByte() {
    while (bits_.size() % 8 != 0) bits_.push_back(false);
  }
  Bytes bytes() const {
    Bytes out(bits_.size() / 8);
    for (std::size_t k = 0; k < out.size() * 8; ++k) out[k / 8] |= static_cast<std::uint8_t>(bits_[k] << (k % 8));
    return out;
  }

 private:
  std::vector<bool> bits_;
};

// A stored block's header (alignment, then LEN and NLEN) after coded
// output that left the 1024-byte buffer nearly full: every store stays
// inside the buffer (the writer lives on the heap, where AddressSanitizer
// sees a store past its end), no piece handed on is larger than the
// buffer, and the bytes are the bits in order.
TEST(BitWriter, AlignmentAndLengthsAfterANearlyFullBufferStayInsideIt) {
  for (int words = 250; words <= 256; ++words) {
    for (unsigned pending = 0; pending < 32; ++pending) {
      SCOPED_TRACE(::testing::Message() << words << " words, " << pending << " pending bits");
      tx::testing::MemorySink sink;
      auto writer = std::make_unique<deflate::BitWriter>();
      writer->start(sink);
      BitModel model;
      const auto put = [&](std::uint64_t value, unsigned length) {
        writer->put(value, length);
        model.put(value, length);
      };
      for (int w = 0; w < words; ++w) put(0x9E3779B9u * static_cast<unsigned>(w + 1), 32);
      put(0x2C3A5B7Du & ((1u << pending) - 1), pending);
      writer->alignToByte();
      model.alignToByte();
      put(0x1234, 16);
      put(0xEDCB, 16);
      put(0x5, 3);
      writer->alignToByte();
      model.alignToByte();
      writer->flush();
      EXPECT_LE(sink.largestWrite, deflate::BitWriter::kOutputSize);
      EXPECT_EQ(sink.bytes, model.bytes());
      EXPECT_EQ(writer->bytesOut(), sink.bytes.size());
    }
  }
}

}  // namespace
}  // namespace tx::zip
