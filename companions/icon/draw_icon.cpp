// Draws the jigsaw-piece icon of the programs at build time:
// draw_icon OUT.ico [SIZE...] writes one icon file with 16, 32 and 48 pixel
// images, or with the sizes named (the stub, which every puzzle carries,
// takes only 16 and 32); draw_icon --png OUT.png SIZE writes one PNG image
// of the same drawing for the Linux desktop's icon theme.
//
// The piece is a square with a knob on its top and right sides and a
// socket in its left and bottom sides, each a disc:
//
//          ( )                 knob:   disc added
//      +----+----+
//      |         ( )           socket: disc taken away
//     ( )        |
//      +----( )--+
//
// Every pixel is sampled 4 x 4 times, so the edges are smooth; a sample
// near the outline (within a twelfth of the side) is the darker rim colour.
// The images are 32-bit with alpha, stored bottom-up, each with an all-clear
// AND mask.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <png.h>
#include <string>
#include <vector>

namespace {

struct Disc {
  double x, y, r;
  bool holds(double px, double py) const { return (px - x) * (px - x) + (py - y) * (py - y) <= r * r; }
};

constexpr double kLow = 0.16, kHigh = 0.80, kRadius = 0.11;
const Disc kKnobs[] = {{0.48, kLow - 0.06, kRadius}, {kHigh + 0.06, 0.50, kRadius}};
const Disc kSockets[] = {{kLow + 0.05, 0.50, kRadius}, {0.48, kHigh - 0.05, kRadius}};

// Inside the piece, in units of the icon's side (y downwards).
bool inside(double x, double y) {
  for (const Disc& d : kSockets)
    if (d.holds(x, y)) return false;
  if (x >= kLow && x <= kHigh && y >= kLow && y <= kHigh) return true;
  for (const Disc& d : kKnobs)
    if (d.holds(x, y)) return true;
  return false;
}

bool nearOutline(double x, double y) {
  constexpr double kRim = 1.0 / 12;
  // Enough directions that the rim stays even at the desktop's 256 pixels.
  constexpr int kDirections = 32;
  for (double reach : {kRim / 3, kRim * 2 / 3, kRim})
    for (int a = 0; a < kDirections; ++a) {
      const double turn = a * 2 * 3.14159265358979 / kDirections;
      if (!inside(x + reach * std::cos(turn), y + reach * std::sin(turn))) return true;
    }
  return false;
}

void put16(std::string& out, unsigned v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}
void put32(std::string& out, std::uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}

// One pixel of the drawing as blue, green, red and alpha.
std::array<double, 4> samplePixel(int x, int y, int size) {
  constexpr int kSamples = 4;
  double fill = 0, rim = 0;
  for (int sy = 0; sy < kSamples; ++sy)
    for (int sx = 0; sx < kSamples; ++sx) {
      const double px = (x + (sx + 0.5) / kSamples) / size, py = (y + (sy + 0.5) / kSamples) / size;
      if (!inside(px, py)) continue;
      (nearOutline(px, py) ? rim : fill) += 1.0 / (kSamples * kSamples);
    }
  const double coverage = fill + rim;
  // Orange body, lighter towards the top; brown rim.
  const double light = 1.0 - 0.35 * y / size;
  const double r = coverage ? (fill * 250 * light + rim * 120) / coverage : 0;
  const double g = coverage ? (fill * 150 * light + rim * 60) / coverage : 0;
  const double b = coverage ? (fill * 40 * light + rim * 20) / coverage : 0;
  return {b, g, r, coverage * 255};
}

// One image: the bitmap header, BGRA rows bottom-up, the AND mask.
std::string drawImage(int size) {
  std::string image;
  for (std::uint32_t v : {40u, static_cast<std::uint32_t>(size), static_cast<std::uint32_t>(size * 2)}) put32(image, v);
  put16(image, 1);
  put16(image, 32);
  for (int i = 0; i < 6; ++i) put32(image, 0);
  for (int y = size - 1; y >= 0; --y)
    for (int x = 0; x < size; ++x)
      for (double c : samplePixel(x, y, size)) image += static_cast<char>(static_cast<int>(std::lround(c)));
  const int maskStride = (size + 31) / 32 * 4;
  image += std::string(static_cast<std::size_t>(maskStride) * size, '\0');
  return image;
}

// One straight-alpha RGBA PNG of the drawing, written beside `path` and
// renamed over it.
bool writePng(const std::string& path, int size) {
  std::vector<unsigned char> pixels;
  pixels.reserve(static_cast<std::size_t>(size) * size * 4);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const auto [b, g, r, a] = samplePixel(x, y, size);
      for (double c : {r, g, b, a}) pixels.push_back(static_cast<unsigned char>(std::lround(c)));
    }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(size);
  image.height = static_cast<png_uint_32>(size);
  image.format = PNG_FORMAT_RGBA;
  const std::string temporary = path + ".new";
  if (!png_image_write_to_file(&image, temporary.c_str(), 0, pixels.data(), 0, nullptr)) return false;
  return std::rename(temporary.c_str(), path.c_str()) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::string(argv[1]) == "--png") {
    const int size = argc == 4 ? std::atoi(argv[3]) : 0;
    if (size < 1 || size > 1024) {
      std::cerr << "usage: draw_icon --png OUT.png SIZE (1 to 1024 pixels)\n";
      return 2;
    }
    if (!writePng(argv[2], size)) {
      std::cerr << "draw_icon: cannot write " << argv[2] << "\n";
      return 1;
    }
    return 0;
  }
  std::vector<int> sizes;
  for (int i = 2; i < argc; ++i) sizes.push_back(std::atoi(argv[i]));
  if (argc < 2 || std::any_of(sizes.begin(), sizes.end(), [](int size) { return size < 1 || size > 255; })) {
    std::cerr << "usage: draw_icon OUT.ico [SIZE...] (sizes 1 to 255 pixels)\n";
    return 2;
  }
  if (sizes.empty()) sizes = {16, 32, 48};
  std::vector<std::string> images;
  for (int size : sizes) images.push_back(drawImage(size));
  std::string icon;
  put16(icon, 0);
  put16(icon, 1);
  put16(icon, static_cast<unsigned>(images.size()));
  std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(images.size());
  for (std::size_t i = 0; i < images.size(); ++i) {
    icon += static_cast<char>(sizes[i]);
    icon += static_cast<char>(sizes[i]);
    icon += std::string(2, '\0');  // no palette, reserved
    put16(icon, 1);
    put16(icon, 32);
    put32(icon, static_cast<std::uint32_t>(images[i].size()));
    put32(icon, offset);
    offset += static_cast<std::uint32_t>(images[i].size());
  }
  for (const auto& image : images) icon += image;
  const std::string temporary = std::string(argv[1]) + ".new";
  std::ofstream(temporary, std::ios::binary) << icon;
  if (std::rename(temporary.c_str(), argv[1]) != 0) {
    std::cerr << "draw_icon: cannot write " << argv[1] << "\n";
    return 1;
  }
  return 0;
}
