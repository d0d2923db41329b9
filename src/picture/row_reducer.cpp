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
  blocks_.emplace(width, height, factorFor_(width, height));
}

void RowReducer::row(std::span<const std::uint8_t> rgb) {
  require(blocks_ && !blocks_->complete() && rgb.size() == static_cast<std::size_t>(inWidth_) * 3, "a row out of place");
  blocks_->addRow(rgb.data());
}

const std::vector<std::uint8_t>& RowReducer::pixels() const {
  static const std::vector<std::uint8_t> kNone;
  return blocks_ ? blocks_->pixels() : kNone;
}

}  // namespace tx::picture
