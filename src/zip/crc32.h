#pragma once
// The CRC-32 of the zip format: the ISO 3309 polynomial in reflected form
// (0xEDB88320), register preset to all ones, result inverted.
#include <cstdint>
#include <span>

namespace tx::zip {

inline constexpr std::uint32_t kCrcPreset = 0xFFFFFFFFu;

// Feeds bytes through a running CRC register (no inversion on either side),
// so that a member's CRC can be taken block by block as its data is read.
std::uint32_t crc32Update(std::uint32_t reg, std::span<const std::uint8_t> data);

// The CRC-32 of one whole buffer.
inline std::uint32_t crc32(std::span<const std::uint8_t> data) { return ~crc32Update(kCrcPreset, data); }

}  // namespace tx::zip
