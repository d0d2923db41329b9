/*
 * Works out how far a picture must shrink. The numerators over 8 for libjpeg's DCT scaling are
 * tried from 8 downwards, so the first that fits is the largest. The block factor is tried
 * upwards, so the first that fits is the smallest.
 */
#include "picture/scaled_copy.h"

#include <algorithm>

#include "formats/picture_limits.h"

namespace tx::picture {

int dctScaleNumerator(int width, int height, int maxSide) {
  // Rounds up in 64 bits: a 4000-pixel side at 3/8 gives (12000 + 7) / 8 = 1500.
  const auto scaled = [](int side, int numerator) { return (static_cast<long long>(side) * numerator + 7) / 8; };
  for (int numerator = 8; numerator > 1; --numerator)
    if (scaled(std::max(width, height), numerator) <= maxSide) return numerator;
  return 1;
}

namespace {

// A side after libjpeg's DCT scaling by numerator/8: rounded up.
std::int64_t dctScaled(std::int64_t side, int numerator) { return (side * numerator + 7) / 8; }

std::int64_t dividedUp(std::int64_t side, int factor) { return (side + factor - 1) / factor; }

}  // namespace

int fittingScaleNumerator(int width, int height) {
  for (int numerator = 8; numerator > 1; --numerator)
    if (formats::picturePlayable(dctScaled(width, numerator), dctScaled(height, numerator))) return numerator;
  return 1;
}

int fittingReductionFactor(int width, int height) {
  int factor = 1;
  // Also stops once the blocks leave a single pixel, even if that is still not playable.
  while (!formats::picturePlayable(dividedUp(width, factor), dividedUp(height, factor)) &&
         dividedUp(width, factor) * dividedUp(height, factor) > 1)
    ++factor;
  return factor;
}

}  // namespace tx::picture
