// GIF pictures through giflib. The picture is the logical screen: the first
// image is drawn onto it at its own place, over white where it is
// transparent or does not reach.
#include <cstring>
#include <memory>

#include <gif_lib.h>

#include "image.h"

namespace tx::player {

namespace {

// Holds the bytes being read and how far giflib has read into them; DGifOpen keeps its address as
// user data, so it must outlive the GifFileType. In decodeGif it is declared before `gif`, so it
// is destroyed after the file is closed.
struct Source {
  std::span<const std::uint8_t> bytes;
  size_t at = 0;
};

// giflib's input callback: copies at most `wanted` bytes from the current position and advances
// it. Near the end it returns fewer than asked, for instance 10 when 10 remain and 64 are wanted,
// and 0 once everything has been read.
int readFromSpan(GifFileType* gif, GifByteType* into, int wanted) {
  auto* source = static_cast<Source*>(gif->UserData);
  size_t n = std::min(static_cast<size_t>(wanted), source->bytes.size() - source->at);
  std::memcpy(into, source->bytes.data() + source->at, n);
  source->at += n;
  return static_cast<int>(n);
}

// Deleter for the unique_ptr, so the file is closed on every throw as well as on return; the
// close's own error code is dropped.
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

Image decodeGif(std::span<const std::uint8_t> bytes) {
  Source source{bytes};
  int error = 0;
  std::unique_ptr<GifFileType, GifCloser> gif(DGifOpen(&source, readFromSpan, &error));
  if (!gif) throw DecodeError(std::string("the GIF picture does not open: ") + errorText(error));
  // DGifSlurp reads every image into memory; a file that decodes but holds no image at all is
  // refused too.
  if (DGifSlurp(gif.get()) != GIF_OK || gif->ImageCount < 1)
    throw DecodeError(std::string("the GIF picture does not decode: ") + errorText(gif->Error));

  const SavedImage& frame = gif->SavedImages[0];
  const GifImageDesc& desc = frame.ImageDesc;
  // A logical screen given as zero wide or high falls back to the first image's own size.
  int width = gif->SWidth > 0 ? gif->SWidth : desc.Width;
  int height = gif->SHeight > 0 ? gif->SHeight : desc.Height;
  checkPictureSize(width, height);
  // The image's local colour map wins over the global one.
  const ColorMapObject* colors = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
  if (!colors || !frame.RasterBits) throw DecodeError("the GIF picture has no colours or no image data");

  GraphicsControlBlock control{};
  control.TransparentColor = NO_TRANSPARENT_COLOR;
  // Without a graphic control extension for image 0, TransparentColor stays NO_TRANSPARENT_COLOR,
  // which no pixel index matches, so the image is drawn opaque.
  DGifSavedExtensionToGCB(gif.get(), 0, &control);

  Image image(width, height);
  // Starts all white, which shows wherever the image is transparent or does not reach.
  std::memset(image.rgb.data(), 0xFF, image.rgb.size());
  for (int y = 0; y < desc.Height; ++y) {
    int py = desc.Top + y;
    // The image sits at its Left/Top place on the screen; rows and columns falling outside the
    // screen are skipped.
    if (py < 0 || py >= height) continue;
    for (int x = 0; x < desc.Width; ++x) {
      int px = desc.Left + x;
      if (px < 0 || px >= width) continue;
      int index = frame.RasterBits[static_cast<size_t>(y) * desc.Width + x];
      if (index == control.TransparentColor) continue;
      std::uint8_t* p = image.pixel(px, py);
      // An index past the colour map's end is drawn black.
      if (index >= colors->ColorCount) {
        p[0] = p[1] = p[2] = 0;
        continue;
      }
      const GifColorType& c = colors->Colors[index];
      p[0] = c.Red;
      p[1] = c.Green;
      p[2] = c.Blue;
    }
  }
  return image;
}

}  // namespace tx::player
