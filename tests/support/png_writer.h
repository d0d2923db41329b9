#pragma once
// PNG files written by libpng, for the tests of the readers and the player:
// every colour type and depth, with or without interlacing.
#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <functional>
#include <vector>

namespace tx::testing {

struct Rgba {
  std::uint8_t r, g, b, a = 255;
  friend bool operator==(const Rgba&, const Rgba&) = default;
};

enum class PngColour { Grey = PNG_COLOR_TYPE_GRAY, Rgb = PNG_COLOR_TYPE_RGB, Palette = PNG_COLOR_TYPE_PALETTE,
                       GreyAlpha = PNG_COLOR_TYPE_GRAY_ALPHA, Rgba = PNG_COLOR_TYPE_RGB_ALPHA };

struct PngSpec {
  int width = 4;
  int height = 3;
  PngColour colour = PngColour::Rgb;
  int bitDepth = 8;  // 16 stores each 8-bit value v as v * 257
  bool interlaced = false;
};

using RgbaFunction = std::function<Rgba(int x, int y)>;

// libpng's writing, apart from everything that has a destructor, since a
// libpng error returns here by longjmp. False when libpng refused.
inline bool writePng(const PngSpec& spec, const std::vector<png_color>& palette, const std::vector<png_byte>& alphas,
                     const std::vector<png_bytep>& rows, std::vector<std::uint8_t>& out) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(
      png, &out,
      [](png_structp p, png_bytep data, png_size_t length) {
        auto* bytes = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(p));
        bytes->insert(bytes->end(), data, data + length);
      },
      nullptr);
  png_set_IHDR(png, info, static_cast<png_uint_32>(spec.width), static_cast<png_uint_32>(spec.height), spec.bitDepth,
               static_cast<int>(spec.colour), spec.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (spec.colour == PngColour::Palette) {
    png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    if (!alphas.empty()) png_set_tRNS(png, info, alphas.data(), static_cast<int>(alphas.size()), nullptr);
  }
  png_write_info(png, info);
  png_write_image(png, const_cast<png_bytepp>(rows.data()));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

// The file's bytes; empty if libpng refused. Grey pictures take the red
// value; a palette picture gets one entry per distinct colour (at most
// 256), with transparency when any colour has some.
inline std::vector<std::uint8_t> pngOf(const PngSpec& spec, const RgbaFunction& pixel) {
  const int bytesPerSample = spec.bitDepth == 16 ? 2 : 1;
  std::vector<png_color> palette;
  std::vector<png_byte> alphas;
  std::vector<std::vector<png_byte>> rows(static_cast<std::size_t>(spec.height));
  for (int y = 0; y < spec.height; ++y) {
    auto& row = rows[static_cast<std::size_t>(y)];
    for (int x = 0; x < spec.width; ++x) {
      const Rgba c = pixel(x, y);
      std::vector<int> samples;
      switch (spec.colour) {
        case PngColour::Grey: samples = {c.r}; break;
        case PngColour::GreyAlpha: samples = {c.r, c.a}; break;
        case PngColour::Rgb: samples = {c.r, c.g, c.b}; break;
        case PngColour::Rgba: samples = {c.r, c.g, c.b, c.a}; break;
        case PngColour::Palette: {
          std::size_t index = 0;
          while (index < palette.size() &&
                 !(palette[index].red == c.r && palette[index].green == c.g && palette[index].blue == c.b &&
                   alphas[index] == c.a))
            ++index;
          if (index == palette.size()) {
            palette.push_back({c.r, c.g, c.b});
            alphas.push_back(c.a);
          }
          samples = {static_cast<int>(index)};
          break;
        }
      }
      for (const int s : samples) {
        if (bytesPerSample == 2) row.push_back(static_cast<png_byte>(s));  // high byte of s * 257
        row.push_back(static_cast<png_byte>(s));
      }
    }
  }
  if (palette.size() > 256) return {};
  bool transparent = false;
  for (const png_byte a : alphas) transparent |= a != 255;
  std::vector<png_bytep> rowPointers;
  for (auto& row : rows) rowPointers.push_back(row.data());

  std::vector<std::uint8_t> out;
  if (!writePng(spec, palette, transparent ? alphas : std::vector<png_byte>{}, rowPointers, out)) out.clear();
  return out;
}

}  // namespace tx::testing
