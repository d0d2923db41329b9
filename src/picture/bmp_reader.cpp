// Windows bitmaps: the 14-byte file header, then an info header of one of
// the sizes Windows writes (12 for the old core header, 40, 52, 56, 108 or
// 124), an optional colour table, and the pixel rows at the offset the file
// header names. A bitmap is accepted only when its colour table and all of
// its pixel data lie inside the file.
#include <array>
#include <cstdlib>
#include <limits>

#include "picture/bmp_layout.h"
#include "picture/decoders.h"

namespace tx::picture {

namespace {

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::uint32_t kCoreHeaderSize = 12;
constexpr std::size_t kLargestInfoHeader = 124;

constexpr std::uint32_t kRgb = kBitmapRgb, kRle8 = kBitmapRle8, kRle4 = kBitmapRle4, kBitfields = kBitmapBitfields;

bool isKnownInfoHeaderSize(std::uint32_t size) {
  constexpr std::array kSizes{12u, 40u, 52u, 56u, 108u, 124u};
  for (const std::uint32_t known : kSizes) {
    if (size == known) return true;
  }
  return false;
}

// The fields of either info header that the checks need.
struct BitmapHeader {
  std::uint32_t headerSize = 0;
  std::int64_t width = 0;
  std::int64_t height = 0;  // negative for top-down rows
  std::uint32_t planes = 0;
  std::uint32_t bitCount = 0;
  std::uint32_t compression = kRgb;
  std::uint32_t imageSize = 0;   // bytes of pixel data; required for RLE
  std::uint64_t colourCount = 0;  // entries in the colour table
  std::uint32_t colourEntrySize = 4;
};

BitmapHeader parseInfoHeader(std::span<const std::uint8_t> h, std::uint32_t headerSize) {
  BitmapHeader header;
  header.headerSize = headerSize;
  if (headerSize == kCoreHeaderSize) {
    header.width = le16(h, 4);
    header.height = le16(h, 6);
    header.planes = le16(h, 8);
    header.bitCount = le16(h, 10);
    header.colourEntrySize = 3;
    require(header.bitCount == 1 || header.bitCount == 4 || header.bitCount == 8 || header.bitCount == 24,
            "bitmap: unsupported bit depth in the core header");
    if (header.bitCount <= 8) header.colourCount = std::uint64_t{1} << header.bitCount;
    return header;
  }
  header.width = les32(h, 4);
  header.height = les32(h, 8);
  header.planes = le16(h, 12);
  header.bitCount = le16(h, 14);
  header.compression = le32(h, 16);
  header.imageSize = le32(h, 20);
  const std::uint32_t coloursUsed = le32(h, 32);
  require(header.bitCount == 1 || header.bitCount == 4 || header.bitCount == 8 || header.bitCount == 16 ||
              header.bitCount == 24 || header.bitCount == 32,
          "bitmap: unsupported bit depth");
  if (header.bitCount <= 8) {
    const std::uint64_t full = std::uint64_t{1} << header.bitCount;
    require(coloursUsed <= full, "bitmap: more colours than the bit depth allows");
    header.colourCount = coloursUsed == 0 ? full : coloursUsed;
  } else {
    header.colourCount = coloursUsed;  // an optional table for the display
  }
  return header;
}

void checkCompression(const BitmapHeader& header) {
  switch (header.compression) {
    case kRgb: return;
    case kRle8: require(header.bitCount == 8, "bitmap: RLE8 needs 8 bits per pixel"); break;
    case kRle4: require(header.bitCount == 4, "bitmap: RLE4 needs 4 bits per pixel"); break;
    case kBitfields:
      require(header.bitCount == 16 || header.bitCount == 32, "bitmap: bit fields need 16 or 32 bits per pixel");
      return;
    default: throw BadPicture("bitmap: unsupported compression");
  }
  require(header.height > 0, "bitmap: run-length rows must be stored bottom-up");
  require(header.headerSize != kCoreHeaderSize, "bitmap: core header with compression");
}

// Bytes between the info header and the colour table: the three colour
// masks that follow a 40-byte header when the pixels use bit fields.
std::uint64_t masksAfterHeader(const BitmapHeader& header) {
  return header.headerSize == 40 && header.compression == kBitfields ? 12 : 0;
}

}  // namespace

BitmapLayout readBmpLayout(FileSource& file) {
  std::array<std::uint8_t, kFileHeaderSize + kLargestInfoHeader> bytes{};
  require(file.readAt(0, std::span(bytes).first(kFileHeaderSize + 4)), "bitmap: file shorter than its headers");
  require(bytes[0] == 'B' && bytes[1] == 'M', "bitmap: no \"BM\" signature");
  const std::uint32_t pixelOffset = le32(bytes, 10);
  const std::uint32_t headerSize = le32(bytes, 14);
  require(isKnownInfoHeaderSize(headerSize), "bitmap: unknown info header size");
  const auto info = std::span(bytes).subspan(kFileHeaderSize, headerSize);
  require(file.readAt(kFileHeaderSize, info), "bitmap: file shorter than its info header");

  const BitmapHeader header = parseInfoHeader(info, headerSize);
  require(header.width > 0 && header.height != 0, "bitmap: empty or negative size");
  require(header.planes == 1, "bitmap: plane count is not 1");
  checkCompression(header);

  const std::uint64_t tableStart = kFileHeaderSize + headerSize + masksAfterHeader(header);
  const std::uint64_t tableEnd = tableStart + header.colourCount * header.colourEntrySize;
  require(tableEnd <= file.size(), "bitmap: colour table runs past the end of the file");
  require(pixelOffset >= kFileHeaderSize + headerSize && pixelOffset <= file.size(),
          "bitmap: pixel data offset outside the file");

  const std::uint64_t available = file.size() - pixelOffset;
  const std::uint64_t rows = static_cast<std::uint64_t>(std::llabs(header.height));
  require(rows <= std::numeric_limits<std::int32_t>::max(), "bitmap: height out of range");
  if (header.compression == kRle8 || header.compression == kRle4) {
    require(header.imageSize > 0 && header.imageSize <= available, "bitmap: run-length data missing or cut short");
  } else {
    const std::uint64_t stride = (static_cast<std::uint64_t>(header.width) * header.bitCount + 31) / 32 * 4;
    require(stride <= available / rows, "bitmap: pixel data cut short");
  }
  BitmapLayout layout;
  layout.width = static_cast<int>(header.width);
  layout.height = static_cast<int>(rows);
  layout.topDown = header.height < 0;
  layout.bitCount = header.bitCount;
  layout.compression = header.compression;
  layout.colourCount = header.colourCount;
  layout.colourEntrySize = header.colourEntrySize;
  layout.colourTable = tableStart;
  // Bit-field masks follow a 40-byte header and are the first fields after
  // it in the longer ones: at the same offset either way.
  layout.masks = kFileHeaderSize + 40;
  layout.pixels = pixelOffset;
  layout.codedSize = header.imageSize;
  return layout;
}

PictureSize readBmp(FileSource& file) {
  const BitmapLayout layout = readBmpLayout(file);
  return {layout.width, layout.height};
}

}  // namespace tx::picture
