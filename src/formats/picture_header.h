#pragma once
// A picture's size read from its header alone, from bytes in memory, for
// every kind a puzzle may carry. Programs whose decoder builds the whole
// picture before anyone can ask its size (GDI+ does) read it here first and
// refuse a picture too large to play before a single pixel is made.
//
//   JPEG  the markers from the start of image to the first frame header
//         (SOFn): its width, height and each component's sampling; a frame
//         with a height of 0 (set later by a DNL marker) is not accepted
//   GIF   the larger of the logical screen and the first image
//   PNG   the IHDR chunk, which must come first
//   BMP   the info header (OS/2's 12-byte core header or a later one)
//   ICO   every entry's own image header (a bitmap's, or an embedded PNG's
//         IHDR), not the directory's bytes: the largest image counts
//   EMF   the frame (0.01 mm) at 96 pixels per inch; the records are walked
//         and counted up to the end record
//   WMF   the placeable header's box at 96 pixels per inch; the records are
//         walked and counted up to the end record
//
// Nothing here allocates from a header's numbers; every field is read
// inside the span.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "formats/little_endian.h"
#include "formats/picture_limits.h"

namespace tx::formats {

enum class PictureFormat { Jpeg, Gif, Png, Bitmap, Icon, Metafile, EnhancedMetafile };

struct PictureHeader {
  PictureFormat format = PictureFormat::Jpeg;
  std::int64_t width = 0;
  std::int64_t height = 0;
  // JPEG: a progressive (or otherwise multi-scan) frame, which a decoder
  // holds as coefficients for the whole picture, at any output scale.
  bool progressive = false;
  // JPEG: the bytes of those coefficients when progressive, else 0 (see
  // jpegCoefficientBytes).
  std::int64_t coefficientBytes = 0;
  // Metafiles: the records up to and including the end record.
  std::int64_t records = 0;
  // GIF: a graphic control extension before the first image whose block
  // is not kGifGraphicControlSize bytes (see there).
  bool gifControlDamaged = false;
};

// A GIF's graphic control extension (which names the transparent colour)
// holds one block of exactly 4 bytes. One of another size is damage that
// decoders read three ways (Chromium refuses the picture, giflib's helper
// ignores the block, a reader taking the index at its place makes a colour
// transparent): the makers refuse such a picture, and every decoder of ours
// that meets one anyway ignores it and draws the image opaque.
inline constexpr std::size_t kGifGraphicControlSize = 4;
inline constexpr std::uint8_t kGifGraphicControlLabel = 0xF9;

namespace picture_header_detail {

inline std::uint32_t be16(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at]) << 8 | b[at + 1];
}
inline std::uint32_t be32(std::span<const std::uint8_t> b, std::size_t at) {
  return be16(b, at) << 16 | be16(b, at + 2);
}
inline bool startsWith(std::span<const std::uint8_t> b, std::string_view magic, std::size_t at = 0) {
  if (b.size() < at + magic.size()) return false;
  for (std::size_t i = 0; i < magic.size(); ++i)
    if (b[at + i] != static_cast<std::uint8_t>(magic[i])) return false;
  return true;
}
inline std::int64_t abs64(std::int64_t v) { return v < 0 ? -v : v; }
// Physical units to pixels at the desktop's 96 per inch, rounded.
inline std::int64_t pixelsFrom(std::int64_t extent, std::int64_t unitsPerInch) {
  return (abs64(extent) * 96 + unitsPerInch / 2) / unitsPerInch;
}

inline std::optional<PictureHeader> jpeg(std::span<const std::uint8_t> b) {
  std::size_t at = 2;
  for (;;) {
    // Markers may be padded with any number of 0xFF bytes.
    if (at >= b.size() || b[at] != 0xFF) return std::nullopt;
    while (at < b.size() && b[at] == 0xFF) ++at;
    if (at >= b.size()) return std::nullopt;
    const std::uint8_t marker = b[at++];
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;  // no length
    if (marker == 0xD8 || marker == 0xD9 || marker == 0xDA) return std::nullopt;  // no frame before these
    if (at + 2 > b.size()) return std::nullopt;
    const std::size_t length = be16(b, at);
    if (length < 2 || at + length > b.size()) return std::nullopt;
    const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (!frame) {
      at += length;
      continue;
    }
    const auto sof = b.subspan(at, length);
    if (length < 8) return std::nullopt;
    const std::size_t components = sof[7];
    if (components == 0 || length < 8 + 3 * components) return std::nullopt;
    PictureHeader header;
    header.format = PictureFormat::Jpeg;
    header.height = be16(sof, 3);
    header.width = be16(sof, 5);
    if (header.width == 0 || header.height == 0) return std::nullopt;
    // SOF2, 6, 10 and 14 are progressive; every other frame type but the
    // baseline and extended sequential ones is unusual enough to count too.
    header.progressive = marker != 0xC0 && marker != 0xC1 && marker != 0xC9;
    JpegComponentSampling sampling[4];
    if (components > 4) return std::nullopt;
    for (std::size_t c = 0; c < components; ++c) {
      sampling[c] = {sof[8 + 3 * c + 1] >> 4, sof[8 + 3 * c + 1] & 15};
      if (sampling[c].horizontal < 1 || sampling[c].horizontal > 4 || sampling[c].vertical < 1 || sampling[c].vertical > 4)
        return std::nullopt;
    }
    if (header.progressive)
      header.coefficientBytes = jpegCoefficientBytes(header.width, header.height, std::span(sampling, components));
    return header;
  }
}

inline std::optional<PictureHeader> gif(std::span<const std::uint8_t> b) {
  if (b.size() < 13) return std::nullopt;
  PictureHeader header;
  header.format = PictureFormat::Gif;
  header.width = readLE16(b, 6);
  header.height = readLE16(b, 8);
  std::size_t at = 13;
  if (b[10] & 0x80) at += 3u << ((b[10] & 7) + 1);
  // Extensions are skipped block by block up to the first image.
  while (at < b.size()) {
    const std::uint8_t introducer = b[at++];
    if (introducer == 0x2C) {
      if (at + 9 > b.size()) return std::nullopt;
      const std::int64_t width = readLE16(b, at + 4), height = readLE16(b, at + 6);
      if (width == 0 || height == 0) return std::nullopt;
      // A picture without a screen size takes its first image's. The image
      // is decoded whole, so an image larger than its screen counts.
      header.width = width > header.width ? width : header.width;
      header.height = height > header.height ? height : header.height;
      return header;
    }
    if (introducer != 0x21 || at >= b.size()) return std::nullopt;
    const std::uint8_t label = b[at++];
    if (label == kGifGraphicControlLabel && at < b.size() && b[at] != kGifGraphicControlSize)
      header.gifControlDamaged = true;
    while (at < b.size() && b[at] != 0) at += b[at] + 1u;
    ++at;  // the terminator
  }
  return std::nullopt;
}

inline std::optional<PictureHeader> png(std::span<const std::uint8_t> b) {
  if (b.size() < 33 || !startsWith(b, "IHDR", 12) || be32(b, 8) != 13) return std::nullopt;
  PictureHeader header;
  header.format = PictureFormat::Png;
  header.width = be32(b, 16);
  header.height = be32(b, 20);
  return header;
}

// A device-independent bitmap's own header (as in a BMP after its 14-byte
// file header, or in an icon); `halfHeight` for icons, whose stored height
// counts the mask too.
inline std::optional<PictureHeader> dib(std::span<const std::uint8_t> b, std::size_t at, bool halfHeight) {
  if (at + 12 > b.size()) return std::nullopt;
  PictureHeader header;
  header.format = PictureFormat::Bitmap;
  const std::uint32_t size = readLE32(b, at);
  if (size == 12) {
    header.width = readLE16(b, at + 4);
    header.height = readLE16(b, at + 6);
  } else {
    if (size < 16 || at + 16 > b.size()) return std::nullopt;
    header.width = abs64(static_cast<std::int32_t>(readLE32(b, at + 4)));
    header.height = abs64(static_cast<std::int32_t>(readLE32(b, at + 8)));
  }
  if (halfHeight) header.height /= 2;
  return header;
}

inline std::optional<PictureHeader> icon(std::span<const std::uint8_t> b) {
  if (b.size() < 6) return std::nullopt;
  const std::size_t count = readLE16(b, 4);
  if (count == 0 || 6 + 16 * count > b.size()) return std::nullopt;
  PictureHeader header;
  header.format = PictureFormat::Icon;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t offset = readLE32(b, 6 + 16 * i + 12);
    if (offset >= b.size()) return std::nullopt;
    const std::optional<PictureHeader> image =
        startsWith(b, "\x89PNG\r\n\x1A\n", offset) ? png(b.subspan(offset)) : dib(b, offset, true);
    if (!image) return std::nullopt;
    header.width = image->width > header.width ? image->width : header.width;
    header.height = image->height > header.height ? image->height : header.height;
  }
  return header;
}

inline std::optional<PictureHeader> emf(std::span<const std::uint8_t> b) {
  if (b.size() < 88) return std::nullopt;
  PictureHeader header;
  header.format = PictureFormat::EnhancedMetafile;
  header.width = pixelsFrom(std::int64_t{static_cast<std::int32_t>(readLE32(b, 32))} -
                                static_cast<std::int32_t>(readLE32(b, 24)), 2540);
  header.height = pixelsFrom(std::int64_t{static_cast<std::int32_t>(readLE32(b, 36))} -
                                 static_cast<std::int32_t>(readLE32(b, 28)), 2540);
  for (std::size_t at = 0; at + 8 <= b.size();) {
    const std::size_t size = readLE32(b, at + 4);
    if (size < 8 || size % 4 != 0 || size > b.size() - at) return std::nullopt;
    ++header.records;
    if (readLE32(b, at) == 14) return header;  // the end record
    at += size;
  }
  return std::nullopt;
}

inline std::optional<PictureHeader> wmf(std::span<const std::uint8_t> b) {
  constexpr std::size_t kPlaceable = 22, kMetaHeader = 18;
  if (b.size() < kPlaceable + kMetaHeader) return std::nullopt;
  const std::int64_t unitsPerInch = readLE16(b, 14);
  if (unitsPerInch == 0) return std::nullopt;
  PictureHeader header;
  header.format = PictureFormat::Metafile;
  const auto s16 = [&](std::size_t at) { return std::int64_t{static_cast<std::int16_t>(readLE16(b, at))}; };
  header.width = pixelsFrom(s16(10) - s16(6), unitsPerInch);
  header.height = pixelsFrom(s16(12) - s16(8), unitsPerInch);
  for (std::size_t at = kPlaceable + kMetaHeader; at + 6 <= b.size();) {
    const std::size_t size = std::size_t{readLE32(b, at)} * 2;
    ++header.records;
    if (readLE16(b, at + 4) == 0) return header;  // the end record
    if (size < 6 || size > b.size() - at) return std::nullopt;
    at += size;
  }
  return std::nullopt;
}

}  // namespace picture_header_detail

// The header of a picture recognised by its first bytes; nothing when the
// bytes are of no kind listed above or its header is cut short or damaged.
// A plain WMF (without the placeable header) carries no size and is not read.
inline std::optional<PictureHeader> readPictureHeader(std::span<const std::uint8_t> b) {
  using namespace picture_header_detail;
  if (startsWith(b, "\xFF\xD8")) return jpeg(b);
  if (startsWith(b, "GIF87a") || startsWith(b, "GIF89a")) return gif(b);
  if (startsWith(b, "\x89PNG\r\n\x1A\n")) return png(b);
  if (startsWith(b, "BM")) return dib(b, 14, false);
  if (startsWith(b, std::string_view("\0\0\1\0", 4))) return icon(b);
  if (b.size() >= 44 && readLE32(b, 0) == 1 && startsWith(b, " EMF", 40)) return emf(b);
  if (b.size() >= 4 && readLE32(b, 0) == 0x9AC6CDD7) return wmf(b);
  return std::nullopt;
}

// Whether a picture of this header can be played: its size, and a
// progressive JPEG's coefficients.
inline bool headerPlayable(const PictureHeader& header) {
  return picturePlayable(header.width, header.height) && jpegCoefficientsPlayable(header.coefficientBytes);
}

}  // namespace tx::formats
