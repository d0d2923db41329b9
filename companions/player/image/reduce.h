#pragma once
// Shrinking a picture while it is read, so that a large photograph never
// exists at full size when the window shows it much smaller. A decoder asks
// for a whole reduction factor k, then hands every pixel it reads to a
// ReducedCanvas, which adds it into the k x k block it belongs to; a block
// is the mean of what was added to it (blocks at the right and bottom edges
// may be partial). Pixels that are never added keep the background colour.
#include <cstdint>
#include <vector>

#include "formats/block_averager.h"
#include "image/image.h"

namespace tx::player {

// The largest whole factor by which a picture of width x height can shrink
// and still be no smaller than its fitted size inside `box`; 1 for an empty
// box or a picture that is shown at full size.
int reductionFactor(std::int64_t width, std::int64_t height, Size box);

class ReducedCanvas {
 public:
  ReducedCanvas(int width, int height, int factor, std::uint8_t background);

  int width() const { return width_; }
  int height() const { return height_; }

  // (x, y) in the picture as stored; outside it nothing happens.
  void add(std::int64_t x, std::int64_t y, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    if (x < 0 || y < 0 || x >= sourceWidth_ || y >= sourceHeight_) return;
    const size_t i = static_cast<size_t>(y / factor_) * width_ + static_cast<size_t>(x / factor_);
    if (factor_ == 1) {
      std::uint8_t* p = &image_.rgb[i * 3];
      p[0] = r;
      p[1] = g;
      p[2] = b;
      return;
    }
    std::uint32_t* s = &sums_[i * 3];
    s[0] += r;
    s[1] += g;
    s[2] += b;
    ++counts_[i];
  }

  // The reduced picture; the canvas is spent afterwards.
  Image finish();

 private:
  int sourceWidth_, sourceHeight_, factor_, width_, height_;
  std::uint8_t background_;
  Image image_;                   // factor 1: the pixels themselves
  std::vector<std::uint32_t> sums_;    // factor > 1: per block and channel
  std::vector<std::uint16_t> counts_;  // pixels added per block
};

// The same blocks for a picture whose rows come top to bottom, each once
// (a decoder that streams rows), averaged as the maker averages its smaller
// copies (formats/block_averager.h): only the row of blocks being filled
// is summed, so it holds the reduced picture and one row of sums instead of
// sums for every block. Blocks of rows never added keep the background.
class RowReducer {
 public:
  RowReducer(int width, int height, int factor, std::uint8_t background);

  // The next row: `width` pixels of RGB.
  void addRow(const std::uint8_t* rgb);
  // The reduced picture; a row of blocks still being filled counts with the
  // rows it has. The reducer is spent afterwards.
  Image finish();

 private:
  formats::BlockAverager blocks_;
};

}  // namespace tx::player
