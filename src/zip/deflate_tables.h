#pragma once
// The fixed tables of the deflate format (RFC 1951): extra bits and base
// values of the length and distance codes, the order in which code-length
// code lengths are sent, and lookup tables from a match length or distance
// to its code.
#include <array>
#include <cstdint>

namespace tx::zip::deflate {

inline constexpr int kMaxBits = 15;      // longest literal/length or distance code
inline constexpr int kMaxBlBits = 7;     // longest code-length code
inline constexpr int kLengthCodes = 29;
inline constexpr int kLiterals = 256;
inline constexpr int kEndBlock = 256;
inline constexpr int kLCodes = kLiterals + 1 + kLengthCodes;  // 286
inline constexpr int kDCodes = 30;
inline constexpr int kBlCodes = 19;
inline constexpr int kRep3To6 = 16;
inline constexpr int kRepZero3To10 = 17;
inline constexpr int kRepZero11To138 = 18;

// A block starts with 3 header bits: the final-block bit, then the type.
inline constexpr unsigned kBlockHeaderBits = 3;
enum BlockType : unsigned { kStoredBlock = 0, kFixedBlock = 1, kDynamicBlock = 2 };
// A stored block holds at most 65535 bytes behind LEN and its ones'
// complement NLEN (2 bytes each).
inline constexpr unsigned kMaxStoredLength = 0xFFFF;
inline constexpr unsigned kStoredLengthFields = 4;

inline constexpr std::array<std::uint8_t, kLengthCodes> kExtraLengthBits = {
    0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
inline constexpr std::array<std::uint8_t, kDCodes> kExtraDistanceBits = {
    0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
inline constexpr std::array<std::uint8_t, kBlCodes> kExtraBlBits = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                                      0, 0, 0, 0, 0, 0, 2, 3, 7};
inline constexpr std::array<std::uint8_t, kBlCodes> kBlOrder = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                                  11, 4,  12, 3, 13, 2, 14, 1, 15};

struct CodeTables {
  std::array<std::uint8_t, 256> lengthCode{};     // (match length - 3) -> length code
  std::array<std::uint16_t, kLengthCodes> baseLength{};
  std::array<std::uint8_t, 512> distanceCode{};   // see distanceCodeOf
  std::array<std::uint16_t, kDCodes> baseDistance{};
};

constexpr CodeTables makeCodeTables() {
  CodeTables t;
  int length = 0, code = 0;
  for (code = 0; code < kLengthCodes - 1; ++code) {
    t.baseLength[code] = static_cast<std::uint16_t>(length);
    for (int n = 0; n < (1 << kExtraLengthBits[code]); ++n) t.lengthCode[length++] = static_cast<std::uint8_t>(code);
  }
  // Length 258 has a code of its own although 257 and 258 would share one.
  t.lengthCode[255] = static_cast<std::uint8_t>(code);
  t.baseLength[code] = 255;
  int dist = 0;
  for (code = 0; code < 16; ++code) {
    t.baseDistance[code] = static_cast<std::uint16_t>(dist);
    for (int n = 0; n < (1 << kExtraDistanceBits[code]); ++n) t.distanceCode[dist++] = static_cast<std::uint8_t>(code);
  }
  dist >>= 7;
  for (; code < kDCodes; ++code) {
    t.baseDistance[code] = static_cast<std::uint16_t>(dist << 7);
    for (int n = 0; n < (1 << (kExtraDistanceBits[code] - 7)); ++n)
      t.distanceCode[256 + dist++] = static_cast<std::uint8_t>(code);
  }
  return t;
}

inline constexpr CodeTables kCodeTables = makeCodeTables();

// `distance` counts from 0 (a distance of 1 is 0). Near and far distances
// alternate without a pattern, so the table index is chosen by a mask
// rather than a branch that would be mispredicted.
inline unsigned distanceCodeOf(unsigned distance) {
  const unsigned near = 0u - unsigned{distance < 256};  // all ones below 256
  return kCodeTables.distanceCode[(distance & near) | ((256 + (distance >> 7)) & ~near)];
}

}  // namespace tx::zip::deflate
