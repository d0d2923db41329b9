// The open dialog's picture preview on Windows (cross-built, run under
// Wine): a picture that passes the header check is drawn fitted and
// centred on the dialog's colour; one that fails it is never decoded and
// gets no preview.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/bmp_writer.h"
#include "support/temp_dir.h"
#include "views/win32/picture_preview.h"

namespace tx::win32view {
namespace {

using tx::testing::TempDir;

// A red 24-bit bitmap of 40 x 20 pixels whose header claims `width` x `height`.
std::vector<std::uint8_t> redBitmapClaiming(int width, int height) {
  tx::testing::BmpLayout layout{.width = 40, .height = 20};
  const std::size_t stride = tx::testing::bmpRowStride(40, 24);
  layout.pixels.assign(stride * 20, 0);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 40; ++x) layout.pixels[y * stride + 3 * x + 2] = 0xFF;  // blue, green, red
  auto bytes = tx::testing::bmpBytes(layout);
  for (int i = 0; i < 4; ++i) {
    bytes[18 + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(width) >> (8 * i));
    bytes[22 + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(height) >> (8 * i));
  }
  return bytes;
}

// A red baseline JPEG of 16 x 16 pixels.
const std::vector<std::uint8_t> kRedJpeg = {
    0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 0x4A, 0x46, 0x49, 0x46, 0x00, 0x01, 0x01, 0x00, 0x00, 0x01,
    0x00, 0x01, 0x00, 0x00, 0xFF, 0xDB, 0x00, 0x43, 0x00, 0x03, 0x02, 0x02, 0x03, 0x02, 0x02, 0x03,
    0x03, 0x03, 0x03, 0x04, 0x03, 0x03, 0x04, 0x05, 0x08, 0x05, 0x05, 0x04, 0x04, 0x05, 0x0A, 0x07,
    0x07, 0x06, 0x08, 0x0C, 0x0A, 0x0C, 0x0C, 0x0B, 0x0A, 0x0B, 0x0B, 0x0D, 0x0E, 0x12, 0x10, 0x0D,
    0x0E, 0x11, 0x0E, 0x0B, 0x0B, 0x10, 0x16, 0x10, 0x11, 0x13, 0x14, 0x15, 0x15, 0x15, 0x0C, 0x0F,
    0x17, 0x18, 0x16, 0x14, 0x18, 0x12, 0x14, 0x15, 0x14, 0xFF, 0xDB, 0x00, 0x43, 0x01, 0x03, 0x04,
    0x04, 0x05, 0x04, 0x05, 0x09, 0x05, 0x05, 0x09, 0x14, 0x0D, 0x0B, 0x0D, 0x14, 0x14, 0x14, 0x14,
    0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14,
    0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14,
    0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0xFF, 0xC0,
    0x00, 0x11, 0x08, 0x00, 0x10, 0x00, 0x10, 0x03, 0x01, 0x11, 0x00, 0x02, 0x11, 0x01, 0x03, 0x11,
    0x01, 0xFF, 0xC4, 0x00, 0x15, 0x00, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x08, 0xFF, 0xC4, 0x00, 0x14, 0x10, 0x01, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xC4,
    0x00, 0x16, 0x01, 0x01, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x07, 0x09, 0xFF, 0xC4, 0x00, 0x14, 0x11, 0x01, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xDA, 0x00, 0x0C,
    0x03, 0x01, 0x00, 0x02, 0x11, 0x03, 0x11, 0x00, 0x3F, 0x00, 0x9D, 0x10, 0xC6, 0xA9, 0x80, 0x00,
    0x0F, 0xFF, 0xD9,
};

// The JPEG with its frame header claiming `width` x `height`: a decoder
// makes the claimed size from the data there is.
std::vector<std::uint8_t> redJpegClaiming(int width, int height) {
  std::vector<std::uint8_t> bytes = kRedJpeg;
  for (std::size_t at = 0; at + 9 < bytes.size(); ++at)
    if (bytes[at] == 0xFF && bytes[at + 1] == 0xC0) {
      bytes[at + 5] = static_cast<std::uint8_t>(height >> 8);
      bytes[at + 6] = static_cast<std::uint8_t>(height);
      bytes[at + 7] = static_cast<std::uint8_t>(width >> 8);
      bytes[at + 8] = static_cast<std::uint8_t>(width);
      break;
    }
  return bytes;
}

// The bitmap's pixels as red, green, blue, top row first.
std::vector<COLORREF> pixelsOf(HBITMAP bitmap, int width, int height) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  std::vector<std::uint8_t> bgrx(static_cast<std::size_t>(width) * height * 4);
  const HDC screen = GetDC(nullptr);
  const int rows = GetDIBits(screen, bitmap, 0, height, bgrx.data(), &info, DIB_RGB_COLORS);
  ReleaseDC(nullptr, screen);
  std::vector<COLORREF> pixels;
  if (rows != height) return pixels;
  for (std::size_t i = 0; i < bgrx.size(); i += 4) pixels.push_back(RGB(bgrx[i + 2], bgrx[i + 1], bgrx[i]));
  return pixels;
}

TEST(PicturePreview, DrawsOnlyPicturesThatPassTheHeaderCheck) {
  platform::NativeFiles files;
  TempDir dir;
  constexpr int kSide = 100;
  {
    const std::string path = dir.file("red.bmp");
    tx::testing::writeFile(path, redBitmapClaiming(40, 20));
    const HBITMAP shown = picturePreview(files, path, kSide, kSide);
    ASSERT_NE(shown, nullptr);
    BITMAP size{};
    GetObjectW(shown, sizeof size, &size);
    EXPECT_EQ(size.bmWidth, kSide);
    EXPECT_EQ(size.bmHeight, kSide);
    const auto pixels = pixelsOf(shown, kSide, kSide);
    DeleteObject(shown);
    ASSERT_EQ(pixels.size(), static_cast<std::size_t>(kSide * kSide));
    // 40 x 20 fitted into 100 x 100: 100 x 50, from row 25 to row 74.
    EXPECT_EQ(pixels[50 * kSide + 50], RGB(255, 0, 0));
    EXPECT_EQ(pixels[5 * kSide + 50], GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(pixels[95 * kSide + 50], GetSysColor(COLOR_BTNFACE));
  }
  {
    const std::string path = dir.file("red.jpg");
    tx::testing::writeFile(path, kRedJpeg);
    const HBITMAP shown = picturePreview(files, path, kSide, kSide);
    ASSERT_NE(shown, nullptr);
    const auto pixels = pixelsOf(shown, kSide, kSide);
    DeleteObject(shown);
    ASSERT_EQ(pixels.size(), static_cast<std::size_t>(kSide * kSide));
    const COLORREF centre = pixels[50 * kSide + 50];
    EXPECT_TRUE(GetRValue(centre) > 200 && GetGValue(centre) < 60 && GetBValue(centre) < 60) << std::hex << centre;
  }
  const struct {
    const char* what;
    const char* name;
    std::vector<std::uint8_t> bytes;
  } refused[] = {
      // The loader reports this size from the header alone; a decoder
      // would make all 81 million pixels of it.
      {"a JPEG of 9000 x 9000 pixels", "refused.jpg", redJpegClaiming(9000, 9000)},
      {"a bitmap too large to play", "refused.bmp", redBitmapClaiming(70000, 10)},
      {"text named as a JPEG", "refused.jpg", {'h', 'e', 'l', 'l', 'o'}},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.what);
    const std::string path = dir.file(c.name);
    tx::testing::writeFile(path, c.bytes);
    EXPECT_EQ(picturePreview(files, path, kSide, kSide), nullptr);
  }
}

}  // namespace
}  // namespace tx::win32view
