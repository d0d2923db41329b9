// The header check that the Windows programs run before GDI+ decodes a
// picture (formats/picture_header.h), against the pictures the Linux
// player's decoders make of the same bytes. GDI+ decodes whole whatever it
// is given, so the check must bound it: whenever a decoder makes a picture
// of bytes whose header was read, that picture is no larger than the
// header said, and a header judged playable never needs more than the
// limits allow. The decoders run at full size on headers of at most four
// million pixels, so that a run stays fast; larger ones are only read.
#include <cstdint>

#include "formats/picture_header.h"
#include "fuzz_support.h"
#include "image/image.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  const std::optional<tx::formats::PictureHeader> header = tx::formats::readPictureHeader(bytes);
  if (!header) return 0;
  tx::fuzz::check(header->width >= 0 && header->height >= 0, "a negative size");
  tx::fuzz::check(header->coefficientBytes >= 0, "negative coefficient memory");
  if (!tx::formats::headerPlayable(*header) || header->width * header->height > (std::int64_t{4} << 20)) return 0;
  // Metafiles are drawn by GDI+ alone, at the size the view asks for.
  if (header->format == tx::formats::PictureFormat::Metafile ||
      header->format == tx::formats::PictureFormat::EnhancedMetafile)
    return 0;
  try {
    const tx::player::Image image = tx::player::decodePicture(bytes);
    tx::fuzz::check(image.width <= header->width && image.height <= header->height,
                    "the decoder made a larger picture than the header said");
    if (header->format == tx::formats::PictureFormat::Jpeg || header->format == tx::formats::PictureFormat::Png)
      tx::fuzz::check(image.width == header->width && image.height == header->height,
                      "the decoder read another size than the header");
  } catch (const tx::player::DecodeError&) {
  }
  return 0;
}
