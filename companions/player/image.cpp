/*
 * Holds the picture size limits, picks a decoder from the file's first bytes, and scales pictures.
 * Shrinking averages the covered source area, growing interpolates bilinearly, and resized chooses
 * between the two. fitInto works out the largest size of the same shape that fits a box.
 */
#include "image.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tx::player {

void checkPictureSize(std::int64_t width, std::int64_t height) {
  if (width <= 0 || height <= 0) throw DecodeError("the picture has no pixels");
  // The product is taken in 64 bits, so two large sides cannot overflow before being compared with
  // kMaxPixels.
  if (width > kMaxSide || height > kMaxSide || width * height > kMaxPixels)
    throw DecodeError("the picture is too large (" + std::to_string(width) + " x " + std::to_string(height) + ")");
}

Image decodePicture(std::span<const std::uint8_t> bytes, Size box) {
  auto startsWith = [&](std::string_view magic) {
    // Input shorter than a signature never matches, so short or empty input ends at the final
    // throw.
    return bytes.size() >= magic.size() && std::memcmp(bytes.data(), magic.data(), magic.size()) == 0;
  };
  if (startsWith("\xFF\xD8")) return decodeJpeg(bytes, box);
  if (startsWith("GIF87a") || startsWith("GIF89a")) return decodeGif(bytes, box);
  if (startsWith("BM")) return decodeBmp(bytes, box);
  // The explicit length keeps the zero bytes, at which a plain literal would end.
  if (startsWith(std::string_view("\0\0\1\0", 4))) return decodeIcon(bytes);
  throw DecodeError("the picture is not a JPEG, GIF or BMP file");
}

namespace {

// Each destination pixel averages the source area it covers, edge pixels
// weighted by the part of them inside that area.
Image shrunk(const Image& src, int width, int height) {
  Image out(width, height);
  // Source pixels per destination pixel. Shrinking 10 to 4 gives 2.5, so destination x 1 covers
  // 2.5 to 5.0: source pixel 2 counts half, and pixels 3 and 4 count in full.
  const double sx = static_cast<double>(src.width) / width, sy = static_cast<double>(src.height) / height;
  for (int y = 0; y < height; ++y) {
    const double y0 = y * sy, y1 = (y + 1) * sy;
    for (int x = 0; x < width; ++x) {
      const double x0 = x * sx, x1 = (x + 1) * sx;
      double sum[3] = {0, 0, 0}, weight = 0;
      // The ceiling is capped at the source's size, so rounding cannot step past its last row or
      // column.
      for (int yy = static_cast<int>(y0); yy < std::min(src.height, static_cast<int>(std::ceil(y1))); ++yy) {
        double wy = std::min<double>(yy + 1, y1) - std::max<double>(yy, y0);
        for (int xx = static_cast<int>(x0); xx < std::min(src.width, static_cast<int>(std::ceil(x1))); ++xx) {
          double w = wy * (std::min<double>(xx + 1, x1) - std::max<double>(xx, x0));
          const std::uint8_t* p = src.pixel(xx, yy);
          for (int c = 0; c < 3; ++c) sum[c] += w * p[c];
          weight += w;
        }
      }
      std::uint8_t* q = out.pixel(x, y);
      // A destination pixel with no weight becomes black instead of dividing by zero.
      for (int c = 0; c < 3; ++c) q[c] = static_cast<std::uint8_t>(std::lround(weight > 0 ? sum[c] / weight : 0));
    }
  }
  return out;
}

Image bilinear(const Image& src, int width, int height) {
  Image out(width, height);
  const double sx = static_cast<double>(src.width) / width, sy = static_cast<double>(src.height) / height;
  for (int y = 0; y < height; ++y) {
    // Aligns pixel centres, then clamps so edge pixels repeat. Growing 2 to 4 maps x 0 to -0.25,
    // clamped to 0, and x 1 to 0.25, which gives three quarters of pixel 0 and one quarter of
    // pixel 1.
    double fy = std::clamp((y + 0.5) * sy - 0.5, 0.0, src.height - 1.0);
    int y0 = static_cast<int>(fy), y1 = std::min(y0 + 1, src.height - 1);
    double ty = fy - y0;
    for (int x = 0; x < width; ++x) {
      double fx = std::clamp((x + 0.5) * sx - 0.5, 0.0, src.width - 1.0);
      int x0 = static_cast<int>(fx), x1 = std::min(x0 + 1, src.width - 1);
      double tx = fx - x0;
      std::uint8_t* q = out.pixel(x, y);
      for (int c = 0; c < 3; ++c) {
        double top = src.pixel(x0, y0)[c] * (1 - tx) + src.pixel(x1, y0)[c] * tx;
        double bottom = src.pixel(x0, y1)[c] * (1 - tx) + src.pixel(x1, y1)[c] * tx;
        q[c] = static_cast<std::uint8_t>(std::lround(top * (1 - ty) + bottom * ty));
      }
    }
  }
  return out;
}

}  // namespace

Image resized(const Image& source, int width, int height) {
  // The same size returns the source unchanged.
  if (width == source.width && height == source.height) return source;
  // Any empty size gives a blank image, with negative sides taken as zero.
  if (width <= 0 || height <= 0 || source.width <= 0 || source.height <= 0) return Image(std::max(width, 0), std::max(height, 0));
  // Area averaging is used only when neither side grows; one side smaller and the other larger
  // goes bilinear.
  if (width <= source.width && height <= source.height) return shrunk(source, width, height);
  return bilinear(source, width, height);
}

Size fitInto(int width, int height, int boxWidth, int boxHeight, bool grow) {
  if (width <= 0 || height <= 0) return {};
  // The tighter ratio wins; 300 x 200 into 150 x 150 gives min(0.5, 0.75) = 0.5, so 150 x 100.
  double scale = std::min(static_cast<double>(boxWidth) / width, static_cast<double>(boxHeight) / height);
  if (!grow) scale = std::min(scale, 1.0);
  // The small epsilon keeps an exact fit such as 3 x (1/3) from flooring to one less, and each
  // side stays at least one pixel.
  return {std::max(1, static_cast<int>(std::floor(width * scale + 1e-9))),
          std::max(1, static_cast<int>(std::floor(height * scale + 1e-9)))};
}

}  // namespace tx::player
