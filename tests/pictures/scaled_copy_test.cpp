// The scaled copy of a JPEG, as the one-file page needs it: read a block at
// a time (never the whole file), and made of CMYK pictures too.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "picture/scaled_copy.h"
#include "pictures/memory_files.h"
#include "pictures/picture_fixtures.h"

namespace tx::picture {
namespace {

using namespace testing::pictures;

// One file: a picture followed by `padding` bytes that are never stored,
// counting what is read of it.
class PaddedFiles : public platform::NativeFiles {
 public:
  // The padding is never stored; it reads back as zero bytes after the picture.
  PaddedFiles(Bytes picture, std::uint64_t padding) : picture_(std::move(picture)), padding_(padding) {}

  bool fileExists(const std::string&) override { return true; }
  // Every path opens this object's one picture. Each handle starts at position 0, and reads from
  // all handles add to bytesRead_.
  std::unique_ptr<platform::FileHandle> open(const std::string&, platform::OpenMode) override {
    return std::make_unique<Handle>(*this);
  }
  std::uint64_t bytesRead() const { return bytesRead_; }

 private:
  class Handle : public platform::FileHandle {
   public:
    explicit Handle(PaddedFiles& files) : files_(files) {}
    std::size_t read(std::span<std::uint8_t> buffer) override {
      const Bytes& picture = files_.picture_;
      // The inner std::min keeps the subtraction from wrapping after a seek past the end. With a
      // size of 1000 and a position of 1200, count is 0.
      const std::uint64_t count = std::min<std::uint64_t>(buffer.size(), size() - std::min(position_, size()));
      for (std::uint64_t i = 0; i < count; ++i, ++position_)
        buffer[i] = position_ < picture.size() ? picture[position_] : 0;
      // Zero padding bytes are counted too, so reading into the padding shows up in bytesRead().
      files_.bytesRead_ += count;
      return count;
    }
    std::size_t write(std::span<const std::uint8_t>) override { return 0; }
    std::uint64_t seek(std::int64_t offset, platform::SeekFrom from) override {
      // Seek has no bounds check: the position may go past the end, and a negative result wraps
      // when cast.
      const std::int64_t base = from == platform::SeekFrom::Begin     ? 0
                                : from == platform::SeekFrom::Current ? static_cast<std::int64_t>(position_)
                                                                      : static_cast<std::int64_t>(size());
      return position_ = static_cast<std::uint64_t>(base + offset);
    }
    std::uint64_t position() override { return position_; }
    std::uint64_t size() override { return files_.picture_.size() + files_.padding_; }
    bool sync() override { return true; }
    bool close() override { return true; }

   private:
    PaddedFiles& files_;
    std::uint64_t position_ = 0;
  };

  Bytes picture_;
  std::uint64_t padding_;
  std::uint64_t bytesRead_ = 0;
};

TEST(ScaledCopy, AJpegIsReadUpToItsEndNotTheWholeFile) {
  const Bytes jpeg = makeJpeg(100, 100, false);
  // With 3 GiB after the image, reading the whole file would count billions of bytes.
  PaddedFiles files(jpeg, std::uint64_t{3} << 30);  // 3 GiB after the end of the image
  std::string why;
  const auto copy = scaledJpegCopy(files, "/p/padded.jpg", 50, why);
  ASSERT_TRUE(copy) << why;
  EXPECT_EQ(copy->width, 50);
  // Reading may overshoot the image by at most one 64 KiB block.
  EXPECT_LE(files.bytesRead(), jpeg.size() + 64 * 1024);
}

// CMYK and YCCK sources must both give a JPEG copy. 160 x 120 scaled to width 80 keeps the aspect
// ratio at 60 high, and the copy starts with the JPEG start marker FF D8.
TEST(ScaledCopy, CmykAndYcckPicturesAreCopiedAsRgb) {
  for (const JpegColour colour : {JpegColour::Cmyk, JpegColour::Ycck}) {
    MemoryFiles files;
    files.put("/p/print.jpg", makeJpeg({.width = 160, .height = 120, .colour = colour}));
    std::string why;
    const auto copy = scaledJpegCopy(files, "/p/print.jpg", 80, why);
    ASSERT_TRUE(copy) << why;
    EXPECT_EQ(copy->width, 80);
    EXPECT_EQ(copy->height, 60);
    EXPECT_EQ(copy->bytes.substr(0, 2), "\xFF\xD8");
  }
}

}  // namespace
}  // namespace tx::picture
