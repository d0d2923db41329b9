// One member on several threads: the pieces join into one deflate stream
// that zlib decodes, whatever the member's length against the piece size
// and however the source delivers its bytes; the output depends on the
// data alone; a member shorter than its size hint still comes out right;
// and a failure of the source or the sink reaches the caller with every
// worker stopped.
#include <gtest/gtest.h>

#include "deflate_support.h"
#include "zip/deflate_engine.h"
#include "zip/deflate_pieces.h"

namespace tx::zip {
namespace {

using tx::testing::Bytes;

struct Result {
  TZipHeaderInfo header;
  Bytes bytes;
  std::uint64_t reported = 0;
  std::size_t largestWrite = 0;
};

Result compress(DeflateEngine& engine, const Bytes& data, int level, std::optional<std::uint64_t> hint,
                std::size_t readSize = 8192) {
  Result r;
  r.header.InternalAttributes = kAttributesUndecided;
  tx::testing::MemorySource source(data, readSize);
  tx::testing::MemorySink sink;
  r.reported = engine.compress(level, r.header, source, sink, hint);
  r.bytes = std::move(sink.bytes);
  r.largestWrite = sink.largestWrite;
  return r;
}

// Text (the whole first piece), then structured binary, then noise, then
// zeros, then text again, and so on.
Bytes mixedData(std::size_t n, unsigned seed) {
  Bytes data;
  for (unsigned k = 0; data.size() < n; ++k) {
    const std::size_t part = k == 0 ? kPieceSize + 1000 : 70000 + 9000 * (k % 5);
    const Bytes piece = k % 4 == 0   ? tx::testing::textBytes(part, seed + k)
                        : k % 4 == 1 ? tx::testing::binaryBytes(part, seed + k)
                        : k % 4 == 2 ? tx::testing::randomBytes(part / 4, seed + k)
                                     : Bytes(part, 0);
    data.insert(data.end(), piece.begin(), piece.end());
  }
  data.resize(n);
  return data;
}

TEST(DeflatePieces, LargeMembersMakeOneStreamThatDependsOnTheDataAlone) {
  const std::size_t lengths[] = {kPiecesFrom, kPiecesFrom + 1, 9 * kPieceSize - 1, 11 * kPieceSize,
                                 11 * kPieceSize + kPieceHistory + 3};
  const Bytes all = mixedData(lengths[std::size(lengths) - 1], 5);
  DeflateEngine two(2), three(3);
  for (int level : {1, 4, 9}) {
    for (const std::size_t n : lengths) {
      SCOPED_TRACE(::testing::Message() << "level " << level << ", " << n << " bytes");
      const Bytes data(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(n));
      const Result r = compress(two, data, level, n);
      ASSERT_EQ(r.header.CompressionMethod, kMethodDeflated);
      EXPECT_EQ(r.reported, r.bytes.size());
      EXPECT_LE(r.largestWrite, deflate::BitWriter::kOutputSize);
      EXPECT_EQ(r.header.InternalAttributes, kAttributesText);  // the first piece starts with text
      EXPECT_EQ(r.header.GeneralPurposeFlags, kDeflateLevels[level].headerFlags);
      ASSERT_TRUE(tx::testing::inflateRaw(r.bytes, n) == data);
      // Another thread count, other read sizes: the same bytes.
      EXPECT_TRUE(compress(three, data, level, n, 1000).bytes == r.bytes);
      EXPECT_TRUE(compress(two, data, level, n, n).bytes == r.bytes);
    }
  }
}

TEST(DeflatePieces, NoiseStaysInStoredBlocksAndTextCompresses) {
  DeflateEngine engine(2);
  const Bytes noise = tx::testing::randomBytes(1500000, 7);
  const Result n = compress(engine, noise, 6, noise.size());
  EXPECT_EQ(n.header.InternalAttributes, kAttributesBinary);
  EXPECT_LT(n.bytes.size(), noise.size() + noise.size() / 1000);
  EXPECT_TRUE(tx::testing::inflateRaw(n.bytes, noise.size()) == noise);
  // Compressed in pieces, text loses little against one stream.
  const Bytes text = tx::testing::textBytes(1500000, 8);
  DeflateEngine one(1);
  const std::size_t whole = compress(one, text, 6, text.size()).bytes.size();
  const std::size_t pieces = compress(engine, text, 6, text.size()).bytes.size();
  EXPECT_LT(pieces, whole + whole / 100);
}

// The hint is only a hint: the file may have shrunk since it was measured.
TEST(DeflatePieces, AMemberShorterThanItsHintComesOutAsForOneThread) {
  DeflateEngine two(2), one(1);
  const Bytes cases[] = {{}, tx::testing::randomBytes(3000, 9), tx::testing::textBytes(200000, 9)};
  for (const Bytes& data : cases) {
    SCOPED_TRACE(::testing::Message() << data.size() << " bytes");
    const Result r = compress(two, data, 6, 4 * kPiecesFrom);
    const Result single = compress(one, data, 6, std::nullopt);
    EXPECT_EQ(r.header.CompressionMethod, single.header.CompressionMethod);
    EXPECT_EQ(r.header.InternalAttributes, single.header.InternalAttributes);
    const Bytes decoded =
        r.header.CompressionMethod == kMethodStored ? r.bytes : tx::testing::inflateRaw(r.bytes, data.size());
    EXPECT_TRUE(decoded == data);
    // Up to one piece, the member is one stream as on one thread.
    if (data.size() <= kPieceSize) {
      EXPECT_TRUE(r.bytes == single.bytes);
    }
  }
}

TEST(DeflatePieces, FailuresOfTheSourceOrTheSinkReachTheCaller) {
  DeflateEngine engine(2);
  const Bytes data = mixedData(3 * kPiecesFrom, 11);
  for (const std::size_t failAfter : {std::size_t{0}, kPieceSize / 2, 5 * kPieceSize + 17}) {
    tx::testing::FailingSource source(data, failAfter);
    tx::testing::MemorySink sink;
    TZipHeaderInfo header;
    EXPECT_THROW(engine.compress(6, header, source, sink, data.size()), std::runtime_error) << failAfter;
  }
  for (const int failAt : {1, 2, 40}) {
    tx::testing::MemorySource source(data);
    tx::testing::FailingSink sink(failAt);
    TZipHeaderInfo header;
    EXPECT_THROW(engine.compress(6, header, source, sink, data.size()), std::runtime_error) << failAt;
  }
  // The engine is still good for the next member.
  const Result r = compress(engine, data, 6, data.size());
  EXPECT_TRUE(tx::testing::inflateRaw(r.bytes, data.size()) == data);
}

}  // namespace
}  // namespace tx::zip
