// A JPEG of more scans than any photograph has: the maker refuses it before
// anything is written, and every decoder of ours (the scaled copy's, the
// player's) stops at the first scan too many. Counted from the markers alone.
#include <gtest/gtest.h>

#include <algorithm>

#include "image/detail.h"
#include "formats/jpeg_scans.h"
#include "image/image.h"
#include "picture/picture.h"
#include "picture/scaled_copy.h"
#include "pictures/memory_files.h"
#include "pictures/picture_fixtures.h"

namespace tx {
namespace {

namespace pictures = testing::pictures;
using pictures::Bytes;

// The scan count of a progressive three-component picture before any scan is repeated;
// progressiveOf subtracts it to get how many extra copies of the last scan it needs, so `scans`
// must be at least this.
constexpr int kProgressiveScans = 10;  // libjpeg's progression for three components

// A progressive picture of exactly `scans` scans.
Bytes progressiveOf(int scans, pictures::JpegSpec spec = {.width = 48, .height = 40}) {
  spec.progressive = true;
  // Repeating the last scan adds scans without changing the picture. For example, 12 scans gives
  // 10 from the encoder plus 2 repeats.
  return pictures::withRepeatedLastScan(pictures::makeJpeg(spec), scans - kProgressiveScans);
}

// An APP1 segment holding a whole JPEG, as a camera's thumbnail does.
Bytes withThumbnail(const Bytes& jpeg, const Bytes& thumbnail) {
  const std::size_t length = thumbnail.size() + 2;
  // The new file opens with its own start-of-image marker and an APP1 marker. Its big-endian
  // length counts its own two bytes plus the thumbnail, so the thumbnail must be under 65534 bytes
  // to fit.
  Bytes out = {0xFF, 0xD8, 0xFF, 0xE1, static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length)};
  out.insert(out.end(), thumbnail.begin(), thumbnail.end());
  // Skips the main picture's start-of-image marker, since the new file already has one.
  out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
  return out;
}

TEST(JpegScans, AreCountedFromTheMarkersFedInPiecesOfAnySize) {
  // Start-of-scan segments appended after the image's end must not count: the expected total stays
  // 12, and ended() is still true.
  Bytes trailing = progressiveOf(12);
  const Bytes scanAfterTheEnd = {0xFF, 0xDA, 0x00, 0x08, 1, 2, 3, 4, 5, 6};
  for (int i = 0; i < 5; ++i) trailing.insert(trailing.end(), scanAfterTheEnd.begin(), scanAfterTheEnd.end());
  const struct {
    const char* name;
    Bytes bytes;
    std::int64_t scans;
  } cases[] = {
      {"baseline", pictures::makeJpeg(40, 30, false), 1},
      {"progressive", pictures::makeJpeg(40, 30, true), kProgressiveScans},
      {"progressive CMYK (four components: 2 + 4 x 4 scans)", pictures::makeJpeg({.width = 40, .height = 30, .progressive = true,
                                               .colour = pictures::JpegColour::Cmyk}), 18},
      {"its last scan repeated", progressiveOf(250), 250},
      {"a progressive thumbnail inside an APP1 segment", withThumbnail(pictures::makeJpeg(40, 30, false),
                                                                       progressiveOf(200)), 1},
      {"scans after the end of the image", trailing, 12},
  };
  // Each case is counted twice: whole, and fed in pieces.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(formats::countJpegScans(c.bytes), c.scans);
    // Pieces of 1 and 2 bytes split every marker and length field across feeds, and 7 never lines
    // up with a segment. 4096 takes these small files in one or two feeds.
    for (const std::size_t piece : {std::size_t{1}, std::size_t{2}, std::size_t{7}, std::size_t{4096}}) {
      formats::JpegScanCounter counter;
      for (std::size_t at = 0; at < c.bytes.size(); at += piece)
        counter.feed(std::span(c.bytes).subspan(at, std::min(piece, c.bytes.size() - at)));
      EXPECT_EQ(counter.scans(), c.scans) << "in pieces of " << piece;
      EXPECT_TRUE(counter.ended());
    }
  }
}

// Each decoder of a JPEG, on bytes; throws for a picture it refuses.
struct Decoder {
  const char* name;
  void (*decode)(const Bytes&);
};
// Goes through the maker's file loading on an in-memory file; a refused load throws its detail
// text.
void maker(const Bytes& jpeg) {
  pictures::MemoryFiles files;
  files.put("/p/scans.jpg", jpeg);
  const picture::PictureLoad load = picture::loadPicture(files, "/p/scans.jpg");
  if (!load) throw std::runtime_error(load.detail());
}
void scaledCopy(const Bytes& jpeg) {
  pictures::MemoryFiles files;
  files.put("/p/scans.jpg", jpeg);
  std::string why;
  // Asks for a copy of at most 20 and throws the reason it is given when the copy fails.
  if (!picture::scaledJpegCopy(files, "/p/scans.jpg", 20, why)) throw std::runtime_error(why);
}
void player(const Bytes& jpeg) { player::decodeJpeg(jpeg); }
void playerDetail(const Bytes& jpeg) { player::decodeDetail(jpeg, {24, 20}); }
constexpr Decoder kDecoders[] = {
    {"the maker's loader", maker},
    {"the scaled copy", scaledCopy},
    {"the player", player},
    {"the player's detail copy", playerDetail},
};

// Each decoder must take a picture of exactly kMaxJpegScans scans and refuse one more, naming the
// limit in its message.
TEST(JpegScans, AllowedUpToTheLimitAndRefusedPastItByEveryDecoder) {
  const Bytes atTheLimit = progressiveOf(formats::kMaxJpegScans);
  const Bytes pastIt = progressiveOf(formats::kMaxJpegScans + 1);
  for (const Decoder& decoder : kDecoders) {
    SCOPED_TRACE(decoder.name);
    EXPECT_NO_THROW(decoder.decode(atTheLimit));
    try {
      decoder.decode(pastIt);
      // Reached only if the decode past the limit did not throw.
      ADD_FAILURE() << "decoded";
    } catch (const std::exception& e) {
      EXPECT_NE(std::string(e.what()).find("more than " + std::to_string(formats::kMaxJpegScans) + " scans"),
                std::string::npos)
          << e.what();
    }
  }
}

}  // namespace
}  // namespace tx
