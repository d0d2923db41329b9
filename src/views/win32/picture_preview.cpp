#include "views/win32/picture_preview.h"

#include <objidl.h>
#include <gdiplus.h>
#include <shlwapi.h>
#include <wincodec.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "picture/gdiplus_support.h"
#include "picture/picture.h"
#include "platform/preview_verdict.h"

namespace tx::win32view {

namespace {

namespace gp = Gdiplus;

// A COM object, released when it goes.
template <typename T>
struct Com {
  T* p = nullptr;
  Com() = default;
  Com(const Com&) = delete;
  Com& operator=(const Com&) = delete;
  ~Com() {
    if (p) p->Release();
  }
  T** out() { return &p; }
  T* operator->() const { return p; }
};

// COM on this thread for as long as it lives, where it was not up already.
struct ComScope {
  const HRESULT result = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  ~ComScope() {
    if (SUCCEEDED(result)) CoUninitialize();
  }
};

// The size that fits `width` x `height` pixels whole into the preview, in
// proportion.
SIZE fitted(UINT width, UINT height, int areaWidth, int areaHeight) {
  const double scale = std::min(static_cast<double>(areaWidth) / width, static_cast<double>(areaHeight) / height);
  return {std::max(1, static_cast<int>(width * scale)), std::max(1, static_cast<int>(height * scale))};
}

COLORREF dialogFace() { return GetSysColor(COLOR_BTNFACE); }

// A 32-bit top-down bitmap of `width` x `height` on the dialog's colour,
// and its pixels (blue, green, red, unused).
HBITMAP faceBitmap(int width, int height, std::uint8_t*& pixels) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  const HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!bitmap) return nullptr;
  pixels = static_cast<std::uint8_t*>(bits);
  const COLORREF face = dialogFace();
  for (std::size_t i = 0; i < static_cast<std::size_t>(width) * static_cast<std::size_t>(height); ++i) {
    pixels[4 * i] = GetBValue(face);
    pixels[4 * i + 1] = GetGValue(face);
    pixels[4 * i + 2] = GetRValue(face);
    pixels[4 * i + 3] = 0;
  }
  return bitmap;
}

// Through WIC, whose scaler pulls the rows it needs from the decoder and
// hands over the picture at the preview's size, so that the preview itself
// never holds the whole picture. Nothing when WIC does not take the picture.
HBITMAP throughWic(IStream* stream, int width, int height) {
  const ComScope com;
  Com<IWICImagingFactory> factory;
  if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                              reinterpret_cast<void**>(factory.out()))))
    return nullptr;
  Com<IWICBitmapDecoder> decoder;
  Com<IWICBitmapFrameDecode> frame;
  UINT pictureWidth = 0, pictureHeight = 0;
  if (FAILED(factory->CreateDecoderFromStream(stream, nullptr, WICDecodeMetadataCacheOnDemand, decoder.out())) ||
      FAILED(decoder->GetFrame(0, frame.out())) || FAILED(frame->GetSize(&pictureWidth, &pictureHeight)) ||
      pictureWidth == 0 || pictureHeight == 0)
    return nullptr;
  const SIZE shown = fitted(pictureWidth, pictureHeight, width, height);
  Com<IWICBitmapScaler> scaler;
  Com<IWICFormatConverter> converter;
  if (FAILED(factory->CreateBitmapScaler(scaler.out())) ||
      FAILED(scaler->Initialize(frame.p, static_cast<UINT>(shown.cx), static_cast<UINT>(shown.cy),
                                WICBitmapInterpolationModeFant)) ||
      FAILED(factory->CreateFormatConverter(converter.out())) ||
      FAILED(converter->Initialize(scaler.p, GUID_WICPixelFormat32bppPBGRA, WICBitmapDitherTypeNone, nullptr, 0,
                                   WICBitmapPaletteTypeCustom)))
    return nullptr;
  std::vector<std::uint8_t> picture(static_cast<std::size_t>(shown.cx) * static_cast<std::size_t>(shown.cy) * 4);
  if (FAILED(converter->CopyPixels(nullptr, static_cast<UINT>(shown.cx) * 4, static_cast<UINT>(picture.size()),
                                   picture.data())))
    return nullptr;
  std::uint8_t* pixels = nullptr;
  const HBITMAP bitmap = faceBitmap(width, height, pixels);
  if (!bitmap) return nullptr;
  // Centred, its transparent parts showing the dialog's colour.
  const int left = (width - shown.cx) / 2, top = (height - shown.cy) / 2;
  for (int y = 0; y < shown.cy; ++y)
    for (int x = 0; x < shown.cx; ++x) {
      const std::uint8_t* from = &picture[(static_cast<std::size_t>(y) * shown.cx + x) * 4];
      std::uint8_t* to = &pixels[(static_cast<std::size_t>(top + y) * width + left + x) * 4];
      const unsigned clear = 255u - from[3];
      for (int c = 0; c < 3; ++c) to[c] = static_cast<std::uint8_t>(from[c] + (to[c] * clear + 127) / 255);
    }
  return bitmap;
}

// Through GDI+, which also draws metafiles, and makes every pixel of a
// picture before it draws it.
HBITMAP throughGdiplus(IStream* stream, int width, int height) {
  if (!picture::gdiplus::started()) return nullptr;
  gp::Image image(stream, FALSE);  // bitmaps, icons and metafiles alike
  if (image.GetLastStatus() != gp::Ok || image.GetWidth() == 0 || image.GetHeight() == 0) return nullptr;
  const SIZE shown = fitted(image.GetWidth(), image.GetHeight(), width, height);
  const COLORREF face = dialogFace();
  const gp::Color background(GetRValue(face), GetGValue(face), GetBValue(face));
  gp::Bitmap canvas(width, height, PixelFormat32bppRGB);
  {
    gp::Graphics graphics(&canvas);
    graphics.Clear(background);
    graphics.SetInterpolationMode(gp::InterpolationModeHighQualityBicubic);
    graphics.SetPixelOffsetMode(gp::PixelOffsetModeHighQuality);
    const INT left = (width - shown.cx) / 2, top = (height - shown.cy) / 2;
    if (graphics.DrawImage(&image, left, top, static_cast<INT>(shown.cx), static_cast<INT>(shown.cy)) != gp::Ok)
      return nullptr;
  }
  HBITMAP bitmap = nullptr;
  return canvas.GetHBITMAP(background, &bitmap) == gp::Ok ? bitmap : nullptr;
}

}  // namespace

HBITMAP picturePreview(platform::Files& files, const std::string& path, int width, int height) {
  // The header check first: for a picture too large to play the loader
  // reports the size from the header alone, and a decoder would then make
  // every pixel of it to draw a few.
  if (width <= 0 || height <= 0 || platform::previewVerdict(files, path) != platform::PreviewVerdict::Shown)
    return nullptr;
  const picture::PictureLoad load = picture::loadPicture(files, path);
  if (!load) return nullptr;
  std::vector<std::uint8_t> bytes;
  try {
    bytes = platform::readWholeFile(files, path);
  } catch (const platform::FileError&) {
    return nullptr;
  }
  const picture::gdiplus::Stream stream(SHCreateMemStream(bytes.data(), static_cast<UINT>(bytes.size())));
  if (!stream) return nullptr;
  const picture::PictureKind kind = load.info().kind;
  if (kind != picture::PictureKind::Metafile && kind != picture::PictureKind::EnhancedMetafile) {
    if (const HBITMAP shown = throughWic(stream.get(), width, height)) return shown;
    // Where WIC is not there to take it, GDI+ still may.
    const LARGE_INTEGER start{};
    if (FAILED(stream->Seek(start, STREAM_SEEK_SET, nullptr))) return nullptr;
  }
  return throughGdiplus(stream.get(), width, height);
}

}  // namespace tx::win32view
