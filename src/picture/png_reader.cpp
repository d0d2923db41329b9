// PNG, validated from its header alone, as a JPEG is: the signature, then
// the IHDR chunk, which must come first, be 13 bytes long and carry the
// right CRC. Its fields must describe a picture that PNG allows:
//
//   89 50 4E 47 0D 0A 1A 0A | 00 00 00 0D | I H D R | width | height |
//   depth | colour type | compression | filter | interlace | CRC
//
// Width and height are 1 to 2^31 - 1; the bit depth must be one that the
// colour type allows; compression and filter method 0; interlace 0 or 1.
// The compressed image data after the header is not read.
#include <algorithm>
#include <array>
#include <cstdint>

#include "picture/decoders.h"

namespace tx::picture {

namespace {

constexpr std::array<std::uint8_t, 8> kSignature{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
constexpr std::size_t kIhdrDataLength = 13;
// Signature, chunk length and type, the IHDR data and its CRC.
constexpr std::size_t kHeaderLength = kSignature.size() + 8 + kIhdrDataLength + 4;
constexpr std::uint32_t kMaxDimension = 0x7FFFFFFFu;

std::uint32_t be32(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at]) << 24 | static_cast<std::uint32_t>(b[at + 1]) << 16 |
         static_cast<std::uint32_t>(b[at + 2]) << 8 | static_cast<std::uint32_t>(b[at + 3]);
}

// The CRC-32 that PNG puts after every chunk (over its type and data). A
// bitwise loop: it covers 17 bytes per picture.
std::uint32_t chunkCrc(std::span<const std::uint8_t> bytes) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (const std::uint8_t byte : bytes) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return crc ^ 0xFFFFFFFFu;
}

// The bit depths that each colour type allows.
bool depthAllowed(std::uint8_t colourType, std::uint8_t depth) {
  switch (colourType) {
    case 0: return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;  // grey
    case 3: return depth == 1 || depth == 2 || depth == 4 || depth == 8;                 // palette
    case 2:                                                                               // RGB
    case 4:                                                                               // grey and alpha
    case 6: return depth == 8 || depth == 16;                                             // RGB and alpha
    default: return false;
  }
}

}  // namespace

PictureSize readPngHeader(FileSource& file) {
  std::array<std::uint8_t, kHeaderLength> header{};
  require(file.readAt(0, header), "png: cut short inside its header");
  const std::span<const std::uint8_t> bytes(header);
  require(std::equal(kSignature.begin(), kSignature.end(), bytes.begin()), "png: no PNG signature");
  const auto chunk = bytes.subspan(kSignature.size());
  require(be32(chunk, 0) == kIhdrDataLength, "png: the first chunk is not 13 bytes long");
  require(chunk[4] == 'I' && chunk[5] == 'H' && chunk[6] == 'D' && chunk[7] == 'R', "png: the first chunk is not IHDR");
  const auto typeAndData = chunk.subspan(4, 4 + kIhdrDataLength);
  require(chunkCrc(typeAndData) == be32(chunk, 8 + kIhdrDataLength), "png: the IHDR chunk fails its CRC");

  const auto ihdr = chunk.subspan(8, kIhdrDataLength);
  const std::uint32_t width = be32(ihdr, 0);
  const std::uint32_t height = be32(ihdr, 4);
  require(width >= 1 && width <= kMaxDimension, "png: width out of range");
  require(height >= 1 && height <= kMaxDimension, "png: height out of range");
  require(depthAllowed(ihdr[9], ihdr[8]), "png: bit depth not allowed for the colour type");
  require(ihdr[10] == 0, "png: unknown compression method");
  require(ihdr[11] == 0, "png: unknown filter method");
  require(ihdr[12] <= 1, "png: unknown interlace method");
  return {static_cast<int>(width), static_cast<int>(height)};
}

}  // namespace tx::picture
