// Pictures on Windows: GDI+ decodes every kind the maker accepts (BMP,
// JPEG, GIF, ICO, PNG, WMF, EMF). The picture is drawn onto white in a
// 24-bit bitmap, which flattens transparency and renders metafiles, and the
// rows are copied out as RGB. Metafiles are loaded from a file with
// Image::FromFile: Wine's Bitmap refuses an EMF that Image renders.
#include <windows.h>
#include <objidl.h>
#include <gdiplus.h>

#include <cstring>
#include <memory>

#include "image.h"
#include "win32/wide.h"

namespace tx::player {

namespace {

namespace gp = Gdiplus;

bool isMetafile(std::span<const std::uint8_t> b) {
  const auto le32 = [&](std::size_t at) {
    return static_cast<std::uint32_t>(b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24);
  };
  if (b.size() >= 44 && le32(0) == 1 && std::memcmp(b.data() + 40, " EMF", 4) == 0) return true;  // enhanced
  if (b.size() >= 4 && le32(0) == 0x9AC6CDD7) return true;                                        // placeable WMF
  return b.size() >= 18 && (b[0] == 1 || b[0] == 2) && b[1] == 0 && b[2] == 9 && b[3] == 0;        // plain WMF
}

// The picture as GDI+ sees it; a metafile through a scratch file, deleted
// once GDI+ lets go of it.
class SourcePicture {
 public:
  explicit SourcePicture(std::span<const std::uint8_t> bytes) {
    if (isMetafile(bytes)) {
      scratch_ = win32::writeTemporaryFile(bytes.data(), static_cast<DWORD>(bytes.size()));
      if (scratch_.empty()) throw DecodeError("the picture cannot be read: no room for it in the temporary folder");
      image_.reset(gp::Image::FromFile(scratch_.c_str()));
      return;
    }
    memory_ = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    if (!memory_) throw DecodeError("the picture does not fit into memory");
    std::memcpy(GlobalLock(memory_), bytes.data(), bytes.size());
    GlobalUnlock(memory_);
    if (CreateStreamOnHGlobal(memory_, TRUE, &stream_) != S_OK) throw DecodeError("the picture cannot be read");
    memory_ = nullptr;  // the stream owns it now
    image_.reset(gp::Image::FromStream(stream_));
  }
  ~SourcePicture() {
    image_.reset();
    if (stream_) stream_->Release();
    if (memory_) GlobalFree(memory_);
    if (!scratch_.empty()) DeleteFileW(scratch_.c_str());
  }
  SourcePicture(const SourcePicture&) = delete;
  SourcePicture& operator=(const SourcePicture&) = delete;

  gp::Image* image() const { return image_ && image_->GetLastStatus() == gp::Ok ? image_.get() : nullptr; }

 private:
  std::wstring scratch_;
  HGLOBAL memory_ = nullptr;
  IStream* stream_ = nullptr;
  std::unique_ptr<gp::Image> image_;
};

}  // namespace

Image decodeSystemPicture(std::span<const std::uint8_t> bytes) {
  SourcePicture source(bytes);
  gp::Image* picture = source.image();
  if (!picture) throw DecodeError("the picture is damaged or of a kind Windows cannot show");
  const std::int64_t width = picture->GetWidth(), height = picture->GetHeight();
  checkPictureSize(width, height);  // before anything of that size is made

  gp::Bitmap canvas(static_cast<INT>(width), static_cast<INT>(height), PixelFormat24bppRGB);
  if (canvas.GetLastStatus() != gp::Ok) throw DecodeError("the picture does not fit into memory");
  {
    gp::Graphics graphics(&canvas);
    graphics.Clear(gp::Color(255, 255, 255, 255));
    if (graphics.DrawImage(picture, 0, 0, static_cast<INT>(width), static_cast<INT>(height)) != gp::Ok)
      throw DecodeError("the picture is damaged or of a kind Windows cannot show");
  }
  gp::Rect whole(0, 0, static_cast<INT>(width), static_cast<INT>(height));
  gp::BitmapData data;
  if (canvas.LockBits(&whole, gp::ImageLockModeRead, PixelFormat24bppRGB, &data) != gp::Ok)
    throw DecodeError("the picture does not fit into memory");
  Image out(static_cast<int>(width), static_cast<int>(height));
  for (int y = 0; y < out.height; ++y) {
    const auto* row = static_cast<const std::uint8_t*>(data.Scan0) + static_cast<std::ptrdiff_t>(y) * data.Stride;
    std::uint8_t* to = out.pixel(0, y);
    for (int x = 0; x < out.width; ++x, row += 3, to += 3) {
      to[0] = row[2];  // GDI+ keeps blue first
      to[1] = row[1];
      to[2] = row[0];
    }
  }
  canvas.UnlockBits(&data);
  return out;
}

}  // namespace tx::player
