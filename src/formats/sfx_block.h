#pragma once
// The self-extractor's configuration block, between the stub and the zip
// archive of a self-extracting puzzle program:
//
//   offset 0  "MPU"                    signature
//          3  flags                    the bits below
//          4  a  b  c  d(16 bits)  e   lengths of Caption, DefaultPath,
//                                      CmdLine, InfoText, InfoTitle
//         10  the five strings, in that order, without terminators
//   L - 2     L (16 bits)              the whole block's length, these two bytes included
//
// All integers are little-endian; L = 12 + a + b + c + d + e. The stub finds
// the block by reading L from the two bytes right before the archive.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tx::formats::sfx {

inline constexpr std::string_view kSignature = "MPU";
inline constexpr std::size_t kFlagsOffset = 3;
inline constexpr std::size_t kLengthsOffset = 4;
inline constexpr std::size_t kHeaderSize = 10;
inline constexpr std::size_t kLengthFieldSize = 2;
inline constexpr std::size_t kMinBlockSize = kHeaderSize + kLengthFieldSize;
inline constexpr std::size_t kMaxBlockSize = 0xFFFF;
// Caption, DefaultPath, CmdLine and InfoTitle have a length byte; InfoText has 16 bits.
inline constexpr std::size_t kMaxShortString = 0xFF;
inline constexpr std::size_t kMaxInfoText = 0xFFFF;

// The flags byte. Bits 5 and 7 are never set.
inline constexpr std::uint8_t kUserCanDisableCmdLine = 0x01;
inline constexpr std::uint8_t kUserCanChooseFiles = 0x02;
inline constexpr std::uint8_t kUserCannotChangeOverwrite = 0x04;  // the inverse of its property
inline constexpr std::uint8_t kOverwriteAlways = 0x08;
inline constexpr std::uint8_t kOverwriteNever = 0x10;  // neither bit: ask
inline constexpr std::uint8_t kAutoExtract = 0x40;

}  // namespace tx::formats::sfx
