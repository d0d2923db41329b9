#include "picture/scaled_copy.h"

#include <algorithm>

namespace tx::picture {

int dctScaleNumerator(int width, int height, int maxSide) {
  const auto scaled = [](int side, int numerator) { return (static_cast<long long>(side) * numerator + 7) / 8; };
  for (int numerator = 8; numerator > 1; --numerator)
    if (scaled(std::max(width, height), numerator) <= maxSide) return numerator;
  return 1;
}

}  // namespace tx::picture
