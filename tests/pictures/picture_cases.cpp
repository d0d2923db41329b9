/*
 * Builds the table of valid pictures for the loading tests from the fixture generators: bitmaps,
 * icons, GIFs, PNGs, JPEGs and metafiles, under names with lower, upper and mixed-case extensions.
 * Each entry carries the kind and size the loader must report. After the table is built, each
 * entry's loadsFrom is filled in from its bytes according to its kind.
 */
#include "pictures/picture_cases.h"

#include "support/png_writer.h"

namespace tx::testing::pictures {

namespace {

using picture::PictureKind;

// Overwrites everything from the start of the scan data with a byte pattern and keeps half of it.
// The headers stay intact, so the size can still be read as 64 x 48.
Bytes withDamagedScanData(Bytes jpeg) {
  const std::size_t data = jpegScanDataOffset(jpeg);
  for (std::size_t i = data; i < jpeg.size(); ++i) jpeg[i] = static_cast<std::uint8_t>(i * 37 + 11);
  jpeg.resize(data + (jpeg.size() - data) / 2);  // and cut short, without an end marker
  return jpeg;
}

// Products above 255 wrap on the cast: at (7, 0) red is 280 - 256 = 24.
testing::Rgba gradient(int x, int y) {
  return {static_cast<std::uint8_t>(x * 40), static_cast<std::uint8_t>(y * 60), 128, static_cast<std::uint8_t>(255 - x * y)};
}

// Four colours, so that a palette holds them all.
testing::Rgba quarters(int x, int y) {
  // The split at x = 3 and y = 2 halves a 6 x 4 picture both ways.
  return {static_cast<std::uint8_t>(x < 3 ? 0 : 255), static_cast<std::uint8_t>(y < 2 ? 0 : 255), 64};
}

Bytes png(const testing::PngSpec& spec, const testing::RgbaFunction& pixel = gradient) { return testing::pngOf(spec, pixel); }

}  // namespace

std::vector<ValidPicture> validPictures() {
  // One baseline JPEG serves several entries, including the damaged one and the one with a
  // rewritten size.
  const Bytes baseline = makeJpeg(64, 48, false);
  // The metafile sizes follow 96 pixels per inch: 1440 units at 1440 per inch give 96, and the
  // flipped WMF's frame still spans 1440 x 720. The EMFs at 2540 units per 96 pixels turn 26457 x
  // 13228 into about 999.95 x 499.96, expected as 1000 x 500. The progressive JPEG's coefficient
  // figure is 3 x 2 x 6 x 64 x 2 = 4608.
  std::vector<ValidPicture> pictures = {
      {"mono.bmp", makeBmp({.width = 13, .height = 7, .bitCount = 1}), {PictureKind::Bitmap, 13, 7}},
      {"sixteen.bmp", makeBmp({.width = 5, .height = 3, .bitCount = 4}), {PictureKind::Bitmap, 5, 3}},
      {"palette.bmp", makeBmp({.width = 17, .height = 9, .bitCount = 8, .coloursUsed = 16}), {PictureKind::Bitmap, 17, 9}},
      {"topdown.bmp", makeBmp({.width = 7, .height = -5, .bitCount = 16, .compression = 3}), {PictureKind::Bitmap, 7, 5}},
      {"true.bmp", makeBmp({.width = 10, .height = 4, .bitCount = 24}), {PictureKind::Bitmap, 10, 4}},
      {"alpha.bmp", makeBmp({.width = 3, .height = 2, .bitCount = 32, .headerSize = 124}), {PictureKind::Bitmap, 3, 2}},
      {"v4.bmp", makeBmp({.width = 6, .height = 2, .bitCount = 32, .headerSize = 108, .compression = 3}),
       {PictureKind::Bitmap, 6, 2}},
      {"core.bmp", makeBmp({.width = 6, .height = 6, .bitCount = 8, .headerSize = 12}), {PictureKind::Bitmap, 6, 6}},
      {"rle8.bmp", makeBmp({.width = 300, .height = 4, .bitCount = 8, .compression = 1}), {PictureKind::Bitmap, 300, 4}},
      {"rle4.bmp", makeBmp({.width = 8, .height = 3, .bitCount = 4, .compression = 2}), {PictureKind::Bitmap, 8, 3}},
      {"IMAGE.BMP", makeBmp({.width = 2, .height = 2}), {PictureKind::Bitmap, 2, 2}},
      {"three.ico", makeIco({{16, 16, 32}, {32, 32, 8}, {48, 48, 32}}), {PictureKind::Icon, 32, 32}},
      {"tie.ico", makeIco({{16, 16, 4}, {48, 48, 32}}), {PictureKind::Icon, 48, 48}},
      {"large.ico", makeIco({{256, 256, 32, true}}), {PictureKind::Icon, 256, 256}},
      {"old.gif", makeGif(20, 10, {{0, 0, 20, 10}}, false), {PictureKind::Gif, 20, 10}},
      {"frames.gif", makeGif(40, 30, {{5, 5, 10, 8}, {0, 0, 40, 30}}, true), {PictureKind::Gif, 40, 30}},
      {"ANIM.GIF", makeGif(3, 2, {{0, 0, 1, 1}}, true), {PictureKind::Gif, 3, 2}},
      {"wide.gif", makeGif(65535, 65535, {{0, 0, 2, 2}}, false), {PictureKind::Gif, 65535, 65535}},
      {"rgb8.png", png({.width = 6, .height = 4}), {PictureKind::Png, 6, 4}},
      {"grey16.png", png({.width = 5, .height = 3, .colour = testing::PngColour::Grey, .bitDepth = 16}),
       {PictureKind::Png, 5, 3}},
      {"palette.png", png({.width = 6, .height = 4, .colour = testing::PngColour::Palette}, quarters),
       {PictureKind::Png, 6, 4}},
      {"interlaced.png", png({.width = 9, .height = 7, .interlaced = true}), {PictureKind::Png, 9, 7}},
      {"ALPHA.PNG", png({.width = 4, .height = 4, .colour = testing::PngColour::Rgba, .bitDepth = 16}),
       {PictureKind::Png, 4, 4}},
      {"baseline.jpg", baseline, {PictureKind::Jpeg, 64, 48}},
      // Coefficients at 4:2:0: 3 x 2 MCUs of four luma and two chroma blocks.
      {"progressive.jpg", makeJpeg(33, 17, true), {PictureKind::Jpeg, 33, 17, 3 * 2 * 6 * 64 * 2}},
      {"PHOTO.JPEG", baseline, {PictureKind::Jpeg, 64, 48}},
      {"mixed.JpG", baseline, {PictureKind::Jpeg, 64, 48}},
      {"damaged.jpg", withDamagedScanData(baseline), {PictureKind::Jpeg, 64, 48}},
      {"huge.jpg", withJpegSize(baseline, 65000, 65000), {PictureKind::Jpeg, 65000, 65000}},
      {"inch.wmf", makeWmf(0, 0, 1440, 720, 1440), {PictureKind::Metafile, 96, 48}},
      {"flipped.WMF", makeWmf(100, 900, 1540, 180, 1440), {PictureKind::Metafile, 96, 48}},
      {"inch.emf", makeEmf(0, 0, 2540, 1270), {PictureKind::EnhancedMetafile, 96, 48}},
      {"inclusive.emf", makeEmf(0, 0, 26457, 13228), {PictureKind::EnhancedMetafile, 1000, 500}},
  };
  for (ValidPicture& picture : pictures) {
    switch (picture.expected.kind) {
      // jpegScanDataOffset throws on bytes with no scan, so an empty entry keeps 0 instead.
      case PictureKind::Jpeg: picture.loadsFrom = picture.bytes.empty() ? 0 : jpegScanDataOffset(picture.bytes); break;
      case PictureKind::Gif: picture.loadsFrom = gifFirstImageEnd(picture.bytes); break;
      case PictureKind::Png: picture.loadsFrom = kPngHeaderLength; break;
      // Bitmaps, icons and metafiles load only from the whole file.
      default: picture.loadsFrom = picture.bytes.size();
    }
  }
  return pictures;
}

}  // namespace tx::testing::pictures
