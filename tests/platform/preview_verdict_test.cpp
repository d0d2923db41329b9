// The picture dialogs' preview decides from our own header reader whether
// a toolkit decoder may make the picture: files of every kind that a
// dialog lists, made byte by byte so that their headers can claim any size.
#include "platform/preview_verdict.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "support/pictures.h"
#include "support/temp_dir.h"

namespace tx::platform {
namespace {

using tx::testing::TempDir;
using Bytes = std::vector<std::uint8_t>;

void putBe16(Bytes& b, unsigned value) {
  b.push_back(static_cast<std::uint8_t>(value >> 8));
  b.push_back(static_cast<std::uint8_t>(value));
}

// A segment: its marker, its length and `body`.
void segment(Bytes& b, std::uint8_t marker, const Bytes& body) {
  b.insert(b.end(), {0xFF, marker});
  putBe16(b, static_cast<unsigned>(body.size() + 2));
  b.insert(b.end(), body.begin(), body.end());
}

struct JpegSpec {
  int width = 640;
  int height = 480;
  bool progressive = false;
  int scans = 1;
  std::uint8_t lumaSampling = 0x22;  // 4:2:0; 0x11 for every colour at full resolution
  std::size_t metadataBytes = 0;     // APP segments before the frame header
};

// The markers of a three-component JPEG as a decoder meets them: metadata,
// the frame header, `scans` scans of a few bytes of entropy-coded data
// each (with a stuffed 0xFF), and the end of the image.
Bytes jpeg(const JpegSpec& spec) {
  Bytes b{0xFF, 0xD8};
  segment(b, 0xE0, {'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0});
  for (std::size_t left = spec.metadataBytes; left > 0;) {
    const std::size_t size = std::min<std::size_t>(left, 65000);
    segment(b, 0xE2, Bytes(size, 0x5A));
    left -= size;
  }
  const auto high = [](int v) { return static_cast<std::uint8_t>(v >> 8); };
  const auto low = [](int v) { return static_cast<std::uint8_t>(v); };
  segment(b, spec.progressive ? 0xC2 : 0xC0,
          {8, high(spec.height), low(spec.height), high(spec.width), low(spec.width), 3, 1, spec.lumaSampling, 0, 2,
           0x11, 1, 3, 0x11, 1});
  for (int i = 0; i < spec.scans; ++i) {
    segment(b, 0xDA, {1, 1, 0x00, 0, 63, 0});
    b.insert(b.end(), {0x12, 0x34, 0xFF, 0x00, 0x56});
  }
  b.insert(b.end(), {0xFF, 0xD9});
  return b;
}

Bytes bmp(int width, int height) {
  tx::testing::BmpLayout layout{.width = 4, .height = 4};
  layout.pixels.assign(tx::testing::bmpRowStride(4, 24) * 4, 0x80);
  Bytes b = tx::testing::bmpBytes(layout);
  // The info header's width and height, whatever pixels follow.
  for (int i = 0; i < 4; ++i) {
    b[18 + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(width) >> (8 * i));
    b[22 + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(height) >> (8 * i));
  }
  return b;
}

TEST(PreviewVerdict, OnlyPicturesThatPassTheHeaderCheckAreDecoded) {
  const auto text = [](const std::string& s) { return Bytes(s.begin(), s.end()); };
  Bytes cutShort = jpeg({});
  cutShort.resize(30);  // inside the frame header
  const struct {
    const char* what;
    const char* name;
    Bytes bytes;
    PreviewVerdict verdict;
  } cases[] = {
      {"a baseline JPEG", "cat.jpg", jpeg({}), PreviewVerdict::Shown},
      {"a progressive JPEG of ten scans", "cat.jpg", jpeg({.progressive = true, .scans = 10}), PreviewVerdict::Shown},
      {"a JPEG whose frame follows 200 KB of metadata", "cat.JPG", jpeg({.metadataBytes = 200000}),
       PreviewVerdict::Shown},
      {"a JPEG of 100 scans, the most a picture may have", "cat.jpg", jpeg({.progressive = true, .scans = 100}),
       PreviewVerdict::Shown},
      {"a JPEG of 101 scans", "cat.jpg", jpeg({.progressive = true, .scans = 101}), PreviewVerdict::TooLarge},
      {"a JPEG of 9000 x 9000 pixels", "cat.jpg", jpeg({.width = 9000, .height = 9000}), PreviewVerdict::TooLarge},
      {"a JPEG 65535 pixels wide", "cat.jpg", jpeg({.width = 65535, .height = 100}), PreviewVerdict::Shown},
      // 64 million pixels: within the size limit; progressive, its
      // coefficients at full colour resolution take 384 MB.
      {"a baseline JPEG of 8000 x 8000 at 4:4:4", "cat.jpg",
       jpeg({.width = 8000, .height = 8000, .lumaSampling = 0x11}), PreviewVerdict::Shown},
      {"a progressive JPEG of 8000 x 8000 at 4:4:4", "cat.jpg",
       jpeg({.width = 8000, .height = 8000, .progressive = true, .lumaSampling = 0x11}), PreviewVerdict::TooLarge},
      {"a bitmap", "cat.bmp", bmp(16, 16), PreviewVerdict::Shown},
      {"a bitmap of 70000 x 10 pixels", "cat.bmp", bmp(70000, 10), PreviewVerdict::TooLarge},
      {"a bitmap of 10000 x 10000 pixels", "cat.bmp", bmp(10000, 10000), PreviewVerdict::TooLarge},
      {"text named as a JPEG", "cat.jpg", text("not a picture at all"), PreviewVerdict::NotAPicture},
      {"a JPEG cut short in its frame header", "cat.jpg", cutShort, PreviewVerdict::NotAPicture},
      {"an empty file", "cat.gif", {}, PreviewVerdict::NotAPicture},
  };
  NativeFiles files;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string path = dir.file(c.name);
    tx::testing::writeFile(path, std::string(c.bytes.begin(), c.bytes.end()));
    EXPECT_EQ(previewVerdict(files, path), c.verdict);
  }
  TempDir dir;
  EXPECT_EQ(previewVerdict(files, dir.file("missing.jpg")), PreviewVerdict::NotAPicture);
  EXPECT_EQ(previewVerdict(files, dir.folder()), PreviewVerdict::NotAPicture);
}

}  // namespace
}  // namespace tx::platform
