// The FLTK chooser's preview reads a picture through FLTK's readers only
// when it passes our header check: what FLTK's shared images, which the
// preview asks, make of a file.
#include <gtest/gtest.h>

#include <FL/Fl_Shared_Image.H>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/fltk_file_chooser.h"
#include "support/bmp_writer.h"
#include "support/temp_dir.h"

namespace tx::platform {
namespace {

using tx::testing::TempDir;

// A 24-bit bitmap whose header claims `width` x `height` pixels over the
// pixels of a 4 x 4 one: FLTK's reader makes the claimed size.
std::vector<std::uint8_t> bitmapClaiming(int width, int height) {
  tx::testing::BmpLayout layout{.width = 4, .height = 4};
  layout.pixels.assign(tx::testing::bmpRowStride(4, 24) * 4, 0x80);
  auto bytes = tx::testing::bmpBytes(layout);
  for (int i = 0; i < 4; ++i) {
    bytes[18 + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(width) >> (8 * i));
    bytes[22 + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(height) >> (8 * i));
  }
  return bytes;
}

TEST(FltkPreview, OnlyPicturesThatPassTheHeaderCheckReachFltksReaders) {
  registerPictureReaders();
  const struct {
    const char* what;
    const char* name;
    std::vector<std::uint8_t> bytes;
    int shownWidth;  // of the picture the preview gets
  } cases[] = {
      {"a bitmap", "grey.bmp", bitmapClaiming(4, 4), 4},
      {"a bitmap too large to play", "wide.bmp", bitmapClaiming(70000, 10), 1},
      {"text named as a bitmap", "note.bmp", {'h', 'e', 'l', 'l', 'o'}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string path = dir.file(c.name);
    tx::testing::writeFile(path, c.bytes);
    Fl_Shared_Image* image = Fl_Shared_Image::get(path.c_str());
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->w(), c.shownWidth);
    image->release();
  }
}

}  // namespace
}  // namespace tx::platform
