// Pictures decoded from a source of bytes (the puzzle file, read a part at
// a time, where the system's decoder reads it itself) come out as from
// their bytes held whole, however the source hands them out; a source that
// fails fails the decode with its own error.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "image/detail.h"
#include "puzzle_files.h"
#include "image/reduce.h"

namespace tx::player {
namespace {

// A 40 x 24 baseline JPEG of colour ramps (written by libjpeg at quality 75).
const std::string kJpeg = std::string(
    "\xFF\xD8\xFF\xE0\x00\x10\x4A\x46\x49\x46\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00\xFF\xDB\x00\x43"
    "\x00\x08\x06\x06\x07\x06\x05\x08\x07\x07\x07\x09\x09\x08\x0A\x0C\x14\x0D\x0C\x0B\x0B\x0C\x19\x12"
    "\x13\x0F\x14\x1D\x1A\x1F\x1E\x1D\x1A\x1C\x1C\x20\x24\x2E\x27\x20\x22\x2C\x23\x1C\x1C\x28\x37\x29"
    "\x2C\x30\x31\x34\x34\x34\x1F\x27\x39\x3D\x38\x32\x3C\x2E\x33\x34\x32\xFF\xDB\x00\x43\x01\x09\x09"
    "\x09\x0C\x0B\x0C\x18\x0D\x0D\x18\x32\x21\x1C\x21\x32\x32\x32\x32\x32\x32\x32\x32\x32\x32\x32\x32"
    "\x32\x32\x32\x32\x32\x32\x32\x32\x32\x32\x32\x32\x32\x32\x32\x32\x32\x32\x32\x32\x32\x32\x32\x32"
    "\x32\x32\x32\x32\x32\x32\x32\x32\x32\x32\x32\x32\x32\x32\xFF\xC0\x00\x11\x08\x00\x18\x00\x28\x03"
    "\x01\x22\x00\x02\x11\x01\x03\x11\x01\xFF\xC4\x00\x1F\x00\x00\x01\x05\x01\x01\x01\x01\x01\x01\x00"
    "\x00\x00\x00\x00\x00\x00\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A\x0B\xFF\xC4\x00\xB5\x10\x00"
    "\x02\x01\x03\x03\x02\x04\x03\x05\x05\x04\x04\x00\x00\x01\x7D\x01\x02\x03\x00\x04\x11\x05\x12\x21"
    "\x31\x41\x06\x13\x51\x61\x07\x22\x71\x14\x32\x81\x91\xA1\x08\x23\x42\xB1\xC1\x15\x52\xD1\xF0\x24"
    "\x33\x62\x72\x82\x09\x0A\x16\x17\x18\x19\x1A\x25\x26\x27\x28\x29\x2A\x34\x35\x36\x37\x38\x39\x3A"
    "\x43\x44\x45\x46\x47\x48\x49\x4A\x53\x54\x55\x56\x57\x58\x59\x5A\x63\x64\x65\x66\x67\x68\x69\x6A"
    "\x73\x74\x75\x76\x77\x78\x79\x7A\x83\x84\x85\x86\x87\x88\x89\x8A\x92\x93\x94\x95\x96\x97\x98\x99"
    "\x9A\xA2\xA3\xA4\xA5\xA6\xA7\xA8\xA9\xAA\xB2\xB3\xB4\xB5\xB6\xB7\xB8\xB9\xBA\xC2\xC3\xC4\xC5\xC6"
    "\xC7\xC8\xC9\xCA\xD2\xD3\xD4\xD5\xD6\xD7\xD8\xD9\xDA\xE1\xE2\xE3\xE4\xE5\xE6\xE7\xE8\xE9\xEA\xF1"
    "\xF2\xF3\xF4\xF5\xF6\xF7\xF8\xF9\xFA\xFF\xC4\x00\x1F\x01\x00\x03\x01\x01\x01\x01\x01\x01\x01\x01"
    "\x01\x00\x00\x00\x00\x00\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A\x0B\xFF\xC4\x00\xB5\x11\x00"
    "\x02\x01\x02\x04\x04\x03\x04\x07\x05\x04\x04\x00\x01\x02\x77\x00\x01\x02\x03\x11\x04\x05\x21\x31"
    "\x06\x12\x41\x51\x07\x61\x71\x13\x22\x32\x81\x08\x14\x42\x91\xA1\xB1\xC1\x09\x23\x33\x52\xF0\x15"
    "\x62\x72\xD1\x0A\x16\x24\x34\xE1\x25\xF1\x17\x18\x19\x1A\x26\x27\x28\x29\x2A\x35\x36\x37\x38\x39"
    "\x3A\x43\x44\x45\x46\x47\x48\x49\x4A\x53\x54\x55\x56\x57\x58\x59\x5A\x63\x64\x65\x66\x67\x68\x69"
    "\x6A\x73\x74\x75\x76\x77\x78\x79\x7A\x82\x83\x84\x85\x86\x87\x88\x89\x8A\x92\x93\x94\x95\x96\x97"
    "\x98\x99\x9A\xA2\xA3\xA4\xA5\xA6\xA7\xA8\xA9\xAA\xB2\xB3\xB4\xB5\xB6\xB7\xB8\xB9\xBA\xC2\xC3\xC4"
    "\xC5\xC6\xC7\xC8\xC9\xCA\xD2\xD3\xD4\xD5\xD6\xD7\xD8\xD9\xDA\xE2\xE3\xE4\xE5\xE6\xE7\xE8\xE9\xEA"
    "\xF2\xF3\xF4\xF5\xF6\xF7\xF8\xF9\xFA\xFF\xDA\x00\x0C\x03\x01\x00\x02\x11\x03\x11\x00\x3F\x00\xF1"
    "\xD8\x74\xDD\xBF\xC3\x5A\xD0\xE9\xBB\x7F\x86\xBA\x08\xB4\xDD\xBF\xC3\x53\xC5\xA6\xED\xFE\x1A\x9A"
    "\x98\xDF\xAA\x75\xBD\xFF\x00\x0F\xF3\xBF\xE1\xF9\x71\xE0\xF3\x1E\x6B\x6A\x66\xC5\xA6\xED\xFE\x1A"
    "\xD6\x87\x4D\xDB\xFC\x35\xD0\xC5\xA6\xED\xFE\x1A\x9E\x2D\x37\x6F\xF0\xD7\xD5\x54\xC6\xFD\x57\xAD"
    "\xEF\xF8\x7F\x9D\xFF\x00\x0F\xCB\xE8\x70\x79\x8F\x37\x53\x8F\x8B\x4D\xDB\xFC\x34\x57\x6F\x0E\x9B"
    "\xB7\xF8\x68\xAF\xCE\xA5\x2E\x57\x6E\x7B\x7C\xBF\xE0\x9F\x5D\x47\x33\xF7\x46\x45\xA6\xED\xFE\x1A"
    "\xD5\x8B\x4D\xDB\xFC\x34\x51\x5F\x59\x42\xAC\xA3\xCF\x6E\x96\xFD\x4F\xE7\x4C\x2D\x79\xE9\xA9\x04"
    "\x5A\x6E\xDF\xE1\xAD\x58\xB4\xDD\xBF\xC3\x45\x15\xF9\xC5\x0A\xB2\x8F\x3D\xBA\x5B\xF5\x3E\xD3\x0B"
    "\x5E\x7A\x6A\x6B\x43\xA6\xED\xFE\x1A\x28\xA2\xBD\xBA\xB8\x9A\x90\x97\x2C\x5E\x87\xBD\x46\xB4\xF9"
    "\x77\x3F\xFF\xD9",
    820);

// The JPEG with two comments of 40,000 bytes before its first `marker`
// segment: before the frame header (0xC0), which then lies beyond the first
// bytes that are read for a header, or before the scan (0xDA).
std::string withLongComments(const std::string& jpeg, char marker) {
  std::string comment = "\xFF\xFE";
  comment += static_cast<char>(40'002 >> 8);
  comment += static_cast<char>(40'002 & 0xFF);
  comment += std::string(40'000, 'c');
  const std::size_t at = jpeg.find(std::string("\xFF") + marker);
  return jpeg.substr(0, at) + comment + comment + jpeg.substr(at);
}

// Hands out `step` bytes a call at most, and fails from `failAt` on.
class DribblingSource : public PictureSource {
 public:
  DribblingSource(std::span<const std::uint8_t> bytes, std::size_t step,
                  std::int64_t failAt = std::numeric_limits<std::int64_t>::max())
      : bytes_(bytes), step_(step), failAt_(failAt) {}
  std::int64_t size() const override { return bytes_.size(); }
  std::size_t read(std::int64_t offset, std::span<std::uint8_t> into) override {
    if (offset >= failAt_) throw std::runtime_error("the disk is gone");
    return bytes_.read(offset, into.first(std::min(into.size(), step_)));
  }

 private:
  BytesSource bytes_;
  std::size_t step_;
  std::int64_t failAt_;
};

TEST(DecodeFromSource, APictureReadAFewBytesAtATimeComesOutAsFromItsBytes) {
  struct Case {
    const char* name;
    std::string bytes;
    Size box;
    int storedWidth;
    Size decoded;
  };
  const Case cases[] = {
      {"JPEG", kJpeg, {}, 40, {40, 24}},
      {"JPEG reduced while it is read", kJpeg, {20, 12}, 40, {20, 12}},
      {"JPEG whose header lies far in", withLongComments(kJpeg, '\xC0'), {}, 40, {40, 24}},
      {"BMP, read whole", testing::bmp24(30, 20, testing::testPattern), {}, 30, {30, 20}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::uint8_t> bytes(c.bytes.begin(), c.bytes.end());
    const Image whole = decodePicture(bytes, c.box);
    ASSERT_EQ(whole.width, c.decoded.width);
    ASSERT_EQ(whole.height, c.decoded.height);
    for (std::size_t step : {std::size_t{7}, std::size_t{1} << 20}) {
      DribblingSource source(bytes, step);
      const std::optional<formats::PictureHeader> header = readHeader(source);
      ASSERT_TRUE(header);
      EXPECT_EQ(header->width, c.storedWidth);
      const Image streamed = decodePicture(source, c.box);
      ASSERT_EQ(streamed.width, whole.width);
      ASSERT_EQ(streamed.height, whole.height);
      EXPECT_TRUE(streamed.rgb == whole.rgb) << "read " << step << " bytes a call";
    }
  }
}

// The source fails past the header, while the decoder reads the picture.
TEST(DecodeFromSource, ASourceThatFailsFailsTheDecodeWithItsOwnError) {
  const std::string jpeg = withLongComments(kJpeg, '\xDA');
  const std::vector<std::uint8_t> bytes(jpeg.begin(), jpeg.end());
  ASSERT_EQ(decodePicture(bytes).width, 40);
  DribblingSource failing(bytes, 4096, 70'000);
  try {
    decodePicture(failing);
    ADD_FAILURE() << "a picture of which a part could not be read was decoded";
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "the disk is gone");
  }
}

// Decoders that decode a picture at a smaller size themselves, or not: the
// size asked of them is the smallest they offer that still covers the size
// wanted, and the stored size when they offer none.
TEST(ScaledDecoding, TheSizeChosenIsTheSmallestOfferedThatCoversTheWantedSize) {
  const Size stored{6000, 4000};
  // Scales of 1/2, 1/4 and 1/8 (rounded up, as a JPEG's blocks are), the
  // one nearest to the size asked (which may be smaller than asked), or
  // the next larger one.
  const auto halvings = [stored](bool nearest) {
    return [stored, nearest](Size asked) -> std::optional<Size> {
      Size best = stored;
      for (int shift = 1; shift <= 3; ++shift) {
        const Size s{(stored.width + (1 << shift) - 1) >> shift, (stored.height + (1 << shift) - 1) >> shift};
        const bool covers = s.width >= asked.width && s.height >= asked.height;
        if (nearest ? std::abs(s.width - asked.width) < std::abs(best.width - asked.width) : covers) best = s;
      }
      return best;
    };
  };
  const ClosestDecodeSize none = [](Size) -> std::optional<Size> { return std::nullopt; };
  const ClosestDecodeSize exact = [](Size asked) -> std::optional<Size> { return asked; };
  const ClosestDecodeSize larger = [](Size) -> std::optional<Size> { return Size{8000, 6000}; };
  struct Case {
    const char* name;
    ClosestDecodeSize closest;
    Size wanted;
    Size chosen;
  };
  const Case cases[] = {
      {"no scaled decoding", none, {1232, 821}, stored},
      {"the next larger halving", halvings(false), {1232, 821}, {1500, 1000}},
      {"the nearest halving, above the size wanted", halvings(true), {1400, 933}, {1500, 1000}},
      {"the nearest halving, below it: asked again for the halving", halvings(true), {1100, 733}, {1500, 1000}},
      {"an eighth exactly", halvings(false), {750, 500}, {750, 500}},
      {"just over half: no halving covers it", halvings(false), {3001, 2001}, stored},
      {"any size", exact, {1232, 821}, {1232, 821}},
      {"a size larger than stored", larger, {1232, 821}, stored},
      {"the stored size wanted", halvings(false), stored, stored},
      {"the whole picture wanted", halvings(false), {}, stored},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(scaledDecodeSize(stored, c.wanted, c.closest), c.chosen);
  }
}

#ifdef _WIN32
// The rows' size and the rows themselves.
class KeptRows : public RowSink {
 public:
  void begin(int width, int height) override { size = {width, height}; }
  void row(const std::uint8_t* rgb) override { rows.insert(rows.end(), rgb, rgb + size.width * 3); }
  Size size;
  std::vector<std::uint8_t> rows;
};

// WIC's rows of a JPEG wanted at a quarter of its size come at that size
// where the decoder decodes smaller itself (Windows' does), and at full
// size where it does not (Wine's): either way the picture reduced from
// them is the one reduced from the full-size rows, exactly where they are
// those rows, within a few levels where the decoder made them smaller.
TEST(ScaledDecoding, WicRowsOfAJpegWantedSmallerGiveThePictureTheFullRowsGive) {
  const std::vector<std::uint8_t> bytes(kJpeg.begin(), kJpeg.end());
  const Size stored{40, 24}, box{10, 6};
  BytesSource source(bytes);
  KeptRows full, scaled;
  ASSERT_TRUE(decodeSystemRows(source, full));
  ASSERT_EQ(full.size, stored);
  ASSERT_TRUE(decodeSystemRows(source, scaled, box));
  ASSERT_EQ(scaled.rows.size(), static_cast<std::size_t>(scaled.size.width) * scaled.size.height * 3);
  const bool decodedSmaller = scaled.size != stored;
  std::printf("WIC's JPEG decoder here %s\n", decodedSmaller ? "decodes at a smaller size itself" : "decodes at full size only");
  if (!decodedSmaller) {
    EXPECT_TRUE(scaled.rows == full.rows) << "the same rows as without a box";
  } else {
    EXPECT_EQ(scaled.size, (Size{10, 6})) << "a quarter, the smallest halving that covers the box";
  }
  // As the first frame reduces them.
  const auto reduced = [box](const KeptRows& kept) {
    RowReducer reducer(kept.size.width, kept.size.height, reductionFactor(kept.size.width, kept.size.height, box), 0xFF);
    for (int y = 0; y < kept.size.height; ++y) reducer.addRow(&kept.rows[static_cast<std::size_t>(y) * kept.size.width * 3]);
    return reducer.finish();
  };
  const Image want = reduced(full), got = reduced(scaled);
  ASSERT_EQ(got.width, want.width);
  ASSERT_EQ(got.height, want.height);
  int largest = 0;
  for (std::size_t i = 0; i < want.rgb.size(); ++i) largest = std::max(largest, std::abs(got.rgb[i] - want.rgb[i]));
  EXPECT_LE(largest, decodedSmaller ? 12 : 0);
  const Image picture = decodePicture(source, box);
  EXPECT_EQ(picture.width, got.width);
  EXPECT_TRUE(picture.rgb == got.rgb) << "the first frame's decode takes the same rows";
}
#endif

}  // namespace
}  // namespace tx::player
