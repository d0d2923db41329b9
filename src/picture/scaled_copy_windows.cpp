// The copy through GDI+: the picture is decoded from a stream over its
// bytes (a bitmap by the maker's own row reader, as the players decode it:
// GDI+ under Wine refuses some that the maker takes, alpha bit fields
// among them), drawn at the smaller size with the high-quality bicubic
// filter, and saved into a memory stream by the JPEG encoder at
// kScaledCopyQuality.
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

#include "formats/picture_limits.h"
#include "picture/decoders.h"
#include "picture/file_source.h"
#include "picture/gdiplus_support.h"
#include "picture/picture.h"
#include "picture/pixel_rows.h"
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

// A GDI+ bitmap filled with the rows that a reader of pixel_rows.h hands
// over (the bitmap reader the Linux copy uses too).
class GdiplusRows final : public RgbRows {
 public:
  ~GdiplusRows() override {
    if (locked_) bitmap_->UnlockBits(&data_);
  }
  void begin(int width, int height) override {
    bitmap_ = std::make_unique<gp::Bitmap>(width, height, PixelFormat24bppRGB);
    gp::Rect whole(0, 0, width, height);
    if (bitmap_->GetLastStatus() != gp::Ok ||
        bitmap_->LockBits(&whole, gp::ImageLockModeWrite, PixelFormat24bppRGB, &data_) != gp::Ok)
      throw std::bad_alloc();
    locked_ = true;
  }
  void row(std::span<const std::uint8_t> rgb) override {
    auto* to = static_cast<std::uint8_t*>(data_.Scan0) + static_cast<std::ptrdiff_t>(rows_++) * data_.Stride;
    for (std::size_t x = 0; x < rgb.size(); x += 3) {  // GDI+ keeps blue first
      to[x] = rgb[x + 2];
      to[x + 1] = rgb[x + 1];
      to[x + 2] = rgb[x];
    }
  }
  // The bitmap, once every row has arrived.
  std::unique_ptr<gp::Bitmap> finish() {
    bitmap_->UnlockBits(&data_);
    locked_ = false;
    return std::move(bitmap_);
  }

 private:
  std::unique_ptr<gp::Bitmap> bitmap_;
  gp::BitmapData data_{};
  bool locked_ = false;
  int rows_ = 0;
};

// A decoded picture, and the stream that GDI+ may still read it from.
struct DecodedPicture {
  Stream input;
  std::unique_ptr<gp::Bitmap> bitmap;  // null when it cannot be decoded
};

// The picture at `path` as GDI+ decodes it, but a bitmap as the players
// decode it (read row by row, never held whole as a file); without a
// bitmap, and the reason, when it cannot be.
DecodedPicture decodedPicture(platform::Files& files, const std::string& path, std::string& why) {
  DecodedPicture decoded;
  try {
    if (pictureKindForPath(path) == PictureKind::Bitmap) {
      const auto handle = files.open(path, platform::OpenMode::Read);
      FileSource source(*handle);
      GdiplusRows rows;
      readBmpRows(source, rows);
      decoded.bitmap = rows.finish();
      return decoded;
    }
    decoded.input = memoryStream(platform::readWholeFile(files, path));
  } catch (const BadPicture& bad) {
    why = bad.what();
    return decoded;
  } catch (const platform::FileError& error) {
    why = error.what();
    return decoded;
  } catch (const std::bad_alloc&) {
    why = "the picture does not fit into memory.";
    return decoded;
  }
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
  const DecodedPicture decoded = decodedPicture(files, path, why);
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
