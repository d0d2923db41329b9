// GIF pixels through giflib, for the scaled copy: the first image, as a
// still shows it, on its logical screen. The screen is white where the image
// does not cover it and where the image is transparent, as on a page. Only
// the part of the image inside the screen is kept (one byte a pixel, within
// the screen the maker checked); an interlaced image arrives in four passes:
//
//   pass   first row   every
//   1      0           8th
//   2      4           8th
//   3      2           4th
//   4      1           2nd
#include <algorithm>
#include <array>

#include "formats/picture_header.h"
#include "picture/decoders.h"
#include "picture/gif_source.h"
#include "picture/pixel_rows.h"

namespace tx::picture {

namespace {

constexpr int kNoTransparency = -1;

// The transparent index of a graphic control extension, if it names one;
// one of the wrong size is ignored, as the player ignores it.
int transparentIndexOf(int code, const GifByteType* block, int current) {
  if (code != GRAPHICS_EXT_FUNC_CODE || block == nullptr || block[0] != formats::kGifGraphicControlSize) return current;
  return (block[1] & 1) ? block[4] : kNoTransparency;
}

// The rows of the image in the order they are stored.
std::vector<int> storedRowOrder(int height, bool interlaced) {
  std::vector<int> order;
  if (!interlaced) {
    for (int y = 0; y < height; ++y) order.push_back(y);
    return order;
  }
  constexpr std::array<std::pair<int, int>, 4> passes{{{0, 8}, {4, 8}, {2, 4}, {1, 2}}};
  for (const auto& [first, step] : passes)
    for (int y = first; y < height; y += step) order.push_back(y);
  return order;
}

}  // namespace

void readGifRows(FileSource& file, RgbRows& target) {
  GifReadContext context;
  context.file = &file;
  const GifHandle handle = openGif(context);
  GifFileType* gif = handle.get();
  const auto check = [&](int result) { checkGif(gif, context, result); };
  const int screenWidth = gif->SWidth, screenHeight = gif->SHeight;
  target.begin(screenWidth, screenHeight);

  int transparent = kNoTransparency;
  for (;;) {
    GifRecordType record = UNDEFINED_RECORD_TYPE;
    check(DGifGetRecordType(gif, &record));
    if (record == TERMINATE_RECORD_TYPE) throw BadPicture("gif: no image before the trailer");
    if (record == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* block = nullptr;
      check(DGifGetExtension(gif, &code, &block));
      transparent = transparentIndexOf(code, block, transparent);
      while (block != nullptr) check(DGifGetExtensionNext(gif, &block));
      continue;
    }
    require(record == IMAGE_DESC_RECORD_TYPE, "gif: unknown record");
    break;
  }
  check(DGifGetImageDesc(gif));
  const GifImageDesc& image = gif->Image;
  const ColorMapObject* map = image.ColorMap ? image.ColorMap : gif->SColorMap;
  require(map != nullptr, "gif: no colour table");
  require(image.Width > 0 && image.Height > 0, "gif: an image of no pixels");

  // The colours of the indices, as the player draws them: any the table
  // lacks black, a transparent one white.
  std::array<std::array<std::uint8_t, 3>, 256> colours;
  colours.fill({0, 0, 0});
  for (int i = 0; i < std::min(map->ColorCount, 256); ++i)
    colours[i] = {map->Colors[i].Red, map->Colors[i].Green, map->Colors[i].Blue};
  if (transparent != kNoTransparency) colours[transparent] = {255, 255, 255};

  // The part of the image that lies on the screen.
  const int left = std::min(image.Left, screenWidth), top = std::min(image.Top, screenHeight);
  const int shownWidth = std::min(image.Width, screenWidth - left);
  const int shownHeight = std::min(image.Height, screenHeight - top);
  std::vector<std::uint8_t> shown(static_cast<std::size_t>(shownWidth) * shownHeight);
  std::vector<GifPixelType> line(static_cast<std::size_t>(image.Width));
  for (const int y : storedRowOrder(image.Height, image.Interlace)) {
    check(DGifGetLine(gif, line.data(), image.Width));
    if (y < shownHeight)
      std::copy_n(line.begin(), shownWidth, shown.begin() + static_cast<std::ptrdiff_t>(y) * shownWidth);
  }

  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(screenWidth) * 3, 255);
  for (int y = 0; y < screenHeight; ++y) {
    std::fill(rgb.begin(), rgb.end(), 255);
    if (y >= top && y < top + shownHeight)
      for (int x = 0; x < shownWidth; ++x) {
        const auto& colour = colours[shown[static_cast<std::size_t>(y - top) * shownWidth + x]];
        std::copy(colour.begin(), colour.end(), rgb.begin() + static_cast<std::ptrdiff_t>(left + x) * 3);
      }
    target.row(rgb);
  }
}

}  // namespace tx::picture
