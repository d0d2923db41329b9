#include <algorithm>
#include <utility>

#include "formats/picture_limits.h"
#include "picture/decoders.h"
#include "picture/pixel_rows.h"
#include "picture/scaled_copy.h"

namespace tx::picture {

RowReducer::RowReducer(std::function<int(int width, int height)> factorFor, bool refuseUnplayable)
    : factorFor_(std::move(factorFor)), refuseUnplayable_(refuseUnplayable) {}

RowReducer::RowReducer(int maxSide)
    : RowReducer(
          [maxSide](int width, int height) {
            const int longest = std::max(width, height);
            return std::max(1, (longest + maxSide - 1) / maxSide);
          },
          true) {}

RowReducer RowReducer::toFitAPuzzle() { return RowReducer(fittingReductionFactor, false); }

void RowReducer::begin(int width, int height) {
  // The readers call this before they size any buffer from the picture's
  // header: nothing larger than a puzzle may have is decoded, unless the
  // point is to make it smaller.
  if (refuseUnplayable_)
    require(formats::picturePlayable(width, height), "a picture of no pixels or larger than a puzzle may have");
  require(width > 0 && height > 0, "a picture of no pixels");
  inWidth_ = width;
  inHeight_ = height;
  factor_ = factorFor_(width, height);
  outWidth_ = (width + factor_ - 1) / factor_;
  outHeight_ = (height + factor_ - 1) / factor_;
  sums_.assign(static_cast<std::size_t>(outWidth_) * 3, 0);
  pixels_.clear();
  pixels_.reserve(static_cast<std::size_t>(outWidth_) * outHeight_ * 3);
}

void RowReducer::row(std::span<const std::uint8_t> rgb) {
  require(rowsIn_ < inHeight_ && rgb.size() == static_cast<std::size_t>(inWidth_) * 3, "a row out of place");
  for (int x = 0; x < inWidth_; ++x) {
    std::uint64_t* sum = &sums_[static_cast<std::size_t>(x / factor_) * 3];
    for (int channel = 0; channel < 3; ++channel) sum[channel] += rgb[static_cast<std::size_t>(x) * 3 + channel];
  }
  ++rowsIn_;
  if (++rowsInBand_ == factor_ || rowsIn_ == inHeight_) emitBand();
}

// One row of the result from the sums of the band of rows just read.
void RowReducer::emitBand() {
  for (int x = 0; x < outWidth_; ++x) {
    const std::uint64_t columns = std::min(factor_, inWidth_ - x * factor_);
    const std::uint64_t count = columns * static_cast<std::uint64_t>(rowsInBand_);
    for (int channel = 0; channel < 3; ++channel) {
      std::uint64_t& sum = sums_[static_cast<std::size_t>(x) * 3 + channel];
      pixels_.push_back(static_cast<std::uint8_t>((sum + count / 2) / count));
      sum = 0;
    }
  }
  rowsInBand_ = 0;
}

}  // namespace tx::picture
