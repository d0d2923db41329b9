#include "views/win32/picture_preview.h"

#include <objidl.h>
#include <gdiplus.h>
#include <shlwapi.h>

#include <algorithm>
#include <vector>

#include "picture/gdiplus_support.h"
#include "picture/picture.h"
#include "platform/preview_verdict.h"

namespace tx::win32view {

namespace gp = Gdiplus;

HBITMAP picturePreview(platform::Files& files, const std::string& path, int width, int height) {
  // The header check first: for a picture too large to play the loader
  // reports the size from the header alone, and GDI+ would then make every
  // pixel of it to draw a few.
  if (width <= 0 || height <= 0 || platform::previewVerdict(files, path) != platform::PreviewVerdict::Shown ||
      !picture::loadPicture(files, path) || !picture::gdiplus::started())
    return nullptr;
  std::vector<std::uint8_t> bytes;
  try {
    bytes = platform::readWholeFile(files, path);
  } catch (const platform::FileError&) {
    return nullptr;
  }
  const picture::gdiplus::Stream stream(SHCreateMemStream(bytes.data(), static_cast<UINT>(bytes.size())));
  if (!stream) return nullptr;
  gp::Image image(stream.get(), FALSE);  // bitmaps, icons and metafiles alike
  if (image.GetLastStatus() != gp::Ok || image.GetWidth() == 0 || image.GetHeight() == 0) return nullptr;

  // Fitted whole, in proportion, and centred.
  const double scale = std::min(static_cast<double>(width) / image.GetWidth(), static_cast<double>(height) / image.GetHeight());
  const int shownWidth = std::max(1, static_cast<int>(image.GetWidth() * scale));
  const int shownHeight = std::max(1, static_cast<int>(image.GetHeight() * scale));
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  const gp::Color background(GetRValue(face), GetGValue(face), GetBValue(face));
  gp::Bitmap canvas(width, height, PixelFormat32bppRGB);
  {
    gp::Graphics graphics(&canvas);
    graphics.Clear(background);
    graphics.SetInterpolationMode(gp::InterpolationModeHighQualityBicubic);
    graphics.SetPixelOffsetMode(gp::PixelOffsetModeHighQuality);
    if (graphics.DrawImage(&image, (width - shownWidth) / 2, (height - shownHeight) / 2, shownWidth, shownHeight) != gp::Ok)
      return nullptr;
  }
  HBITMAP bitmap = nullptr;
  return canvas.GetHBITMAP(background, &bitmap) == gp::Ok ? bitmap : nullptr;
}

}  // namespace tx::win32view
