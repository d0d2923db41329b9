// GIF pictures through giflib. The picture is the logical screen: the first
// image is drawn onto it at its own place, over white where it is
// transparent or does not reach.
#include <cstring>
#include <memory>
#include <vector>

#include <gif_lib.h>

#include "formats/picture_header.h"
#include "image/image.h"
#include "image/reduce.h"

namespace tx::player {

namespace {

struct Source {
  std::span<const std::uint8_t> bytes;
  size_t at = 0;
};

int readFromSpan(GifFileType* gif, GifByteType* into, int wanted) {
  auto* source = static_cast<Source*>(gif->UserData);
  size_t n = std::min(static_cast<size_t>(wanted), source->bytes.size() - source->at);
  std::memcpy(into, source->bytes.data() + source->at, n);
  source->at += n;
  return static_cast<int>(n);
}

struct GifCloser {
  void operator()(GifFileType* gif) const {
    int error = 0;
    DGifCloseFile(gif, &error);
  }
};

// giflib has no text for some of its codes.
std::string errorText(int code) {
  const char* text = GifErrorString(code);
  return text ? text : "error " + std::to_string(code);
}

}  // namespace

// Reads the records up to the first image, then that image row by row: the
// sizes are checked before any row is read, and the rows go straight into
// the (possibly reduced) picture.
Image decodeGif(std::span<const std::uint8_t> bytes, Size box) {
  Source source{bytes};
  int error = 0;
  std::unique_ptr<GifFileType, GifCloser> gif(DGifOpen(&source, readFromSpan, &error));
  if (!gif) throw DecodeError(std::string("the GIF picture does not open: ") + errorText(error));
  auto failed = [&] { return DecodeError(std::string("the GIF picture does not decode: ") + errorText(gif->Error)); };

  GraphicsControlBlock control{};
  control.TransparentColor = NO_TRANSPARENT_COLOR;
  for (GifRecordType type = UNDEFINED_RECORD_TYPE; type != IMAGE_DESC_RECORD_TYPE;) {
    if (DGifGetRecordType(gif.get(), &type) != GIF_OK) throw failed();
    if (type == TERMINATE_RECORD_TYPE) throw DecodeError("the GIF picture holds no image");
    if (type != EXTENSION_RECORD_TYPE) continue;
    int code = 0;
    GifByteType* block = nullptr;
    if (DGifGetExtension(gif.get(), &code, &block) != GIF_OK) throw failed();
    // One of the wrong size is damage, ignored: the image is drawn opaque.
    if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] == formats::kGifGraphicControlSize)
      DGifExtensionToGCB(block[0], block + 1, &control);
    while (block)
      if (DGifGetExtensionNext(gif.get(), &block) != GIF_OK) throw failed();
  }
  if (DGifGetImageDesc(gif.get()) != GIF_OK) throw failed();

  const GifImageDesc desc = gif->Image;
  const int width = gif->SWidth > 0 ? gif->SWidth : desc.Width;
  const int height = gif->SHeight > 0 ? gif->SHeight : desc.Height;
  checkPictureSize(width, height);
  checkPictureSize(desc.Width, desc.Height);
  const ColorMapObject* colors = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
  if (!colors) throw DecodeError("the GIF picture has no colours");

  // Where the image does not reach, or is transparent, the picture is white.
  ReducedCanvas picture(width, height, reductionFactor(width, height, box), 0xFF);
  std::vector<GifByteType> line(static_cast<size_t>(desc.Width));
  auto readRow = [&](int y) {
    if (DGifGetLine(gif.get(), line.data(), desc.Width) != GIF_OK) throw failed();
    for (int x = 0; x < desc.Width; ++x) {
      const int index = line[x];
      if (index == control.TransparentColor) continue;
      if (index >= colors->ColorCount) {
        picture.add(desc.Left + x, desc.Top + y, 0, 0, 0);
        continue;
      }
      const GifColorType& c = colors->Colors[index];
      picture.add(desc.Left + x, desc.Top + y, c.Red, c.Green, c.Blue);
    }
  };
  if (desc.Interlace) {
    // Four passes: every eighth row from 0, every eighth from 4, every fourth from 2, every second from 1.
    constexpr int kFirst[] = {0, 4, 2, 1}, kStep[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
      for (int y = kFirst[pass]; y < desc.Height; y += kStep[pass]) readRow(y);
  } else {
    for (int y = 0; y < desc.Height; ++y) readRow(y);
  }
  return picture.finish();
}

}  // namespace tx::player
