#pragma once
// Picture files made byte by byte (bitmaps, icons, metafiles) or with the
// real encoders (JPEG through libjpeg, GIF through giflib), small enough to
// truncate at every length.
#include <cstdint>
#include <string>
#include <vector>

#include "support/metafile_writer.h"

namespace tx::testing::pictures {

using Bytes = std::vector<std::uint8_t>;

struct BmpSpec {
  int width = 8;
  int height = 8;  // negative: rows stored top-down
  int bitCount = 24;
  std::uint32_t headerSize = 40;  // 12 for the old core header
  std::uint32_t compression = 0;  // 0 plain, 1 RLE8, 2 RLE4, 3 bit fields
  std::uint32_t coloursUsed = 0;
};
Bytes makeBmp(const BmpSpec& spec);
// Offset of the pixel data in a bitmap made by makeBmp.
std::uint32_t bmpPixelOffset(const Bytes& bmp);

struct IconImage {
  int width;   // 1..256
  int height;  // 1..256
  int bitCount = 32;
  bool png = false;  // a PNG stream instead of a bitmap
};
Bytes makeIco(const std::vector<IconImage>& images);

struct GifFrame {
  int left, top, width, height;
  bool interlaced = false;
  int transparent = -1;  // a transparent colour index (gif89 only)
};
// Made by giflib's encoder over four colours (black, red, green, blue);
// pixel (x, y) of a frame has index (x + y) % 4. `gif89` adds a graphics
// control extension before every frame and stamps the file "GIF89a".
Bytes makeGif(int screenWidth, int screenHeight, const std::vector<GifFrame>& frames, bool gif89);
// The same GIF with its first graphic control extension's block grown or
// cut to `size` bytes (zeros added, or its last bytes dropped).
Bytes withGraphicControlSize(Bytes gif, std::size_t size);
// Offset just after the first image's data blocks (their zero terminator).
std::size_t gifFirstImageEnd(const Bytes& gif);

// Made by libjpeg: a gradient (or one flat colour), baseline or
// progressive (libjpeg's ten scans of three components), in RGB or CMYK
// (inverted bytes with Adobe's marker, as Photoshop writes them; the fourth
// channel falls from 255 to 55 across the diagonal) or YCCK.
enum class JpegColour { Rgb, Cmyk, Ycck };
struct JpegSpec {
  int width = 8;
  int height = 8;
  bool progressive = false;
  JpegColour colour = JpegColour::Rgb;
  bool flat = false;
};
Bytes makeJpeg(const JpegSpec& spec);
Bytes makeJpeg(int width, int height, bool progressive);
// A progressive JPEG with its last scan repeated `repeats` more times
// before its end: each repeat makes a decoder pass over every block again
// (libjpeg warns of a bogus progression and goes on), so that a flat
// picture of 6000 x 4000 pixels and a thousand repeats costs a decoder
// minutes in a file of 200 KB.
Bytes withRepeatedLastScan(Bytes jpeg, int repeats);
// The same JPEG with its frame header claiming another size: a picture of a
// few hundred bytes whose decoder would make width x height pixels.
Bytes withJpegSize(Bytes jpeg, int width, int height);
// Offset of the first byte of entropy-coded data (just after the SOS segment).
std::size_t jpegScanDataOffset(const Bytes& jpeg);

using tx::testing::makeEmf;
using tx::testing::makeWmf;

void putLe16(Bytes& bytes, std::size_t at, std::uint32_t value);
void putLe32(Bytes& bytes, std::size_t at, std::uint32_t value);

}  // namespace tx::testing::pictures
