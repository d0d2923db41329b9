// The player's picture decoders on arbitrary bytes: a picture whose pixel
// buffer matches its size within the player's limit, or DecodeError. The
// memory limit of the run (-rss_limit_mb) catches a header that makes a
// decoder allocate before it checks the size.
#include <cstdint>

#include "fuzz_support.h"
#include "image.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    const tx::player::Image image = tx::player::decodePicture({data, size});
    tx::fuzz::check(image.width > 0 && image.height > 0, "an empty picture was accepted");
    tx::fuzz::check(std::int64_t{image.width} * image.height <= tx::player::kMaxPixels, "an oversized picture was accepted");
    tx::fuzz::check(image.rgb.size() == static_cast<std::size_t>(image.width) * image.height * 3,
                    "the pixels do not match the size");
  } catch (const tx::player::DecodeError&) {
  }
  return 0;
}
