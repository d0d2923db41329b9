// Every valid picture cut at every length, and damaged at random: the loader
// must fail cleanly or report the picture's true size, never crash or read
// past the data (the sanitizer build checks the latter).
#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "picture/picture.h"
#include "pictures/memory_files.h"
#include "pictures/picture_cases.h"

namespace tx::picture {
namespace {

using namespace testing::pictures;

TEST(PictureRobustness, EveryPrefixFailsUntilTheFormatHasWhatItNeeds) {
  // Bitmaps, icons and metafiles need the whole file; a JPEG needs its
  // header up to the first scan, a GIF its records through the first image.
  // Every shorter prefix must fail and every longer one report the size.
  MemoryFiles files;
  for (const ValidPicture& picture : validPictures()) {
    const std::string path = "/pictures/" + picture.fileName;
    std::ostringstream wrong;
    for (std::size_t length = 0; length <= picture.bytes.size(); ++length) {
      files.put(path, Bytes(picture.bytes.begin(), picture.bytes.begin() + static_cast<std::ptrdiff_t>(length)));
      const PictureLoad result = loadPicture(files, path);
      if (length < picture.loadsFrom && result) {
        wrong << " " << length << ":loaded";
      } else if (length >= picture.loadsFrom && !result) {
        wrong << " " << length << ":" << result.detail();
      } else if (result && !(result.info() == picture.expected)) {
        wrong << " " << length << ":" << result.info().width << "x" << result.info().height;
      }
    }
    EXPECT_EQ(wrong.str(), "") << picture.fileName << " (loads from " << picture.loadsFrom << " of "
                               << picture.bytes.size() << " bytes)";
  }
}

TEST(PictureRobustness, RandomlyDamagedPicturesNeverCrash) {
  MemoryFiles files;
  std::mt19937 random(20240611);
  std::size_t loaded = 0;
  std::size_t failed = 0;
  for (const ValidPicture& picture : validPictures()) {
    if (picture.bytes.empty()) continue;
    const std::string path = "/pictures/" + picture.fileName;
    std::uniform_int_distribution<std::size_t> position(0, picture.bytes.size() - 1);
    // Damage lands mostly in the headers, where the decoders look.
    std::uniform_int_distribution<std::size_t> headerPosition(0, std::min<std::size_t>(picture.bytes.size() - 1, 128));
    constexpr std::uint8_t kExtremes[] = {0x00, 0x01, 0x7F, 0x80, 0xFE, 0xFF};
    for (int round = 0; round < 300; ++round) {
      Bytes damaged = picture.bytes;
      const int changes = 1 + round % 4;
      for (int i = 0; i < changes; ++i) {
        const std::size_t at = round % 3 == 0 ? position(random) : headerPosition(random);
        damaged[at] = round % 2 ? kExtremes[random() % 6] : static_cast<std::uint8_t>(random());
      }
      if (round % 5 == 0) damaged.resize(position(random));
      files.put(path, damaged);
      const PictureLoad result = loadPicture(files, path);
      if (result) {
        ++loaded;
        // A picture that loads has pixels: an empty or zero-sized one is refused.
        EXPECT_GT(result.info().width, 0) << picture.fileName;
        EXPECT_GT(result.info().height, 0) << picture.fileName;
        EXPECT_EQ(result.info().kind, picture.expected.kind) << picture.fileName;
      } else {
        ++failed;
        EXPECT_EQ(result.error(), LoadError::Malformed) << picture.fileName;
      }
    }
  }
  EXPECT_GT(loaded, 0u);
  EXPECT_GT(failed, 0u);
}

TEST(PictureRobustness, GarbageAfterEachSignatureNeverLoadsOrCrashes) {
  MemoryFiles files;
  std::mt19937 random(7);
  const std::vector<std::pair<std::string, Bytes>> signatures = {
      {"g.bmp", {'B', 'M'}},
      {"g.jpg", {0xFF, 0xD8, 0xFF}},
      {"g.gif", {'G', 'I', 'F', '8', '9', 'a'}},
      {"g.ico", {0, 0, 1, 0}},
      {"g.wmf", {0xD7, 0xCD, 0xC6, 0x9A}},
      {"g.emf", {1, 0, 0, 0}},
  };
  std::size_t loaded = 0;
  for (const auto& [name, signature] : signatures) {
    for (int round = 0; round < 200; ++round) {
      Bytes bytes = signature;
      const std::size_t extra = random() % 600;
      for (std::size_t i = 0; i < extra; ++i) bytes.push_back(static_cast<std::uint8_t>(random()));
      files.put(name, bytes);
      if (loadPicture(files, name)) ++loaded;
    }
  }
  EXPECT_EQ(loaded, 0u);
}

}  // namespace
}  // namespace tx::picture
