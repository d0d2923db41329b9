// Our CRC-32 against zlib's on every length around the word and vector
// boundaries, and fed in pieces.
#include <gtest/gtest.h>

#include "deflate_support.h"
#include "zip/crc32.h"

namespace tx::zip {
namespace {

TEST(Crc32, MatchesZlibOnEveryLengthAndAlignment) {
  const auto data = tx::testing::randomBytes(5000, 21);
  for (std::size_t offset = 0; offset < 17; ++offset) {
    // Offsets 0 to 16 move the start across each alignment and the lengths sit either side of 8,
    // 16, 64 and 128; the largest span, 16 + 4900, stays inside the 5000 bytes.
    for (std::size_t length : {0, 1, 7, 8, 15, 16, 63, 64, 65, 127, 128, 200, 1000, 4096, 4900}) {
      const std::span<const std::uint8_t> part(data.data() + offset, length);
      ASSERT_EQ(crc32(part), tx::testing::zlibCrc(part)) << "offset " << offset << " length " << length;
    }
  }
}

TEST(Crc32, KnownValueAndPiecewiseFeeding) {
  const std::string check = "123456789";
  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(check.data()), check.size());
  // 0xCBF43926 is the standard CRC-32 check value for these nine digits.
  EXPECT_EQ(crc32(bytes), 0xCBF43926u);
  const auto data = tx::testing::randomBytes(100000, 22);
  std::uint32_t reg = kCrcPreset;
  // 777 does not divide 100000, so the last piece is shorter: 128 pieces cover 99456 bytes,
  // leaving 544.
  for (std::size_t pos = 0; pos < data.size(); pos += 777)
    reg = crc32Update(reg, std::span(data).subspan(pos, std::min<std::size_t>(777, data.size() - pos)));
  // The register passes between pieces uninverted; only the final complement gives the CRC.
  EXPECT_EQ(~reg, tx::testing::zlibCrc(data));
}

}  // namespace
}  // namespace tx::zip
