#pragma once
// The puzzle container, as the maker writes it and the player reads it:
//
//   +-----------------+----------+-----+----------+--------------+-------------+
//   | runtime.dll     | member 1 | ... | member k | member table | 6A 6A 6A 6A |
//   +-----------------+----------+-----+----------+--------------+-------------+
//                                                 ^ table start = last member's end
//
// One table entry per member: a name length byte n, n name bytes, then the
// member's start and end as signed 32-bit little-endian file offsets. The
// four bytes before the trailer (the last entry's end) give the table start.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>
#include <vector>

#include "formats/little_endian.h"

namespace tx::formats::container {

inline constexpr std::uint8_t kTrailerByte = 0x6A;
inline constexpr std::size_t kTrailerSize = 4;
// A name longer than its length byte holds is cut to this many bytes.
inline constexpr std::size_t kMaxMemberName = 255;
// The offsets are signed 32-bit numbers: no container may grow past them.
inline constexpr std::uint64_t kMaxContainerSize = std::numeric_limits<std::int32_t>::max();
// The length byte, then start and end.
inline constexpr std::size_t kEntryOverhead = 1 + 4 + 4;

inline void appendEntry(std::vector<std::uint8_t>& out, std::string_view name, std::int32_t start, std::int32_t end) {
  name = name.substr(0, kMaxMemberName);
  out.reserve(out.size() + kEntryOverhead + name.size());
  out.push_back(static_cast<std::uint8_t>(name.size()));
  out.insert(out.end(), name.begin(), name.end());
  appendLE32(out, static_cast<std::uint32_t>(start));
  appendLE32(out, static_cast<std::uint32_t>(end));
}

}  // namespace tx::formats::container
