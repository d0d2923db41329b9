/*
 * Finds the whole factor a decoder shrinks by and collects the shrunk picture. ReducedCanvas
 * either writes pixels straight into an Image (factor 1) or keeps per-block channel sums and
 * counts that finish turns into rounded means. RowReducer hands each row to a
 * formats::BlockAverager and wraps what it gives back.
 */
#include "image/reduce.h"

#include <algorithm>
#include <cstring>

namespace tx::player {

int reductionFactor(std::int64_t width, std::int64_t height, Size box) {
  if (box.empty() || width <= 0 || height <= 0) return 1;
  // Sides are capped at 1 << 30 so the int casts cannot overflow. For example, 4000 x 3000 in a
  // 1000 x 1000 box fits to 1000 x 750, giving k = min(4, 4, 255) = 4.
  const Size shown = fitInto(static_cast<int>(std::min<std::int64_t>(width, 1 << 30)),
                             static_cast<int>(std::min<std::int64_t>(height, 1 << 30)), box.width, box.height, false);
  // A block of k x k never holds more pixels than its counter can count.
  const std::int64_t k = std::min({width / shown.width, height / shown.height, std::int64_t{255}});
  return static_cast<int>(std::max<std::int64_t>(1, k));
}

ReducedCanvas::ReducedCanvas(int width, int height, int factor, std::uint8_t background)
    : sourceWidth_(width), sourceHeight_(height), factor_(std::max(1, factor)),
      width_((width + factor_ - 1) / factor_), height_((height + factor_ - 1) / factor_), background_(background) {
  const size_t blocks = static_cast<size_t>(width_) * height_;
  if (factor_ == 1) {
    image_ = Image(width_, height_);
    // Filled with the background first, so pixels never added keep it.
    std::memset(image_.rgb.data(), background_, image_.rgb.size());
  } else {
    sums_.assign(blocks * 3, 0);
    counts_.assign(blocks, 0);
  }
}

Image ReducedCanvas::finish() {
  if (factor_ == 1) return std::move(image_);
  Image out(width_, height_);
  for (size_t i = 0; i < counts_.size(); ++i)
    for (int c = 0; c < 3; ++c)
      out.rgb[i * 3 + c] = counts_[i] ? static_cast<std::uint8_t>((sums_[i * 3 + c] + counts_[i] / 2) / counts_[i])
                                      : background_;
  // Frees the sums now that the picture is built.
  sums_ = {};
  counts_ = {};
  return out;
}

RowReducer::RowReducer(int width, int height, int factor, std::uint8_t background)
    : blocks_(width, height, factor, background) {}

void RowReducer::addRow(const std::uint8_t* rgb) { blocks_.addRow(rgb); }

Image RowReducer::finish() {
  Image out;
  out.width = blocks_.width();
  out.height = blocks_.height();
  out.rgb = blocks_.take();
  return out;
}

}  // namespace tx::player
