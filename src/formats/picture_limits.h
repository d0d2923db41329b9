#pragma once
// The largest picture a puzzle may carry. The player refuses a larger
// header as damage before it allocates anything, and the maker refuses the
// same pictures, so that whatever is made can be played.
#include <cstdint>

namespace tx::formats {

inline constexpr std::int64_t kMaxPictureSide = 65535;
inline constexpr std::int64_t kMaxPicturePixels = std::int64_t{64} << 20;

// The largest file a puzzle carries as one member (picture, sound, ...):
// the players read a member whole into memory and refuse a larger one, so
// the maker refuses to pack it.
inline constexpr std::int64_t kMaxMemberBytes = std::int64_t{512} << 20;

inline constexpr bool picturePlayable(std::int64_t width, std::int64_t height) {
  return width > 0 && height > 0 && width <= kMaxPictureSide && height <= kMaxPictureSide &&
         width * height <= kMaxPicturePixels;
}

// A progressive JPEG is decoded from coefficients held for the whole
// picture at once, whatever size it is shown at (2 bytes for each of 64 per
// block of every component), so its limit is the memory of those: 128 MiB
// keeps a player within 300 MB beside the decoded picture. That is 44
// million pixels at the usual colour sampling (4:2:0), 22 million with
// every colour at full resolution (4:4:4). Baseline JPEGs decode a band of
// rows at a time and have no such limit.
inline constexpr std::int64_t kMaxJpegCoefficientBytes = std::int64_t{128} << 20;

inline constexpr bool jpegCoefficientsPlayable(std::int64_t coefficientBytes) {
  return coefficientBytes <= kMaxJpegCoefficientBytes;
}

// The coefficient memory of a progressive JPEG frame: whole MCUs (minimum
// coded units) of every component at its own sampling factors (1 to 4).
struct JpegComponentSampling {
  int horizontal = 1;
  int vertical = 1;
};

template <typename Components>
constexpr std::int64_t jpegCoefficientBytes(std::int64_t width, std::int64_t height, const Components& components) {
  int hMax = 1, vMax = 1;
  for (const JpegComponentSampling& c : components) {
    hMax = c.horizontal > hMax ? c.horizontal : hMax;
    vMax = c.vertical > vMax ? c.vertical : vMax;
  }
  const std::int64_t mcusAcross = (width + 8 * hMax - 1) / (8 * hMax), mcusDown = (height + 8 * vMax - 1) / (8 * vMax);
  std::int64_t bytes = 0;
  for (const JpegComponentSampling& c : components) bytes += mcusAcross * c.horizontal * mcusDown * c.vertical * 64 * 2;
  return bytes;
}

}  // namespace tx::formats
