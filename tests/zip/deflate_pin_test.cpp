// Pins the compressed bytes: a fixed, generated input compressed at every
// level 0-9 must give exactly the bytes recorded here (by their hash), and
// zlib must inflate them back. A change that claims "same output" is
// checked by this test; a change that means to alter the output updates
// the table in the same commit and says so.
#include <gtest/gtest.h>

#include <cstdio>

#include "deflate_support.h"
#include "zip/deflate_engine.h"

namespace tx::zip {
namespace {

using tx::testing::Bytes;

// Text, structured binary, noise and a run of zeros, about 420 KB: long
// enough for the window to slide many times and for blocks of every kind.
Bytes pinnedInput() {
  Bytes data = tx::testing::textBytes(150000, 21);
  const Bytes parts[] = {tx::testing::binaryBytes(120000, 22), tx::testing::randomBytes(50000, 23), Bytes(40000, 0),
                         tx::testing::textBytes(60000, 24)};
  for (const Bytes& p : parts) data.insert(data.end(), p.begin(), p.end());
  return data;
}

// 64-bit FNV-1a: independent of the code under test.
std::uint64_t fnv1a(const Bytes& bytes) {
  std::uint64_t h = 0xCBF29CE484222325u;
  for (const std::uint8_t b : bytes) h = (h ^ b) * 0x100000001B3u;
  return h;
}

struct Pin {
  int level;
  std::size_t size;
  std::uint64_t hash;
};

// Level 0 stores (the writer never calls the engine), so its row pins the
// generated input itself.
constexpr Pin kPins[] = {
    {0, 420000, 0x804A980A3CB3E3D1u},
    {1, 187680, 0x3CEDEFC50A1ADFFCu},
    {2, 151907, 0x83CA1923A5C8FA73u},
    {3, 146936, 0x8846444E983DBE96u},
    {4, 145742, 0x2DC9B9F47982A5D6u},
    {5, 143418, 0x89F2359276020193u},
    {6, 142145, 0x86E5B4AEA035853Bu},
    {7, 141123, 0xDB79BDD7EDDBD831u},
    {8, 139192, 0x429B4836E4F6F3EFu},
    {9, 139200, 0xF06A468FD6FF5809u},
};

TEST(DeflatePin, EveryLevelGivesThePinnedBytes) {
  const Bytes input = pinnedInput();
  DeflateEngine engine;
  for (const Pin& pin : kPins) {
    Bytes out;
    if (pin.level == 0) {
      out = input;
    } else {
      TZipHeaderInfo header;
      header.InternalAttributes = 2;
      tx::testing::MemorySource source(input);
      tx::testing::MemorySink sink;
      engine.compress(pin.level, header, source, sink);
      out = std::move(sink.bytes);
      ASSERT_EQ(header.CompressionMethod, kMethodDeflated) << "level " << pin.level;
      EXPECT_TRUE(tx::testing::inflateRaw(out, input.size()) == input) << "level " << pin.level;
    }
    char row[64];
    std::snprintf(row, sizeof row, "{%d, %zu, 0x%016llXu}", pin.level, out.size(),
                  static_cast<unsigned long long>(fnv1a(out)));
    EXPECT_TRUE(out.size() == pin.size && fnv1a(out) == pin.hash) << "the output is now " << row;
  }
}

}  // namespace
}  // namespace tx::zip
