// The copy through GDI+: the picture is decoded from a stream over its
// bytes (a bitmap as the players decode it, formats/bmp.h: GDI+ under Wine
// refuses some that the maker takes, alpha bit fields among them), drawn at
// the smaller size with the high-quality bicubic filter, and saved into a
// memory stream by the JPEG encoder at kScaledCopyQuality.
#include <windows.h>
#include <objidl.h>
#include <gdiplus.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <vector>

#include "formats/bmp.h"
#include "formats/picture_limits.h"
#include "picture/gdiplus_support.h"
#include "picture/picture.h"
#include "picture/scaled_copy.h"

namespace tx::picture {

namespace {

namespace gp = Gdiplus;

using gdiplus::Stream;

// A memory stream, holding `bytes` when some are given.
Stream memoryStream(const std::vector<std::uint8_t>& bytes) {
  const HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, std::max<std::size_t>(bytes.size(), 1));
  if (!memory) return nullptr;
  if (!bytes.empty()) {
    std::memcpy(GlobalLock(memory), bytes.data(), bytes.size());
    GlobalUnlock(memory);
  }
  IStream* stream = nullptr;
  if (CreateStreamOnHGlobal(memory, TRUE, &stream) != S_OK) {
    GlobalFree(memory);
    return nullptr;
  }
  if (bytes.empty()) {
    ULARGE_INTEGER none{};
    stream->SetSize(none);
  }
  return Stream(stream);
}

std::optional<CLSID> jpegEncoder() {
  UINT count = 0, size = 0;
  if (gp::GetImageEncodersSize(&count, &size) != gp::Ok || size == 0) return std::nullopt;
  std::vector<std::uint8_t> buffer(size);
  auto* codecs = reinterpret_cast<gp::ImageCodecInfo*>(buffer.data());
  if (gp::GetImageEncoders(count, size, codecs) != gp::Ok) return std::nullopt;
  for (UINT i = 0; i < count; ++i)
    if (codecs[i].FormatID == gp::ImageFormatJPEG) return codecs[i].Clsid;
  return std::nullopt;
}

struct Size {
  int width;
  int height;
};

// A bitmap file decoded as the players decode it, into a GDI+ bitmap of its
// size; null with the reason when it cannot be.
std::unique_ptr<gp::Bitmap> decodedBitmap(const std::vector<std::uint8_t>& bytes, std::string& why) {
  const formats::BmpCheck check = formats::checkBmp(bytes, bytes.size());
  if (check.refusal) {
    why = std::string("bitmap: ") + check.refusal + ".";
    return nullptr;
  }
  const formats::BmpLayout& l = check.layout;
  const std::span<const std::uint8_t> pixels = std::span(bytes).subspan(l.pixels, l.pixelBytes);
  formats::BmpRunLengthPixels expanded;
  if (l.runLength()) {
    if (const char* refusal = formats::expandBmpRunLength(pixels, l, expanded)) {
      why = std::string("bitmap: ") + refusal + ".";
      return nullptr;
    }
  }
  auto bitmap = std::make_unique<gp::Bitmap>(l.width, l.height, PixelFormat24bppRGB);
  gp::Rect whole(0, 0, l.width, l.height);
  gp::BitmapData data;
  if (bitmap->GetLastStatus() != gp::Ok ||
      bitmap->LockBits(&whole, gp::ImageLockModeWrite, PixelFormat24bppRGB, &data) != gp::Ok) {
    why = "the picture does not fit into memory.";
    return nullptr;
  }
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(l.width) * 3);
  for (int y = 0; y < l.height; ++y) {
    if (l.runLength())
      formats::bmpRunLengthRowToRgb(l, expanded, y, rgb.data());
    else
      formats::bmpRowToRgb(l, pixels.data() + l.rowOffset(y), rgb.data());
    auto* row = static_cast<std::uint8_t*>(data.Scan0) + static_cast<std::ptrdiff_t>(y) * data.Stride;
    for (std::size_t x = 0; x < rgb.size(); x += 3) {  // GDI+ keeps blue first
      row[x] = rgb[x + 2];
      row[x + 1] = rgb[x + 1];
      row[x + 2] = rgb[x];
    }
  }
  bitmap->UnlockBits(&data);
  return bitmap;
}

// A decoded picture, and the stream that GDI+ may still read it from.
struct DecodedPicture {
  Stream input;
  std::unique_ptr<gp::Bitmap> bitmap;  // null when it cannot be decoded
};

// The picture at `path`, held in `bytes`, as GDI+ decodes it (a bitmap as
// the players do); without a bitmap, and the reason, when it cannot be.
DecodedPicture decodedPicture(const std::string& path, const std::vector<std::uint8_t>& bytes, std::string& why) {
  DecodedPicture decoded;
  if (pictureKindForPath(path) == PictureKind::Bitmap) {
    try {
      decoded.bitmap = decodedBitmap(bytes, why);
    } catch (const std::bad_alloc&) {
      why = "the picture does not fit into memory.";
    }
    return decoded;
  }
  decoded.input = memoryStream(bytes);
  if (!decoded.input) {
    why = "the picture does not fit into memory.";
    return decoded;
  }
  decoded.bitmap = std::make_unique<gp::Bitmap>(decoded.input.get(), FALSE);
  if (decoded.bitmap->GetLastStatus() != gp::Ok || decoded.bitmap->GetWidth() == 0 ||
      decoded.bitmap->GetHeight() == 0) {
    why = "the picture cannot be decoded.";
    decoded.bitmap.reset();
  }
  return decoded;
}

// The picture drawn at the size `sizeFor` gives for its own, as a JPEG.
template <typename SizeFor>
std::optional<ScaledCopy> drawnCopy(platform::Files& files, const std::string& path, std::string& why,
                                    SizeFor sizeFor) {
  if (!gdiplus::started()) {
    why = "the system's picture coders cannot start.";
    return std::nullopt;
  }
  std::vector<std::uint8_t> bytes;
  try {
    bytes = platform::readWholeFile(files, path);
  } catch (const platform::FileError& error) {
    why = error.what();
    return std::nullopt;
  }
  const DecodedPicture decoded = decodedPicture(path, bytes, why);
  if (!decoded.bitmap) return std::nullopt;
  gp::Bitmap* picture = decoded.bitmap.get();
  const auto [width, height] = sizeFor(static_cast<int>(picture->GetWidth()), static_cast<int>(picture->GetHeight()));
  gp::Bitmap smaller(width, height, PixelFormat24bppRGB);
  {
    gp::Graphics canvas(&smaller);
    canvas.SetInterpolationMode(gp::InterpolationModeHighQualityBicubic);
    canvas.SetPixelOffsetMode(gp::PixelOffsetModeHighQuality);
    if (canvas.DrawImage(picture, 0, 0, width, height) != gp::Ok) {
      why = "the picture cannot be drawn smaller.";
      return std::nullopt;
    }
  }
  const auto encoder = jpegEncoder();
  const Stream output = memoryStream({});
  if (!encoder || !output) {
    why = "the system has no JPEG encoder.";
    return std::nullopt;
  }
  ULONG quality = kScaledCopyQuality;
  gp::EncoderParameters parameters{};
  parameters.Count = 1;
  parameters.Parameter[0].Guid = gp::EncoderQuality;
  parameters.Parameter[0].Type = gp::EncoderParameterValueTypeLong;
  parameters.Parameter[0].NumberOfValues = 1;
  parameters.Parameter[0].Value = &quality;
  if (smaller.Save(output.get(), &*encoder, &parameters) != gp::Ok) {
    why = "the JPEG encoder failed.";
    return std::nullopt;
  }
  HGLOBAL memory = nullptr;
  STATSTG stat{};
  if (GetHGlobalFromStream(output.get(), &memory) != S_OK || output->Stat(&stat, STATFLAG_NONAME) != S_OK) {
    why = "the JPEG copy cannot be read back.";
    return std::nullopt;
  }
  const auto size = static_cast<std::size_t>(stat.cbSize.QuadPart);
  ScaledCopy copy{std::string(static_cast<const char*>(GlobalLock(memory)), size), width, height};
  GlobalUnlock(memory);
  return copy;
}

}  // namespace

std::optional<ScaledCopy> scaledJpegCopy(platform::Files& files, const std::string& path, int maxSide,
                                         std::string& why) {
  return drawnCopy(files, path, why, [maxSide](int width, int height) {
    const double factor = std::min(1.0, static_cast<double>(maxSide) / std::max(width, height));
    return Size{std::max(1, static_cast<int>(width * factor)), std::max(1, static_cast<int>(height * factor))};
  });
}

std::optional<ScaledCopy> fittingJpegCopy(platform::Files& files, const std::string& path, std::string& why) {
  return drawnCopy(files, path, why, [](int width, int height) {
    // The largest size of the picture's proportions within both limits.
    const double bySide = static_cast<double>(formats::kMaxPictureSide) / std::max(width, height);
    const double byPixels = std::sqrt(static_cast<double>(formats::kMaxPicturePixels) /
                                      (static_cast<double>(width) * static_cast<double>(height)));
    const double factor = std::min({1.0, bySide, byPixels});
    Size size{std::max(1, static_cast<int>(width * factor)), std::max(1, static_cast<int>(height * factor))};
    while (!formats::picturePlayable(size.width, size.height)) {
      size.width = std::max(1, size.width - 1);
      size.height = std::max(1, size.height - 1);
    }
    return size;
  });
}

}  // namespace tx::picture
