#include "reduce.h"

#include <algorithm>
#include <cstring>

namespace tx::player {

int reductionFactor(std::int64_t width, std::int64_t height, Size box) {
  if (box.empty() || width <= 0 || height <= 0) return 1;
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
  sums_ = {};
  counts_ = {};
  return out;
}

RowReducer::RowReducer(int width, int height, int factor, std::uint8_t background)
    : sourceWidth_(std::max(0, width)), sourceHeight_(std::max(0, height)), factor_(std::max(1, factor)),
      image_((sourceWidth_ + factor_ - 1) / factor_, (sourceHeight_ + factor_ - 1) / factor_) {
  std::memset(image_.rgb.data(), background, image_.rgb.size());
  sums_.assign(static_cast<size_t>(image_.width) * 3, 0);
}

void RowReducer::addRow(const std::uint8_t* rgb) {
  if (row_ >= sourceHeight_) return;
  std::uint32_t* sum = sums_.data();
  for (int left = 0; left < sourceWidth_; left += factor_, sum += 3) {
    const int right = std::min(sourceWidth_, left + factor_);
    std::uint32_t r = 0, g = 0, b = 0;
    for (const std::uint8_t* p = rgb + static_cast<size_t>(left) * 3; p < rgb + static_cast<size_t>(right) * 3; p += 3) {
      r += p[0];
      g += p[1];
      b += p[2];
    }
    sum[0] += r;
    sum[1] += g;
    sum[2] += b;
  }
  if (++row_ % factor_ == 0 || row_ == sourceHeight_) flush();
}

// The rows since the last flush make one row of blocks: each block is the
// mean of the pixels added to it, rounded as ReducedCanvas rounds.
void RowReducer::flush() {
  const int rows = row_ - flushedRows_;
  if (rows == 0) return;
  std::uint8_t* out = image_.pixel(0, flushedRows_ / factor_);
  for (int block = 0; block < image_.width; ++block) {
    const std::uint32_t count =
        static_cast<std::uint32_t>(rows) * static_cast<std::uint32_t>(std::min(factor_, sourceWidth_ - block * factor_));
    for (int c = 0; c < 3; ++c) {
      std::uint32_t& sum = sums_[static_cast<size_t>(block) * 3 + c];
      out[block * 3 + c] = static_cast<std::uint8_t>((sum + count / 2) / count);
      sum = 0;
    }
  }
  flushedRows_ = row_;
}

Image RowReducer::finish() {
  flush();
  sums_ = {};
  return std::move(image_);
}

}  // namespace tx::player
