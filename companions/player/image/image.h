#pragma once
// Pictures decoded to 8-bit RGB, and the decoders for the kinds a puzzle
// may carry: JPEG, GIF, BMP (and icons made of bitmaps), PNG.
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "formats/picture_limits.h"

namespace tx::player {

struct Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;  // width * height * 3, rows top to bottom

  Image() = default;
  Image(int w, int h) : width(w), height(h), rgb(static_cast<size_t>(w) * h * 3) {}
  std::uint8_t* pixel(int x, int y) { return rgb.data() + (static_cast<size_t>(y) * width + x) * 3; }
  const std::uint8_t* pixel(int x, int y) const {
    return rgb.data() + (static_cast<size_t>(y) * width + x) * 3;
  }
};

class DecodeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A width and a height; an empty box (0 x 0) asks for the full size.
struct Size {
  int width = 0;
  int height = 0;
  bool empty() const { return width <= 0 || height <= 0; }
  bool operator==(const Size&) const = default;
};

// Largest picture accepted, in pixels; a larger header is taken as damage.
// The maker refuses the same pictures.
inline constexpr std::int64_t kMaxPixels = formats::kMaxPicturePixels;
inline constexpr std::int64_t kMaxSide = formats::kMaxPictureSide;

// Decodes a picture, recognised by its first bytes; throws DecodeError.
// A picture that will be shown fitted into `box` may come out reduced while
// it is read (never below the size it will be shown at): the caller resizes
// it to its final size. The size limits apply to the picture as stored, and
// are checked before anything of its size is allocated.
Image decodePicture(std::span<const std::uint8_t> bytes, Size box = {});

// The Windows player's decoder for every kind, through GDI+ (win32/): the
// size is read from the header and checked first; a raster picture comes
// out reduced as the others do, a metafile drawn at its fitted size.
Image decodeSystemPicture(std::span<const std::uint8_t> bytes, Size box = {});

Image decodeJpeg(std::span<const std::uint8_t> bytes, Size box = {});
Image decodeGif(std::span<const std::uint8_t> bytes, Size box = {});
Image decodeBmp(std::span<const std::uint8_t> bytes, Size box = {});
Image decodePng(std::span<const std::uint8_t> bytes, Size box = {});
Image decodeIcon(std::span<const std::uint8_t> bytes);

// Throws DecodeError unless the size is positive and not too big.
void checkPictureSize(std::int64_t width, std::int64_t height);

// A copy resized to `width` x `height`: averaged when shrinking, bilinear
// when growing.
Image resized(const Image& source, int width, int height);

// The largest size of the source's shape that fits into the box, never
// larger than the source itself unless `grow`.
Size fitInto(int width, int height, int boxWidth, int boxHeight, bool grow);

}  // namespace tx::player
