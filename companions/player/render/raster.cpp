#include "render/raster.h"

#include <algorithm>
#include <cmath>

namespace tx::player {

namespace {

constexpr int kSampleRows = 4;

// Adds `weight` times the covered part of [from, to) to the pixels of one row.
void addSpan(float* row, int left, int width, double from, double to, float weight) {
  from = std::max(from, double(left));
  to = std::min(to, double(left + width));
  if (to <= from) return;
  int first = static_cast<int>(std::floor(from)), last = static_cast<int>(std::floor(to));
  if (first == last) {
    row[first - left] += static_cast<float>((to - from) * weight);
    return;
  }
  row[first - left] += static_cast<float>((first + 1 - from) * weight);
  for (int x = first + 1; x < last; ++x) row[x - left] += weight;
  if (last < left + width) row[last - left] += static_cast<float>((to - last) * weight);
}

}  // namespace

std::vector<float> coverage(const std::vector<PointF>& outline, Rect area) {
  std::vector<float> result(static_cast<size_t>(std::max(0, area.w)) * std::max(0, area.h), 0.0f);
  if (area.empty() || outline.size() < 3) return result;
  const float weight = 1.0f / kSampleRows;
  // Each segment, lower end first, listed under every pixel row it reaches,
  // so that a sample row looks only at the few segments that can cross it.
  struct Segment {
    PointF lo, hi;
  };
  std::vector<std::vector<Segment>> byRow(area.h);
  for (size_t i = 0, j = outline.size() - 1; i < outline.size(); j = i++) {
    // Taken lower end first, so that the neighbour which walks the segment
    // the other way finds exactly the same crossings.
    PointF lo = outline[i], hi = outline[j];
    if (lo.y > hi.y) std::swap(lo, hi);
    if (lo.y == hi.y) continue;
    const int first = std::max(0, static_cast<int>(std::floor(lo.y)) - area.y);
    const int last = std::min(area.h - 1, static_cast<int>(std::floor(hi.y)) - area.y);
    for (int row = first; row <= last; ++row) byRow[row].push_back({lo, hi});
  }
  std::vector<double> crossings;
  for (int y = 0; y < area.h; ++y) {
    float* row = result.data() + static_cast<size_t>(y) * area.w;
    for (int k = 0; k < kSampleRows; ++k) {
      const double sampleY = area.y + y + (k + 0.5) / kSampleRows;
      crossings.clear();
      for (const Segment& s : byRow[y]) {
        if (sampleY < s.lo.y || sampleY >= s.hi.y) continue;
        crossings.push_back(s.lo.x + (sampleY - s.lo.y) * (s.hi.x - s.lo.x) / (s.hi.y - s.lo.y));
      }
      std::sort(crossings.begin(), crossings.end());
      for (size_t c = 0; c + 1 < crossings.size(); c += 2)
        addSpan(row, area.x, area.w, crossings[c], crossings[c + 1], weight);
    }
  }
  return result;
}

}  // namespace tx::player
