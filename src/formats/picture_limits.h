#pragma once
// The largest picture a puzzle may carry. The player refuses a larger
// header as damage before it allocates anything, and the maker refuses the
// same pictures, so that whatever is made can be played.
#include <cstdint>

namespace tx::formats {

inline constexpr std::int64_t kMaxPictureSide = 65535;
inline constexpr std::int64_t kMaxPicturePixels = std::int64_t{64} << 20;

inline constexpr bool picturePlayable(std::int64_t width, std::int64_t height) {
  return width > 0 && height > 0 && width <= kMaxPictureSide && height <= kMaxPictureSide &&
         width * height <= kMaxPicturePixels;
}

}  // namespace tx::formats
