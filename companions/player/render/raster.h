#pragma once
// Anti-aliased coverage of an outline over a block of pixels: each pixel gets
// the share of its area inside the outline, measured on four sample rows per
// pixel with exact horizontal extents. Two outlines that share an edge split
// the pixels along it between them without gap or overlap.
#include <vector>

#include "model/geometry.h"

namespace tx::player {

// Row-major, area.w * area.h values from 0 to 1.
std::vector<float> coverage(const std::vector<PointF>& outline, Rect area);

}  // namespace tx::player
