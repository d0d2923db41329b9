// Decoding pictures and sounds, over files made here.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdio>
#include <cstring>

#include <gif_lib.h>

#include "image/image.h"
#include "jpeg_writer.h"
#include "puzzle_files.h"
#include "image/reduce.h"
#include "puzzle/wav.h"

namespace tx::player {
namespace {

using testing::appendInt32;

// Gives the string's bytes as the byte vector that decodePicture and decodeWav take, so the tests
// can build files with string operations such as substr and replace.
std::vector<std::uint8_t> bytesOf(const std::string& s) { return {s.begin(), s.end()}; }

// Writes the low byte first, then the next one: 0x1234 gives the bytes 0x34 then 0x12; bits above
// 16 are dropped.
std::string u16(int v) { return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)}; }
// The value is narrowed to 32 bits before appendInt32 writes it, so masks such as 0xFF0000 and
// chunk sizes pass through unchanged.
std::string u32(std::int64_t v) {
  std::string s;
  appendInt32(s, static_cast<std::int32_t>(v));
  return s;
}

// The cases fill these fields by position, in declaration order: header size, width, height, bits,
// compression, palette, masks, pixels. Reordering the fields would silently change every case.
struct Dib {
  int headerSize = 40;
  int width = 0;
  int height = 0;  // negative: top-down
  int bits = 24;
  int compression = 0;
  std::vector<testing::Color> palette;
  std::vector<std::uint32_t> masks;  // after a 40-byte header
  std::string pixels;
};

// Maps a Dib onto the shared BmpLayout. coloursUsed is the palette's length, so an empty palette
// declares zero colours.
std::string bmpFile(const Dib& d) {
  ::tx::testing::BmpLayout layout{.headerSize = d.headerSize, .width = d.width, .height = d.height, .bitCount = d.bits,
                                  .compression = static_cast<std::uint32_t>(d.compression),
                                  .coloursUsed = static_cast<std::uint32_t>(d.palette.size()), .masks = d.masks,
                                  .palette = d.palette, .pixels = {d.pixels.begin(), d.pixels.end()}};
  const auto bytes = ::tx::testing::bmpBytes(layout);
  // Turned back into a string so the tests can cut it short or patch single fields.
  return std::string(bytes.begin(), bytes.end());
}

// Each int becomes one byte, so values up to 255 can be written as plain numbers; 255 becomes the
// byte 0xFF.
std::string bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s += static_cast<char>(v);
  return s;
}

using Row = std::vector<testing::Color>;
constexpr testing::Color R{255, 0, 0}, G{0, 255, 0}, B{0, 0, 255}, W{255, 255, 255}, K{0, 0, 0};

// Height comes from the number of rows and width from the first row. The ASSERTs end the helper on
// a size mismatch before any pixel is read. A tolerance of 0 demands exact values.
void expectPixels(const Image& image, const std::vector<Row>& rows, const std::string& what, int tolerance = 0) {
  ASSERT_EQ(image.height, static_cast<int>(rows.size())) << what;
  ASSERT_EQ(image.width, static_cast<int>(rows[0].size())) << what;
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) {
      const std::uint8_t* p = image.pixel(x, y);
      const testing::Color& c = rows[y][x];
      EXPECT_NEAR(p[0], c.r, tolerance) << what << " at " << x << "," << y;
      EXPECT_NEAR(p[1], c.g, tolerance) << what << " at " << x << "," << y;
      EXPECT_NEAR(p[2], c.b, tolerance) << what << " at " << x << "," << y;
    }
}

TEST(Bitmap, DecodesEveryKindOfRowToTheSamePicture) {
  // 3 x 2, top row R G B, bottom row W K R.
  const std::vector<Row> expected = {{R, G, B}, {W, K, R}};
  // Palette indices used by the indexed cases: 0 is K, 1 is R, 2 is G, 3 is B, 4 is W.
  const std::vector<testing::Color> palette = {K, R, G, B, W};
  struct Case {
    const char* what;
    Dib dib;
  };
  // Rows are stored bottom first, as B G R, padded to 4 bytes: 3 pixels of 24 bits take 9 bytes
  // plus 3 of padding. The bottom row W K R reads 255 255 255, 0 0 0, 0 0 255, 0 0 0. In the 8-bit
  // run-length case, 0 3 starts a literal of the three indices 4 0 1 plus one pad byte, 0 0 ends
  // the row, the pairs 1 1, 1 2 and 1 3 are runs of one R, G and B, and 0 1 ends the picture.
  const std::vector<Case> cases = {
      {"24 bits, bottom up",
       {40, 3, 2, 24, 0, {}, {}, bytes({255, 255, 255, 0, 0, 0, 0, 0, 255, 0, 0, 0, 0, 0, 255, 0, 255, 0, 255, 0, 0, 0, 0, 0})}},
      {"24 bits, top down",
       {40, 3, -2, 24, 0, {}, {}, bytes({0, 0, 255, 0, 255, 0, 255, 0, 0, 0, 0, 0, 255, 255, 255, 0, 0, 0, 0, 0, 255, 0, 0, 0})}},
      {"OS/2 header, 24 bits",
       {12, 3, 2, 24, 0, {}, {}, bytes({255, 255, 255, 0, 0, 0, 0, 0, 255, 0, 0, 0, 0, 0, 255, 0, 255, 0, 255, 0, 0, 0, 0, 0})}},
      {"8 bits", {40, 3, 2, 8, 0, palette, {}, bytes({4, 0, 1, 0, 1, 2, 3, 0})}},
      {"4 bits", {40, 3, 2, 4, 0, palette, {}, bytes({0x40, 0x10, 0, 0, 0x12, 0x30, 0, 0})}},
      {"16 bits, 5-5-5", {40, 3, 2, 16, 0, {}, {}, bytes({0xFF, 0x7F, 0, 0, 0, 0x7C, 0, 0, 0, 0x7C, 0xE0, 0x03, 0x1F, 0, 0, 0})}},
      {"16 bits, 5-6-5 fields",
       {40, 3, 2, 16, 3, {}, {0xF800, 0x07E0, 0x001F}, bytes({0xFF, 0xFF, 0, 0, 0, 0xF8, 0, 0, 0, 0xF8, 0xE0, 0x07, 0x1F, 0, 0, 0})}},
      {"32 bits", {40, 3, 2, 32, 0, {}, {}, bytes({255, 255, 255, 0, 0, 0, 0, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0})}},
      {"32 bits, fields in a v5 header",
       {124, 3, 2, 32, 3, {}, {}, bytes({0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0})}},
      {"run-length, 8 bits",
       // bottom row: literal (4 0 1), end of row; top row: 1, skip 1 right, 2 2 runs... then end
       {40, 3, 2, 8, 1, palette, {}, bytes({0, 3, 4, 0, 1, 0, 0, 0, 1, 1, 1, 2, 1, 3, 0, 1})}},
      {"run-length, 4 bits", {40, 3, 2, 4, 2, palette, {}, bytes({0, 3, 0x40, 0x10, 0, 0, 2, 0x12, 1, 0x30, 0, 1})}},
  };
  for (const Case& c : cases) {
    Dib dib = c.dib;
    // This case carries no masks in its Dib, so the three masks are written into the file
    // afterwards: past the 14-byte file header, at offset 40 of the 124-byte header, 12 bytes in
    // all.
    if (dib.headerSize == 124) {
      // The v5 header holds its masks at offset 40.
      std::string file = bmpFile(dib);
      // With red at 0xFF0000, the stored bytes 0 0 0xFF 0 read as the value 0x00FF0000, which is
      // red.
      std::string masks = u32(0xFF0000) + u32(0x00FF00) + u32(0x0000FF);
      file.replace(14 + 40, 12, masks);
      expectPixels(decodePicture(bytesOf(file)), expected, c.what);
      continue;
    }
    expectPixels(decodePicture(bytesOf(bmpFile(dib))), expected, c.what);
  }
}

TEST(Bitmap, OneBitRowsReadMostSignificantBitFirst) {
  // 0xA5 is 10100101 and 0x80 is 10000000. With index 0 black and index 1 white, the ten pixels
  // read W K W K K W K W, then W K. The two bytes are padded to 4.
  Dib dib{40, 10, 1, 1, 0, {K, W}, {}, bytes({0xA5, 0x80, 0, 0})};
  Image image = decodePicture(bytesOf(bmpFile(dib)));
  expectPixels(image, {{W, K, W, K, K, W, K, W, W, K}}, "1 bit");
}

TEST(Bitmap, RejectsWhatItCannotShow) {
  struct Case {
    const char* what;
    std::string file;
  };
  // A valid 3 x 2 picture of 24 bits: two rows of 12 bytes, 24 bytes of pixels. Several cases cut
  // it short.
  std::string good = bmpFile({40, 3, 2, 24, 0, {}, {}, std::string(24, '\x10')});
  // The unknown-header case is built with a 64-byte header and then has its header-size field,
  // just past the 14-byte file header, overwritten with 20. The 2-bit case uses a depth outside 1,
  // 4, 8, 16, 24 and 32. The run-length case announces a literal of 3 but holds only one byte.
  const std::vector<Case> cases = {
      {"pixels cut short", good.substr(0, good.size() - 5)},
      {"header cut short", good.substr(0, 30)},
      {"zero width", bmpFile({40, 0, 2, 24, 0, {}, {}, ""})},
      {"zero height", bmpFile({40, 3, 0, 24, 0, {}, {}, ""})},
      {"huge", bmpFile({40, 60000, 60000, 24, 0, {}, {}, ""})},
      {"JPEG inside", bmpFile({40, 3, 2, 24, 4, {}, {}, std::string(24, '\0')})},
      {"2 bits", bmpFile({40, 3, 2, 2, 0, {K}, {}, std::string(8, '\0')})},
      {"unknown header", bmpFile({64, 3, 2, 24, 0, {}, {}, std::string(24, '\0')}).replace(14, 4, u32(20))},
      {"run-length cut short", bmpFile({40, 3, 2, 8, 1, {K}, {}, bytes({0, 3, 0})})},
      {"not a picture", "plain text, not a picture at all"},
      {"empty", ""},
  };
  // Every case must end in a DecodeError; any other exception or a successful decode fails the
  // test.
  for (const Case& c : cases) EXPECT_THROW(decodePicture(bytesOf(c.file)), DecodeError) << c.what;
}

// The header gives height 4 for a 2 x 2 image, because an icon's height covers the colour rows and
// the mask rows.
TEST(Icon, DecodesTheLargestBitmapImage) {
  // A 2 x 2 image of 24 bits (the header gives twice the height), then its mask.
  std::string dib = u32(40) + u32(2) + u32(4) + u16(1) + u16(24) + u32(0) + u32(0) + u32(0) + u32(0) + u32(0) + u32(0);
  // Rows of 2 pixels take 6 bytes plus 2 of padding. The bottom row 255 0 0, 0 255 0 is blue and
  // green in B G R; the top row is red and white.
  dib += bytes({255, 0, 0, 0, 255, 0, 0, 0}) + bytes({0, 0, 255, 255, 255, 255, 0, 0});  // bottom row first
  // The 1-bit mask is padded to 4 bytes per row, which is 8 bytes for 2 rows.
  dib += std::string(8, '\0');                                                          // the mask
  // Directory: reserved 0, type 1, one entry. The entry gives width 2, height 2, no palette, 1
  // plane, 24 bits, the image's byte count, and offset 22, which is 6 bytes of header plus 16 of
  // entry.
  std::string icon = bytes({0, 0, 1, 0, 1, 0}) + bytes({2, 2, 0, 0}) + u16(1) + u16(24) +
                     u32(static_cast<std::int64_t>(dib.size())) + u32(22) + dib;
  expectPixels(decodePicture(bytesOf(icon)), {{R, W}, {B, G}}, "icon");
}

using testing::jpegOf;

TEST(Jpeg, DecodesColourAndGreyPictures) {
  // Top-left and bottom-right 8 x 8 quadrants are reddish (200, 30, 30); the other two are blue.
  auto blocks = [](int x, int y) { return (x < 8) == (y < 8) ? testing::Color{200, 30, 30} : testing::Color{20, 40, 220}; };
  Image colour = decodePicture(bytesOf(jpegOf(16, 16, false, blocks, 98)));
  ASSERT_EQ(colour.width, 16);
  ASSERT_EQ(colour.height, 16);
  // The tolerance of 12 allows for lossy compression. Pixel (2, 2) is in a red quadrant and (13,
  // 2) is in a blue one.
  EXPECT_NEAR(colour.pixel(2, 2)[0], 200, 12);
  EXPECT_NEAR(colour.pixel(2, 2)[2], 30, 12);
  EXPECT_NEAR(colour.pixel(13, 2)[2], 220, 12);

  Image gray = decodePicture(bytesOf(jpegOf(8, 8, true, [](int x, int) { return testing::Color{std::uint8_t(x * 30), 0, 0}; }, 98)));
  // At x = 7 the test expects about 7 * 30 = 210, with equal red and blue, as in a grey picture.
  EXPECT_NEAR(gray.pixel(7, 3)[0], 210, 10);
  EXPECT_EQ(gray.pixel(7, 3)[0], gray.pixel(7, 3)[2]);
}

TEST(Jpeg, DamagedImageDataStillShowsButADamagedHeaderDoesNot) {
  std::string jpeg = jpegOf(64, 64, false, testing::testPattern);
  // Two thirds of the file still has a complete header, so the picture decodes at its full width.
  Image cut = decodePicture(bytesOf(jpeg.substr(0, jpeg.size() * 2 / 3)));
  EXPECT_EQ(cut.width, 64);
  EXPECT_THROW(decodePicture(bytesOf(jpeg.substr(0, 40))), DecodeError);
  // A start-of-image marker and an APP0 marker followed by text have no frame header to decode.
  EXPECT_THROW(decodePicture(bytesOf("\xFF\xD8\xFF\xE0 then nothing useful")), DecodeError);
}

// Builds a GIF in memory with giflib's encoder: one frame placed at (left, top) on a screen of the
// given size. indices must hold width * height palette indices. A negative transparent value adds
// no graphics control block.
std::string gifOf(int screenWidth, int screenHeight, int left, int top, int width, int height, bool interlaced,
                  int transparent, const std::vector<GifByteType>& indices) {
  struct Sink {
    static int write(GifFileType* gif, const GifByteType* data, int length) {
      // UserData is the output string given to EGifOpen; each block giflib writes is appended to
      // it.
      static_cast<std::string*>(gif->UserData)->append(reinterpret_cast<const char*>(data), length);
      return length;
    }
  };
  std::string out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, Sink::write, &error);
  // Global palette: index 0 is black, 1 red, 2 green, 3 blue.
  GifColorType colors[4] = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
  ColorMapObject* map = GifMakeMapObject(4, colors);
  gif->SWidth = screenWidth;
  gif->SHeight = screenHeight;
  gif->SColorResolution = 8;
  gif->SBackGroundColor = 0;
  gif->SColorMap = map;
  SavedImage* image = GifMakeSavedImage(gif, nullptr);
  // The frame has no colour map of its own, so it uses the global one.
  image->ImageDesc = {left, top, width, height, interlaced, nullptr};
  image->RasterBits = static_cast<GifByteType*>(std::malloc(indices.size()));
  std::memcpy(image->RasterBits, indices.data(), indices.size());
  if (transparent >= 0) {
    GraphicsControlBlock control{};
    // The control block is attached to image 0, the only frame.
    control.TransparentColor = transparent;
    EGifGCBToSavedExtension(&control, gif, 0);
  }
  EXPECT_EQ(EGifSpew(gif), GIF_OK);
  // The writer leaves what was made for it to its caller.
  GifFreeSavedImages(gif);
  GifFreeMapObject(map);
  return out;
}

TEST(Gif, TheLogicalScreenIsThePictureAndTheFrameLiesAtItsPlace) {
  // Screen 4 x 3; a 2 x 2 frame at (1, 1) with a transparent pixel (index 0).
  std::string gif = gifOf(4, 3, 1, 1, 2, 2, false, 0, {1, 2, 0, 3});
  // The background index is 0 (black), yet the test expects white outside the frame and at the
  // frame's transparent pixel (2, 2).
  expectPixels(decodePicture(bytesOf(gif)), {{W, W, W, W}, {W, R, G, W}, {W, W, B, W}}, "gif");
}

TEST(Gif, InterlacedRowsComeOutInOrder) {
  // Ten rows of different colours; giflib's writer stores them in the
  // interlaced order 0 8 4 2 6 1 3 5 7 9.
  std::vector<GifByteType> stored;
  // Row r holds index r % 4; the decoder must undo interlacing so that row y comes out as
  // palette[y % 4].
  for (int row = 0; row < 10; ++row) stored.push_back(static_cast<GifByteType>(row % 4));
  Image image = decodePicture(bytesOf(gifOf(1, 10, 0, 0, 1, 10, true, -1, stored)));
  std::vector<Row> expected;
  const testing::Color palette[4] = {K, R, G, B};
  for (int y = 0; y < 10; ++y) expected.push_back({palette[y % 4]});
  expectPixels(image, expected, "interlaced gif");
}

TEST(Gif, ADamagedFileDoesNotDecode) {
  std::string gif = gifOf(8, 8, 0, 0, 8, 8, false, -1, std::vector<GifByteType>(64, 1));
  EXPECT_THROW(decodePicture(bytesOf(gif.substr(0, 20))), DecodeError);
  // The 7 zero bytes make a screen descriptor of size 0 x 0, with no image after it.
  EXPECT_THROW(decodePicture(bytesOf(std::string("GIF89a") + std::string(7, '\0'))), DecodeError);
}

// ru_maxrss is the peak resident size, in kilobytes on Linux. It never drops, so a difference
// measures growth of the peak.
long peakKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// Returns the DecodeError's message, or "decoded" if the file was accepted; the caller looks for
// "too large" in it.
std::string refusal(const std::string& file) {
  try {
    decodePicture(bytesOf(file));
  } catch (const DecodeError& e) {
    return e.what();
  }
  return "decoded";
}

// A few hundred bytes that claim a picture of gigabytes must be refused from
// their header, before the decoder allocates anything of that size.
TEST(Decoders, APictureClaimingAHugeSizeIsRefusedBeforeAnythingOfThatSizeIsAllocated) {
  // A progressive JPEG gets buffers for every coefficient of the whole
  // picture as decoding starts: 30000 x 30000 would take gigabytes.
  std::string jpeg = jpegOf(16, 16, false, testing::testPattern, 90, true);
  // 0xFFC2 starts a progressive frame header: 2 marker bytes, 2 length bytes and 1 precision byte,
  // then height and width of 2 bytes each, big-endian.
  size_t frame = jpeg.find("\xFF\xC2");
  ASSERT_NE(frame, std::string::npos) << "a progressive frame header";
  // 30000 is written as 117, 48 for both the height and the width.
  jpeg.replace(frame + 5, 4, bytes({30000 >> 8, 30000 & 0xFF, 30000 >> 8, 30000 & 0xFF}));
  ASSERT_LT(jpeg.size(), 1000u);

  // A GIF whose one image claims 65535 x 65535: its rows were once all
  // allocated before the size was looked at.
  std::string gif = gifOf(8, 8, 0, 0, 8, 8, false, -1, std::vector<GifByteType>(64, 1));
  // The screen width and height follow the 6-byte signature. The image separator comes after the
  // 7-byte screen descriptor and 4 palette entries of 3 bytes: 13 + 12 = 25. No graphics control
  // block lies between them, because transparent is -1.
  const size_t screen = 6, image = 13 + 4 * 3;
  ASSERT_EQ(gif[image], ',');
  gif.replace(screen, 4, bytes({0xFF, 0xFF, 0xFF, 0xFF}));
  // The image descriptor's width and height follow the separator and two 2-byte offsets. Both
  // become 0xFFFF, which is 65535.
  gif.replace(image + 5, 4, bytes({0xFF, 0xFF, 0xFF, 0xFF}));

  const long before = peakKilobytes();
  for (const std::string& file : {jpeg, gif}) {
    std::string why = refusal(file);
    EXPECT_NE(why.find("too large"), std::string::npos) << why;
  }
  // 64 * 1024 kilobytes is 64 MB, far below what either claimed size would need.
  EXPECT_LT(peakKilobytes() - before, 64 * 1024) << "kilobytes of peak memory taken by the refusals";
}

// Large pictures shrink by a whole factor while they are read, never below
// the size the window shows them at.
TEST(Decoders, ALargePictureIsReducedWhileReadingToNoLessThanItsShownSize) {
  const testing::Color kBlocks[4] = {R, G, B, W};
  // 16-pixel squares cycle R, G, B, W along diagonals.
  auto blocks = [&](int x, int y) { return kBlocks[(x / 16 + y / 16) % 4]; };
  // gifOf's palette is black, red, green, blue: black stands for white there.
  std::vector<GifByteType> indices;
  for (int y = 0; y < 96; ++y)
    for (int x = 0; x < 128; ++x) indices.push_back(static_cast<GifByteType>((x / 16 + y / 16 + 1) % 4));
  auto gifColour = [&](const testing::Color& c) { return c.r == 255 && c.g == 255 ? K : c; };
  struct Case {
    const char* kind;
    std::string file;
    bool exact;
  };
  const Case cases[] = {{"bmp", testing::bmp24(128, 96, blocks), true},
                        {"gif", gifOf(128, 96, 0, 0, 128, 96, false, -1, indices), true},
                        {"jpeg", jpegOf(128, 96, false, blocks, 98), false}};
  for (const Case& c : cases) {
    // Shown at 32 x 24: a quarter.
    Image reduced = decodePicture(bytesOf(c.file), {40, 24});
    ASSERT_EQ(reduced.width, 32) << c.kind;
    ASSERT_EQ(reduced.height, 24) << c.kind;
    for (int y = 0; y < 24; ++y)
      for (int x = 0; x < 32; ++x) {
        // Reduced pixel x covers source columns 4x to 4x + 3, and block edges fall where x % 4 is
        // 0. For JPEG, only pixels with x % 4 and y % 4 equal to 1 or 2 are checked, away from the
        // edges where compression blurs colours.
        bool inner = x % 4 == 1 || x % 4 == 2;
        if (!c.exact && !(inner && (y % 4 == 1 || y % 4 == 2))) continue;
        // Sixteen is a multiple of 4, so every source pixel of a reduced pixel lies in the same
        // block as its top-left one.
        testing::Color want = blocks(x * 4, y * 4);
        if (std::string(c.kind) == "gif") want = gifColour(want);
        const std::uint8_t* p = reduced.pixel(x, y);
        const int tolerance = c.exact ? 0 : 24;
        ASSERT_NEAR(p[0], want.r, tolerance) << c.kind << " at " << x << "," << y;
        ASSERT_NEAR(p[1], want.g, tolerance) << c.kind << " at " << x << "," << y;
        ASSERT_NEAR(p[2], want.b, tolerance) << c.kind << " at " << x << "," << y;
      }
    // A window larger than the picture, or none, takes it whole.
    EXPECT_EQ(decodePicture(bytesOf(c.file), {1000, 1000}).width, 128) << c.kind;
    EXPECT_EQ(decodePicture(bytesOf(c.file)).width, 128) << c.kind;
    // A factor that does not divide the size leaves partial blocks at the
    // edges, and never less than shown (fitted into 42 x 42, 128 x 96 shows at 42 x 31).
    Image uneven = decodePicture(bytesOf(c.file), {42, 42});
    EXPECT_GE(uneven.width, 42) << c.kind;
    EXPECT_GE(uneven.height, 31) << c.kind;
    EXPECT_LT(uneven.width, 84) << c.kind;
  }
}

// Rows streamed top to bottom reduce to the very blocks that the canvas
// taking pixels anywhere makes, partial blocks at the edges included, and a
// stream cut short keeps the background below its last row of blocks.
TEST(Decoders, RowsReducedAsTheyComeMatchTheCanvasThatTakesPixelsAnywhere) {
  struct Case {
    int width, height, factor, rowsGiven;
  };
  // The cases cover factors that do and do not divide the size, a factor of 1, a factor of 255
  // with a width of 300 (two columns of blocks), and streams cut short at 7 and at 6 of 9 rows,
  // mid-block and on a block edge.
  const Case cases[] = {{13, 9, 4, 9}, {16, 16, 4, 16}, {7, 5, 1, 5}, {300, 7, 255, 7}, {13, 9, 3, 7}, {13, 9, 3, 6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " by " + std::to_string(c.factor) +
                 ", rows " + std::to_string(c.rowsGiven));
    ReducedCanvas canvas(c.width, c.height, c.factor, 0xFF);
    RowReducer rows(c.width, c.height, c.factor, 0xFF);
    std::vector<std::uint8_t> row(static_cast<size_t>(c.width) * 3);
    for (int y = 0; y < c.rowsGiven; ++y) {
      for (int x = 0; x < c.width; ++x) {
        // A 32-bit multiplicative hash: the product wraps in unsigned arithmetic, and its top byte
        // is each channel's value.
        for (int k = 0; k < 3; ++k) row[x * 3 + k] = static_cast<std::uint8_t>((x * 37 + y * 91 + k * 53) * 2654435761u >> 24);
        canvas.add(x, y, row[x * 3], row[x * 3 + 1], row[x * 3 + 2]);
      }
      rows.addRow(row.data());
    }
    // The reducer is fed whole rows and the canvas single pixels; both must give identical bytes.
    const Image want = canvas.finish(), got = rows.finish();
    ASSERT_EQ(got.width, want.width);
    ASSERT_EQ(got.height, want.height);
    EXPECT_EQ(got.rgb, want.rgb);
  }
}

// Every cut-short or damaged picture either decodes or is refused with a
// DecodeError; nothing else may happen (the sanitizers watch the reads).
TEST(Decoders, DamagedPicturesAreRefusedOrShownNeverMisread) {
  // Each kind of decoder is covered: a 24-bit BMP with row padding, 8-bit and 4-bit run-length
  // BMPs, a 16-bit BMP with bit fields, a JPEG, and an interlaced GIF with transparency.
  std::vector<std::string> pictures = {
      testing::bmp24(7, 5, testing::testPattern),
      bmpFile({40, 9, 4, 8, 1, {K, R, G, B, W}, {}, bytes({4, 1, 0, 3, 2, 3, 0, 2, 0, 2, 5, 1, 0, 0, 3, 4, 0, 0, 0, 1})}),
      bmpFile({40, 5, 3, 4, 2, {K, R, G}, {}, bytes({0, 5, 0x12, 0x10, 0, 0, 3, 0x21, 0, 1})}),
      bmpFile({40, 4, 2, 16, 3, {}, {0xF800, 0x07E0, 0x001F}, std::string(16, '\x5A')}),
      jpegOf(24, 16, false, testing::testPattern),
      gifOf(6, 5, 1, 1, 4, 3, true, 2, {1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0}),
  };
  // A 64-bit linear congruential generator that returns the top 31 bits. The fixed seed makes
  // every run damage the same bytes.
  std::uint64_t state = 12345;
  auto next = [&] { return (state = state * 6364136223846793005ull + 1442695040888963407ull) >> 33; };
  int decoded = 0, refused = 0;
  auto attempt = [&](const std::string& file) {
    try {
      Image image = decodePicture(bytesOf(file));
      // A failing ASSERT here returns only from the lambda: the attempt is not counted, but the
      // test still fails.
      ASSERT_EQ(image.rgb.size(), static_cast<size_t>(image.width) * image.height * 3);
      ++decoded;
    } catch (const DecodeError&) {
      ++refused;
    }
  };
  for (const std::string& picture : pictures) {
    // Every prefix, from empty to one byte short, is tried.
    for (size_t length = 0; length < picture.size(); ++length) attempt(picture.substr(0, length));
    for (int round = 0; round < 300; ++round) {
      std::string damaged = picture;
      // One to four random bytes are overwritten; positions may repeat.
      for (int flips = 1 + next() % 4; flips > 0; --flips) damaged[next() % damaged.size()] = static_cast<char>(next());
      attempt(damaged);
    }
  }
  // Both outcomes must occur at least once.
  EXPECT_GT(decoded, 0);
  EXPECT_GT(refused, 0);
}

TEST(Resize, ShrinkingAveragesAndGrowingKeepsTheCorners) {
  Image two(2, 2);
  const std::uint8_t values[4] = {0, 100, 200, 40};
  // Grey pixels: 0 at (0,0), 100 at (1,0), 200 at (0,1), 40 at (1,1).
  for (int i = 0; i < 4; ++i) std::memset(two.pixel(i % 2, i / 2), values[i], 3);
  Image one = resized(two, 1, 1);
  // One pixel is the mean of all four: (0 + 100 + 200 + 40) / 4 = 85.
  EXPECT_EQ(one.pixel(0, 0)[0], 85);
  Image four = resized(two, 4, 4);
  EXPECT_EQ(four.pixel(0, 0)[1], 0);
  EXPECT_EQ(four.pixel(3, 3)[1], 40);
  EXPECT_EQ(four.pixel(3, 0)[1], 100);

  // 1600 x 1200 fitted into 1000 x 1000 scales by 1000 / 1600 = 0.625, giving 1000 x 750. The last
  // argument allows enlarging: 100 x 50 stays 100 wide without it and grows to 1000 with it.
  EXPECT_EQ(fitInto(1600, 1200, 1000, 1000, false).width, 1000);
  EXPECT_EQ(fitInto(1600, 1200, 1000, 1000, false).height, 750);
  EXPECT_EQ(fitInto(100, 50, 1000, 1000, false).width, 100);
  EXPECT_EQ(fitInto(100, 50, 1000, 1000, true).width, 1000);
}

TEST(Wav, DecodesTheSampleFormatsToSixteenBits) {
  std::string mono = testing::wav16(8000, {0, 1000, -1000, 32767});
  Sound s = decodeWav(bytesOf(mono));
  EXPECT_EQ(s.channels, 1);
  EXPECT_EQ(s.rate, 8000);
  EXPECT_EQ(s.samples, (std::vector<std::int16_t>{0, 1000, -1000, 32767}));

  // Builds a RIFF WAVE with a fmt chunk at 22050 Hz. For the extensible tag 0xFFFE, the extension
  // gives its size 22, the valid bits, a channel mask of 0, and a subformat of 16 bytes that
  // begins with code 1. before adds chunks ahead of fmt.
  auto wavWith = [](int format, int channels, int bits, const std::string& data, const std::string& before = "") {
    int align = channels * bits / 8;
    std::string fmt = u16(format) + u16(channels) + u32(22050) + u32(22050 * align) + u16(align) + u16(bits);
    if (format == 0xFFFE) fmt += u16(22) + u16(bits) + u32(0) + u16(1) + std::string(14, '\0');
    std::string body = "WAVE" + before + "fmt " + u32(static_cast<std::int64_t>(fmt.size())) + fmt + "data" +
                       u32(static_cast<std::int64_t>(data.size())) + data;
    return "RIFF" + u32(static_cast<std::int64_t>(body.size())) + body;
  };
  // A float of 0.5 should become 0.5 * 32768 = 16384.
  float half = 0.5f;
  std::string floatBytes(4, '\0');
  std::memcpy(floatBytes.data(), &half, 4);
  struct Case {
    const char* what;
    std::string file;
    int channels;
    std::vector<std::int16_t> samples;
  };
  // 8-bit samples are unsigned around 128: 128 gives 0, 255 gives 127 * 256, 0 gives -128 * 256.
  // 24-bit and 32-bit samples keep their top 16 bits: 0x123411 gives 0x1234. The LIST chunk has an
  // odd size of 3, so a pad byte follows it, and the decoder must skip that byte to find fmt.
  const std::vector<Case> cases = {
      {"8-bit stereo", wavWith(1, 2, 8, bytes({128, 255, 0, 129})), 2, {0, 127 * 256, -128 * 256, 256}},
      {"24-bit", wavWith(1, 1, 24, bytes({0x11, 0x34, 0x12})), 1, {0x1234}},
      {"32-bit", wavWith(1, 1, 32, bytes({0, 0, 0x78, 0x56})), 1, {0x5678}},
      {"float", wavWith(3, 1, 32, floatBytes), 1, {16384}},
      {"extensible", wavWith(0xFFFE, 1, 16, bytes({0x34, 0x12})), 1, {0x1234}},
      {"odd chunk before the format", wavWith(1, 1, 16, bytes({1, 0}), "LIST" + u32(3) + "abc" + std::string(1, '\0')), 1, {1}},
  };
  for (const Case& c : cases) {
    Sound sound = decodeWav(bytesOf(c.file));
    EXPECT_EQ(sound.channels, c.channels) << c.what;
    EXPECT_EQ(sound.samples, c.samples) << c.what;
  }
  // Refused in turn: an unknown format tag, zero channels, a file that is not RIFF, and a valid
  // file cut to 30 bytes.
  EXPECT_THROW(decodeWav(bytesOf(wavWith(0x55, 1, 16, "xx"))), SoundError);
  EXPECT_THROW(decodeWav(bytesOf(wavWith(1, 0, 16, "xx"))), SoundError);
  EXPECT_THROW(decodeWav(bytesOf("MThd midi, not a wave")), SoundError);
  EXPECT_THROW(decodeWav(bytesOf(mono.substr(0, 30))), SoundError);
}

}  // namespace
}  // namespace tx::player
