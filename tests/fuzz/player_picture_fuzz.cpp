// The player's picture decoders on arbitrary bytes: a picture whose pixel
// buffer matches its size within the player's limit, or DecodeError. The
// memory limit of the run (-rss_limit_mb) catches a header that makes a
// decoder allocate before it checks the size. The same bytes are decoded
// again into a detail copy, read a few bytes at a time as the player reads
// its file: a copy no larger than asked for, or DecodeError.
#include <algorithm>
#include <cstdint>

#include "image/detail.h"
#include "fuzz_support.h"
#include "image/image.h"

namespace {

class FewBytesAtATime : public tx::player::PictureSource {
 public:
  explicit FewBytesAtATime(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  std::int64_t size() const override { return bytes_.size(); }
  std::size_t read(std::int64_t offset, std::span<std::uint8_t> into) override {
    return bytes_.read(offset, into.first(std::min<std::size_t>(into.size(), 97)));
  }

 private:
  tx::player::BytesSource bytes_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    const tx::player::Image image = tx::player::decodePicture({data, size});
    tx::fuzz::check(image.width > 0 && image.height > 0, "an empty picture was accepted");
    tx::fuzz::check(std::int64_t{image.width} * image.height <= tx::player::kMaxPixels, "an oversized picture was accepted");
    tx::fuzz::check(image.rgb.size() == static_cast<std::size_t>(image.width) * image.height * 3,
                    "the pixels do not match the size");
  } catch (const tx::player::DecodeError&) {
  }
  try {
    FewBytesAtATime source({data, size});
    const tx::player::DetailPicture detail = tx::player::decodeDetail(source, {96, 64});
    tx::fuzz::check(detail.width() > 0 && detail.height() > 0, "an empty detail copy was made");
    tx::fuzz::check(detail.width() <= 96 && detail.height() <= 64, "the detail copy is larger than asked for");
  } catch (const tx::player::DecodeError&) {
  }
  return 0;
}
