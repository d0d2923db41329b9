#pragma once
// A picture made smaller while its rows arrive, top row first: each pixel of
// the result is the mean of a factor x factor block of the picture (the
// blocks of the last row and column may be cut short), rounded to the
// nearest value. Only the row of blocks being filled is summed, so a reader
// holds the result and one row of sums, never the picture itself. The maker
// makes its smaller copies with it and the players shrink what they show
// with it, so that both make the same pixels of the same picture.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace tx::formats {

class BlockAverager {
 public:
  // Blocks of rows that are never added keep `background`.
  BlockAverager(int width, int height, int factor, std::uint8_t background = 0)
      : inWidth_(std::max(0, width)), inHeight_(std::max(0, height)), factor_(std::max(1, factor)),
        outWidth_((inWidth_ + factor_ - 1) / factor_), outHeight_((inHeight_ + factor_ - 1) / factor_),
        sums_(static_cast<std::size_t>(outWidth_) * 3, 0),
        pixels_(static_cast<std::size_t>(outWidth_) * outHeight_ * 3, background) {}

  int width() const { return outWidth_; }
  int height() const { return outHeight_; }
  int factor() const { return factor_; }
  int rowsAdded() const { return rowsIn_; }
  bool complete() const { return rowsIn_ == inHeight_; }

  // The next row: the picture's width in pixels of red, green, blue. Rows
  // past the last are ignored.
  void addRow(const std::uint8_t* rgb) {
    if (rowsIn_ >= inHeight_) return;
    if (factor_ == 1) {  // each block is one pixel: the row as it is
      std::memcpy(pixels_.data() + static_cast<std::size_t>(rowsIn_) * outWidth_ * 3, rgb,
                  static_cast<std::size_t>(outWidth_) * 3);
      flushedRows_ = ++rowsIn_;
      return;
    }
    std::uint64_t* sum = sums_.data();
    for (int left = 0; left < inWidth_; left += factor_, sum += 3) {
      const std::uint8_t* end = rgb + static_cast<std::size_t>(std::min(inWidth_, left + factor_)) * 3;
      std::uint64_t r = 0, g = 0, b = 0;
      for (const std::uint8_t* p = rgb + static_cast<std::size_t>(left) * 3; p < end; p += 3) {
        r += p[0];
        g += p[1];
        b += p[2];
      }
      sum[0] += r;
      sum[1] += g;
      sum[2] += b;
    }
    if (++rowsIn_ % factor_ == 0 || rowsIn_ == inHeight_) flush();
  }

  // The result, top row first: whole once every row has arrived.
  const std::vector<std::uint8_t>& pixels() const { return pixels_; }
  // The result, taken out, where a row of blocks still being filled counts
  // with the rows it has; the averager is spent afterwards.
  std::vector<std::uint8_t> take() {
    flush();
    sums_ = {};
    return std::move(pixels_);
  }

 private:
  // The rows since the last flush make one row of blocks.
  void flush() {
    const int rows = rowsIn_ - flushedRows_;
    if (rows == 0) return;
    std::uint8_t* out = pixels_.data() + static_cast<std::size_t>(flushedRows_ / factor_) * outWidth_ * 3;
    for (int block = 0; block < outWidth_; ++block) {
      const std::uint64_t count =
          static_cast<std::uint64_t>(rows) * static_cast<std::uint64_t>(std::min(factor_, inWidth_ - block * factor_));
      for (int c = 0; c < 3; ++c) {
        std::uint64_t& sum = sums_[static_cast<std::size_t>(block) * 3 + c];
        out[block * 3 + c] = static_cast<std::uint8_t>((sum + count / 2) / count);
        sum = 0;
      }
    }
    flushedRows_ = rowsIn_;
  }

  int inWidth_, inHeight_, factor_, outWidth_, outHeight_;
  int rowsIn_ = 0;
  int flushedRows_ = 0;               // rows already in the result
  std::vector<std::uint64_t> sums_;   // the row of blocks being filled, per channel
  std::vector<std::uint8_t> pixels_;  // the result, red, green, blue
};

}  // namespace tx::formats
