// Draws the sample picture that ships beside Tessellix: a 640 x 480
// landscape of sky, sun, hills and a striped field, written as a JPEG.
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <vector>

#include <jpeglib.h>  // needs size_t and FILE declared first

namespace {

// Builds a 640 x 480 landscape, working out each pixel from its position alone, and writes it row
// by row through libjpeg at quality 88. pixelAt tests, in order, the striped field below the far
// hill line, the near hill, the sun's disc and halo, and otherwise sky, blending colours with mix.
// main sets up the compressor, fills one reused row per scanline, then finishes, destroys and
// closes the file, whose result is the exit status.
struct Rgb {
  unsigned char r, g, b;
};

// Linear blend on each channel, where t of 0 gives a and 1 gives b. For example, 40 toward 250 at
// t 0.5 is 40 + 210 * 0.5 = 145.
Rgb mix(Rgb a, Rgb b, double t) {
  const auto lerp = [t](unsigned char x, unsigned char y) { return static_cast<unsigned char>(x + (y - x) * t); };
  return {lerp(a.r, b.r), lerp(a.g, b.g), lerp(a.b, b.b)};
}

Rgb pixelAt(int x, int y, int width, int height) {
  const double u = static_cast<double>(x) / width, v = static_cast<double>(y) / height;
  const double hill1 = 0.55 + 0.08 * std::sin(u * 6.0 + 0.5);
  const double hill2 = 0.68 + 0.05 * std::sin(u * 11.0 + 2.0);
  // Scaling the vertical offset by 0.75 (480 / 640) measures both axes in widths, so the sun is
  // round in pixels.
  const double sunDist = std::hypot(u - 0.78, (v - 0.22) * 0.75);
  if (v > hill2) {
    // Diagonal bands, 24 per unit of u + 0.6 v, alternate the two field colours.
    const bool stripe = static_cast<int>((u + v * 0.6) * 24) % 2 == 0;
    return mix(stripe ? Rgb{214, 170, 40} : Rgb{190, 120, 30}, Rgb{120, 70, 20}, (v - hill2) * 1.5);
  }
  if (v > hill1) return mix(Rgb{70, 150, 60}, Rgb{30, 90, 40}, (v - hill1) * 6);
  if (sunDist < 0.08) return Rgb{255, 230, 120};
  if (sunDist < 0.11) return mix(Rgb{255, 200, 90}, Rgb{250, 150, 80}, (sunDist - 0.08) / 0.03);
  // The sky runs from blue at the top to warm exactly where v reaches the near hill line.
  return mix(Rgb{40, 90, 170}, Rgb{250, 180, 140}, v / hill1);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_example_jpg OUTPUT.jpg\n");
    return 2;
  }
  const int width = 640, height = 480;
  FILE* out = std::fopen(argv[1], "wb");
  if (!out) {
    std::perror(argv[1]);
    return 1;
  }
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr jerr{};
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_compress(&cinfo);
  jpeg_stdio_dest(&cinfo, out);
  cinfo.image_width = width;
  cinfo.image_height = height;
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  // Defaults depend on in_color_space, so they must come after it is set.
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 88, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  // Three bytes per pixel, in the RGB order declared above.
  std::vector<unsigned char> row(width * 3);
  while (cinfo.next_scanline < cinfo.image_height) {
    const int y = static_cast<int>(cinfo.next_scanline);
    for (int x = 0; x < width; ++x) {
      const Rgb p = pixelAt(x, y, width, height);
      row[x * 3] = p.r;
      row[x * 3 + 1] = p.g;
      row[x * 3 + 2] = p.b;
    }
    JSAMPROW rows[] = {row.data()};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  return std::fclose(out) == 0 ? 0 : 1;
}
