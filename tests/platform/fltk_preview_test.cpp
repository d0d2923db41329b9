// The FLTK chooser's preview reads a picture through FLTK's readers only
// when it passes our header check: what FLTK's shared images, which the
// preview asks, make of a file.
#include <gtest/gtest.h>

#include <FL/Fl_Shared_Image.H>

#include <cstdint>
#include <cstdlib>
#include <cstdio>  // before jpeglib.h, which uses size_t and FILE
#include <string>
#include <vector>

#include <jpeglib.h>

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

// A red baseline JPEG of `width` x `height` pixels.
std::vector<std::uint8_t> redJpeg(int width, int height) {
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &out, &size);
  info.image_width = static_cast<JDIMENSION>(width);
  info.image_height = static_cast<JDIMENSION>(height);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_start_compress(&info, TRUE);
  std::vector<unsigned char> row(static_cast<std::size_t>(width) * 3, 0);
  for (int x = 0; x < width; ++x) row[3 * static_cast<std::size_t>(x)] = 255;
  JSAMPROW rows[1] = {row.data()};
  while (info.next_scanline < info.image_height) jpeg_write_scanlines(&info, rows, 1);
  jpeg_finish_compress(&info);
  std::vector<std::uint8_t> bytes(out, out + size);
  jpeg_destroy_compress(&info);
  std::free(out);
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
      // Decoded at a quarter: 600 pixels wide; an eighth would leave 300,
      // fewer than the preview scales down from.
      {"a JPEG of 2400 x 1200 pixels", "red.jpg", redJpeg(2400, 1200), 600},
      {"a JPEG smaller than the preview", "small.jpg", redJpeg(40, 20), 40},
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
    // Red where it was red, whoever decoded it.
    if (c.shownWidth > 1 && std::string(c.name).ends_with(".jpg")) {
      ASSERT_EQ(image->d(), 3);
      const auto* pixel = reinterpret_cast<const unsigned char*>(image->data()[0]);
      EXPECT_GT(pixel[0], 240);
      EXPECT_LT(pixel[1], 16);
      EXPECT_LT(pixel[2], 16);
    }
    image->release();
  }
}

}  // namespace
}  // namespace tx::platform
