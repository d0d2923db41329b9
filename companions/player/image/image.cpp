/*
 * Checks that a picture's size is playable, decodes a picture by its kind, and resizes or fits the
 * result to a view. Off Windows, the leading bytes choose the decoder; on Windows, every kind goes
 * to the system decoding path. Shrinking averages the source area under each destination pixel,
 * and growing blends the four nearest source pixels. `fitInto` gives the size that `resized` is
 * then asked for.
 */
#include "image/image.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace tx::player {

// Zero or negative sides are refused before the playable-size test, so that test only ever sees
// positive sides.
void checkPictureSize(std::int64_t width, std::int64_t height) {
  if (width <= 0 || height <= 0) throw DecodeError("the picture has no pixels");
  if (!formats::picturePlayable(width, height))
    throw DecodeError("the picture is too large (" + std::to_string(width) + " x " + std::to_string(height) + ")");
}

Image decodePicture(std::span<const std::uint8_t> bytes, Size box) {
#ifdef _WIN32
  // Windows decodes every kind the maker accepts itself, metafiles too
  // (bitmaps as the maker reads them).
  return decodeSystemPicture(bytes, box);
#else
  auto startsWith = [&](std::string_view magic) {
    return bytes.size() >= magic.size() && std::memcmp(bytes.data(), magic.data(), magic.size()) == 0;
  };
  if (startsWith("\xFF\xD8")) return decodeJpeg(bytes, box);
  if (startsWith("GIF87a") || startsWith("GIF89a")) return decodeGif(bytes, box);
  if (startsWith("BM")) return decodeBmp(bytes, box);
  // The length is given explicitly because the literal holds NUL bytes, at which a length taken
  // from the C string would stop.
  if (startsWith(std::string_view("\0\0\1\0", 4))) return decodeIcon(bytes);
  if (startsWith("\x89PNG\r\n\x1A\n")) return decodePng(bytes, box);
  throw DecodeError("the picture is not a JPEG, GIF, BMP or PNG file");
#endif
}

namespace {

// Each destination pixel averages the source area it covers, edge pixels
// weighted by the part of them inside that area. The weight of a source
// pixel is its share across times its share down, so a row of the result is
// the rows it covers, each first summed across, then summed down: one pass,
// with a buffer of one row.
struct Span {
  int first = 0;
  std::vector<double> weights;  // for first, first + 1, ...
  double total = 0;
};

// Worked example: 5 source pixels into 2 gives a step of 2.5; pixel 0 covers sources 0, 1, 2 with
// weights 1, 1, 0.5 (total 2.5), and pixel 1 covers 2, 3, 4 with 0.5, 1, 1.
std::vector<Span> spans(int sourceSize, int size) {
  std::vector<Span> out(size);
  const double step = static_cast<double>(sourceSize) / size;
  for (int i = 0; i < size; ++i) {
    const double from = i * step, to = (i + 1) * step;
    Span& span = out[i];
    span.first = static_cast<int>(from);
    // The bound by sourceSize keeps rounding in `to` from reaching one pixel past the source's
    // end.
    for (int s = span.first; s < std::min(sourceSize, static_cast<int>(std::ceil(to))); ++s) {
      const double w = std::min<double>(s + 1, to) - std::max<double>(s, from);
      span.weights.push_back(w);
      span.total += w;
    }
  }
  return out;
}

Image shrunk(const Image& src, int width, int height) {
  Image out(width, height);
  const std::vector<Span> columns = spans(src.width, width), rows = spans(src.height, height);
  std::vector<double> sum(static_cast<size_t>(width) * 3);
  for (int y = 0; y < height; ++y) {
    std::fill(sum.begin(), sum.end(), 0.0);
    const Span& row = rows[y];
    for (size_t k = 0; k < row.weights.size(); ++k) {
      const double wy = row.weights[k];
      const std::uint8_t* line = src.pixel(0, row.first + static_cast<int>(k));
      for (int x = 0; x < width; ++x) {
        const Span& column = columns[x];
        const std::uint8_t* p = line + static_cast<size_t>(column.first) * 3;
        double r = 0, g = 0, b = 0;
        for (double wx : column.weights) {
          r += wx * p[0];
          g += wx * p[1];
          b += wx * p[2];
          p += 3;
        }
        sum[x * 3] += wy * r;
        sum[x * 3 + 1] += wy * g;
        sum[x * 3 + 2] += wy * b;
      }
    }
    std::uint8_t* q = out.pixel(0, y);
    for (int x = 0; x < width; ++x) {
      // The product of the two totals is the area summed, so dividing by it turns the weighted sum
      // into an average; the 0.5 rounds to nearest.
      const double weight = row.total * columns[x].total;
      for (int c = 0; c < 3; ++c)
        q[x * 3 + c] = static_cast<std::uint8_t>(weight > 0 ? sum[x * 3 + c] / weight + 0.5 : 0);
    }
  }
  return out;
}

Image bilinear(const Image& src, int width, int height) {
  Image out(width, height);
  const double sx = static_cast<double>(src.width) / width, sy = static_cast<double>(src.height) / height;
  for (int y = 0; y < height; ++y) {
    // Pixel centres are mapped onto source centres; the clamp keeps the outermost rows from
    // reading outside the source.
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
  if (width == source.width && height == source.height) return source;
  // Any empty size gives a blank image with sides no smaller than zero.
  if (width <= 0 || height <= 0 || source.width <= 0 || source.height <= 0) return Image(std::max(width, 0), std::max(height, 0));
  // Area averaging is used only when neither side grows; if either side grows, bilinear is used
  // for both.
  if (width <= source.width && height <= source.height) return shrunk(source, width, height);
  return bilinear(source, width, height);
}

// Example: 400 x 300 into a 200 x 200 box gives a scale of min(0.5, 0.667) = 0.5, so 200 x 150.
// Without grow, the scale is capped at 1, and each side is at least 1.
Size fitInto(int width, int height, int boxWidth, int boxHeight, bool grow) {
  if (width <= 0 || height <= 0) return {};
  double scale = std::min(static_cast<double>(boxWidth) / width, static_cast<double>(boxHeight) / height);
  if (!grow) scale = std::min(scale, 1.0);
  // The 1e-9 keeps a product such as 149.9999999 from flooring one pixel short.
  return {std::max(1, static_cast<int>(std::floor(width * scale + 1e-9))),
          std::max(1, static_cast<int>(std::floor(height * scale + 1e-9)))};
}

}  // namespace tx::player
