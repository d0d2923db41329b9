// Windows bitmaps, checked as formats/bmp.h describes them: the players
// read them with the same code, so that they show every bitmap the maker
// takes. A bitmap is accepted only when its colour table and all of its
// pixel data lie inside the file, and a run-length one only when its runs
// do not end before the picture does.
#include <algorithm>
#include <string>

#include "picture/bmp_layout.h"
#include "picture/decoders.h"

namespace tx::picture {

void refuseBitmap(const char* why) { throw BadPicture(std::string("bitmap: ") + why); }

formats::BmpLayout readBmpLayout(FileSource& file) {
  std::vector<std::uint8_t> head(static_cast<std::size_t>(std::min<std::uint64_t>(file.size(), formats::kBmpHeadBytes)));
  require(file.readAt(0, head), "bitmap: file shorter than its headers");
  formats::BmpCheck check = formats::checkBmp(head, file.size());
  if (check.refusal) refuseBitmap(check.refusal);
  return std::move(check.layout);
}

std::vector<std::uint8_t> readBmpRunLength(FileSource& file, const formats::BmpLayout& layout) {
  auto coded = file.readBlock(layout.pixels, layout.pixelBytes);
  require(coded.has_value(), "bitmap: run-length data cut short");
  return std::move(*coded);
}

PictureSize readBmp(FileSource& file) {
  const formats::BmpLayout layout = readBmpLayout(file);
  if (layout.runLength()) {
    const std::vector<std::uint8_t> coded = readBmpRunLength(file, layout);
    if (const char* why = formats::walkBmpRunLength(coded, layout, [](std::int64_t, std::int64_t, std::uint8_t) {}))
      refuseBitmap(why);
  }
  return {layout.width, layout.height};
}

}  // namespace tx::picture
