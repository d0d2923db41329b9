// Pictures on Windows: GDI+ decodes every kind the maker accepts (JPEG, GIF,
// ICO, PNG, WMF, EMF) but bitmaps, which decode_bmp.cpp reads as the maker
// reads them. GDI+ decodes a picture whole as soon as it opens it, before
// anyone can ask its size. So the size is read from the header first
// (formats/picture_header.h) and a picture too large to play is refused
// before GDI+ sees a byte of it.
//
// What comes out is no larger than the view needs:
// - a raster picture is read a band of rows at a time (so no converted copy
//   of the whole is made) into a reduced canvas that averages blocks of
//   pixels, transparent parts composed over white. JPEG and PNG are read
//   through WIC, the Windows Imaging Component that GDI+ itself decodes
//   with: GDI+ would keep a copy of the whole picture beside WIC's, WIC
//   alone hands out bands (on Windows it decodes no more than they need;
//   Wine's decodes the whole once, 72 MB for 24 megapixels). WIC reads
//   the bytes itself from the puzzle file, so that they are not held too.
//   Where the decoder can decode at a smaller size itself (Windows' JPEG
//   decoder at 1/2, 1/4 and 1/8; Wine's cannot), the bands come at the
//   smallest of those that the view still needs. The other kinds go
//   through GDI+;
// - a JPEG of more scans than any photograph has is refused before WIC
//   sees it (WIC has no way to stop a decode part way): its markers are
//   walked a block at a time (formats/jpeg_scans.h);
// - a metafile is played record by record straight onto a canvas of the
//   size it will be shown at, and playing stops after a bounded number of
//   records or a bounded time: what was drawn by then is the picture.
// Metafiles are loaded from a file with Image::FromFile: Wine's Bitmap
// refuses an EMF that Image renders.
#include <windows.h>
#include <objidl.h>
#include <gdiplus.h>
#include <wincodec.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <exception>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "formats/jpeg_scans.h"
#include "formats/picture_header.h"
#include "image/detail.h"
#include "image/image.h"
#include "image/reduce.h"
#include "system/wide.h"

namespace tx::player {

namespace {

namespace gp = Gdiplus;

// Playing a metafile stops after this many records or this long; a real
// drawing of many records draws small ones, a hostile one large ones.
constexpr std::int64_t kMaxMetafileRecords = 100'000;
constexpr double kMaxMetafileSeconds = 2.0;
// Rows of a raster picture copied out of GDI+ at a time.
constexpr int kBandRows = 64;

bool isMetafile(formats::PictureFormat format) {
  return format == formats::PictureFormat::Metafile || format == formats::PictureFormat::EnhancedMetafile;
}

// The picture as GDI+ sees it; a metafile through a scratch file, deleted
// once GDI+ lets go of it.
class SourcePicture {
 public:
  SourcePicture(std::span<const std::uint8_t> bytes, bool metafile) {
    if (metafile) {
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
    bitmap_.reset(gp::Bitmap::FromStream(stream_));
  }
  ~SourcePicture() {
    image_.reset();
    bitmap_.reset();
    if (stream_) stream_->Release();
    if (memory_) GlobalFree(memory_);
    if (!scratch_.empty()) DeleteFileW(scratch_.c_str());
  }
  SourcePicture(const SourcePicture&) = delete;
  SourcePicture& operator=(const SourcePicture&) = delete;

  gp::Image* metafile() const { return image_ && image_->GetLastStatus() == gp::Ok ? image_.get() : nullptr; }
  gp::Bitmap* bitmap() const { return bitmap_ && bitmap_->GetLastStatus() == gp::Ok ? bitmap_.get() : nullptr; }

 private:
  std::wstring scratch_;
  HGLOBAL memory_ = nullptr;
  IStream* stream_ = nullptr;
  std::unique_ptr<gp::Image> image_;
  std::unique_ptr<gp::Bitmap> bitmap_;
};

[[noreturn]] void cannotShow() { throw DecodeError("the picture is damaged or of a kind Windows cannot show"); }
[[noreturn]] void noDecoders() { throw DecodeError("the system's picture decoders cannot start"); }

// Whether WIC's library loads from the system folder. Wine's GDI+ decodes
// raster pictures through it: where it is missing or switched off, GDI+'s
// first call into it raises an exception that no code here can catch, and
// Wine opens its crash dialog, which waits for a click while the puzzle
// program waits for the player. Windows has carried it since Vista.
bool systemDecodersLoad() {
  static const bool loads = [] {
    std::wstring path(MAX_PATH, L'\0');
    const UINT length = GetSystemDirectoryW(path.data(), static_cast<UINT>(path.size()));
    if (length == 0 || length >= path.size()) return false;
    path.resize(length);
    // Kept loaded: GDI+ uses it from now on.
    const HMODULE library = LoadLibraryW((path + L"\\windowscodecs.dll").c_str());
    return library && GetProcAddress(library, "WICCreateImagingFactory_Proxy");
  }();
  return loads;
}

// Over white: what a transparent part of the picture shows.
std::uint8_t overWhite(unsigned value, unsigned alpha) {
  return static_cast<std::uint8_t>((value * alpha + 255 * (255 - alpha) + 127) / 255);
}

Image rasterPicture(gp::Bitmap& bitmap, Size box) {
  const int width = static_cast<int>(bitmap.GetWidth()), height = static_cast<int>(bitmap.GetHeight());
  checkPictureSize(width, height);
  RowReducer picture(width, height, reductionFactor(width, height, box), 0xFF);
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * 3);
  for (int top = 0; top < height; top += kBandRows) {
    gp::Rect band(0, top, width, std::min(kBandRows, height - top));
    gp::BitmapData data;
    if (bitmap.LockBits(&band, gp::ImageLockModeRead, PixelFormat32bppARGB, &data) != gp::Ok)
      throw DecodeError("the picture does not fit into memory");
    for (int y = 0; y < band.Height; ++y) {
      const auto* p = static_cast<const std::uint8_t*>(data.Scan0) + static_cast<std::ptrdiff_t>(y) * data.Stride;
      std::uint8_t* q = rgb.data();
      for (int x = 0; x < width; ++x, p += 4, q += 3) {  // blue, green, red, alpha
        q[0] = overWhite(p[2], p[3]);
        q[1] = overWhite(p[1], p[3]);
        q[2] = overWhite(p[0], p[3]);
      }
      picture.addRow(rgb.data());
    }
    bitmap.UnlockBits(&data);
  }
  return picture.finish();
}

// COM objects released when they go.
struct Releaser {
  void operator()(IUnknown* object) const { object->Release(); }
};
template <typename T>
using Com = std::unique_ptr<T, Releaser>;

template <typename T>
Com<T> held(T* object) {
  return Com<T>(object);
}

// A decoder's own transforms while it decodes (IWICBitmapSourceTransform,
// which the mingw-w64 headers do not declare): of them only scaling is
// used, where a JPEG decoder skips most of the work for a smaller size.
struct DECLSPEC_NOVTABLE ScalingFrame : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE CopyPixels(const WICRect* rows, UINT width, UINT height, WICPixelFormatGUID* format,
                                               WICBitmapTransformOptions transform, UINT stride, UINT bytes,
                                               BYTE* into) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetClosestSize(UINT* width, UINT* height) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetClosestPixelFormat(WICPixelFormatGUID* format) = 0;
  virtual HRESULT STDMETHODCALLTYPE DoesSupportTransform(WICBitmapTransformOptions transform, BOOL* supported) = 0;
};
constexpr IID kScalingFrameId = {0x3b16811b, 0x6a43, 0x4ec9, {0xb7, 0x13, 0x3d, 0x5a, 0x0c, 0x13, 0xb9, 0x40}};

// COM for one decode (WIC runs on it); nothing to undo when the thread had it.
class ComApartment {
 public:
  ComApartment() : started_(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}
  ~ComApartment() {
    if (started_) CoUninitialize();
  }
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;

 private:
  bool started_;
};

// Pixel formats that hold no transparency.
bool isOpaque(const WICPixelFormatGUID& format) {
  static const WICPixelFormatGUID kOpaque[] = {GUID_WICPixelFormat24bppBGR, GUID_WICPixelFormat24bppRGB,
                                               GUID_WICPixelFormat32bppBGR, GUID_WICPixelFormat8bppGray,
                                               GUID_WICPixelFormat16bppGray, GUID_WICPixelFormat48bppRGB,
                                               GUID_WICPixelFormat32bppCMYK};
  return std::any_of(std::begin(kOpaque), std::end(kOpaque),
                     [&](const WICPixelFormatGUID& opaque) { return IsEqualGUID(opaque, format); });
}

// A picture's bytes as a stream that WIC reads itself, a part at a time,
// so that no copy of them is held beside what WIC decodes. What the source
// throws is kept (nothing may be thrown through WIC) and thrown once WIC
// has failed, as reading the bytes whole would have thrown it. The stream
// lets go of the source when detached, in case WIC
// keeps it longer than the decode.
class SourceStream final : public IStream {
 public:
  explicit SourceStream(PictureSource& source) : source_(&source) {}

  void detach() { source_ = nullptr; }
  // Throws what the source threw, if it did.
  void rethrowFailure() const {
    if (failure_) std::rethrow_exception(failure_);
  }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
    if (!object) return E_POINTER;
    if (IsEqualIID(id, IID_IUnknown) || IsEqualIID(id, IID_ISequentialStream) || IsEqualIID(id, IID_IStream)) {
      *object = static_cast<IStream*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }

  HRESULT STDMETHODCALLTYPE Read(void* into, ULONG count, ULONG* read) override {
    std::size_t got = 0;
    if (source_ && !failure_) {
      try {
        got = source_->read(position_, std::span(static_cast<std::uint8_t*>(into), count));
      } catch (...) {
        failure_ = std::current_exception();
      }
    }
    if (read) *read = failure_ ? 0 : static_cast<ULONG>(got);
    if (failure_) return STG_E_READFAULT;
    position_ += static_cast<std::int64_t>(got);
    return got == count ? S_OK : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* newPosition) override {
    const std::int64_t from = origin == STREAM_SEEK_SET ? 0
                              : origin == STREAM_SEEK_CUR ? position_
                              : origin == STREAM_SEEK_END ? size()
                                                          : -1;
    if (from < 0) return STG_E_INVALIDFUNCTION;
    const std::int64_t to = from + move.QuadPart;
    if (to < 0) return STG_E_INVALIDFUNCTION;
    position_ = to;
    if (newPosition) newPosition->QuadPart = static_cast<ULONGLONG>(to);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Stat(STATSTG* stat, DWORD) override {
    if (!stat) return STG_E_INVALIDPOINTER;
    *stat = STATSTG{};
    stat->type = STGTY_STREAM;
    stat->cbSize.QuadPart = static_cast<ULONGLONG>(size());
    stat->grfMode = STGM_READ;
    return S_OK;
  }
  // Read only, and never shared.
  HRESULT STDMETHODCALLTYPE Write(const void*, ULONG, ULONG*) override { return STG_E_ACCESSDENIED; }
  HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER) override { return STG_E_ACCESSDENIED; }
  HRESULT STDMETHODCALLTYPE CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Commit(DWORD) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Revert() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override {
    return STG_E_INVALIDFUNCTION;
  }
  HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override {
    return STG_E_INVALIDFUNCTION;
  }
  HRESULT STDMETHODCALLTYPE Clone(IStream**) override { return E_NOTIMPL; }

 private:
  ~SourceStream() = default;
  std::int64_t size() const { return source_ ? source_->size() : 0; }

  PictureSource* source_;
  std::int64_t position_ = 0;
  std::exception_ptr failure_;
  std::atomic<ULONG> references_{1};
};

// Where the rows of a frame come from: WIC's CopyPixels of a band of them,
// at `size`, as blue, green, red (opaque) or blue, green, red, alpha.
struct FrameRows {
  Size size;
  bool opaque = true;
  std::function<HRESULT(const WICRect& band, UINT stride, UINT bytes, BYTE* into)> copy;

  UINT stride() const { return (static_cast<UINT>(size.width) * (opaque ? 3 : 4) + 3) / 4 * 4; }
  int bandRows(int top) const { return std::min(kBandRows, size.height - top); }
  // The band of rows from `top` on into `band`, made as large as it needs.
  HRESULT copyBand(int top, std::vector<std::uint8_t>& band) const {
    band.resize(static_cast<std::size_t>(stride()) * kBandRows);
    const WICRect part{0, top, size.width, bandRows(top)};
    return copy(part, stride(), static_cast<UINT>(band.size()), band.data());
  }
};

// The frame decoded by the decoder itself at a smaller size no smaller than
// `wanted`, where it offers that (Windows' JPEG decoder does, Wine's does
// not); nullopt where it does not, or not as blue, green, red.
std::optional<FrameRows> scaledRows(IWICBitmapFrameDecode& frame, Size full, Size wanted,
                                    Com<ScalingFrame>& scaling) {
  if (wanted.empty()) return std::nullopt;
  ScalingFrame* scalingPointer = nullptr;
  if (FAILED(frame.QueryInterface(kScalingFrameId, reinterpret_cast<void**>(&scalingPointer))) || !scalingPointer)
    return std::nullopt;
  scaling = held(scalingPointer);
  // Only where there is no transparency to lose: asked for blue, green,
  // red, a decoder would drop it rather than lay it on white.
  WICPixelFormatGUID kept{};
  if (FAILED(frame.GetPixelFormat(&kept)) || !isOpaque(kept)) return std::nullopt;
  BOOL upright = FALSE;
  if (FAILED(scaling->DoesSupportTransform(WICBitmapTransformRotate0, &upright)) || !upright) return std::nullopt;
  WICPixelFormatGUID format = GUID_WICPixelFormat24bppBGR;
  if (FAILED(scaling->GetClosestPixelFormat(&format)) || !IsEqualGUID(format, GUID_WICPixelFormat24bppBGR))
    return std::nullopt;
  const Size size = scaledDecodeSize(full, wanted, [&](Size asked) -> std::optional<Size> {
    UINT width = static_cast<UINT>(asked.width), height = static_cast<UINT>(asked.height);
    if (FAILED(scaling->GetClosestSize(&width, &height)) || width > kMaxSide || height > kMaxSide) return std::nullopt;
    return Size{static_cast<int>(width), static_cast<int>(height)};
  });
  if (size == full) return std::nullopt;
  ScalingFrame* from = scaling.get();
  return FrameRows{size, true, [from, size](const WICRect& band, UINT stride, UINT bytes, BYTE* into) {
                     WICPixelFormatGUID format = GUID_WICPixelFormat24bppBGR;
                     return from->CopyPixels(&band, static_cast<UINT>(size.width), static_cast<UINT>(size.height),
                                             &format, WICBitmapTransformRotate0, stride, bytes, into);
                   }};
}

// The frame's rows at the stored size, through a converter where they are
// not blue, green, red already (`converter` holds it).
FrameRows storedRows(IWICImagingFactory& factory, IWICBitmapFrameDecode& frame, Size stored,
                     Com<IWICFormatConverter>& converter) {
  // A picture without transparency (every JPEG) comes as blue, green, red:
  // nothing to compose, and a quarter fewer bytes to copy.
  WICPixelFormatGUID format{};
  if (FAILED(frame.GetPixelFormat(&format))) cannotShow();
  const bool opaque = isOpaque(format);
  // Rows already in that form are copied from the frame itself.
  IWICBitmapSource* from = &frame;
  if (!IsEqualGUID(format, GUID_WICPixelFormat24bppBGR)) {
    IWICFormatConverter* converterPointer = nullptr;
    if (FAILED(factory.CreateFormatConverter(&converterPointer))) cannotShow();
    converter = held(converterPointer);
    if (FAILED(converter->Initialize(&frame, opaque ? GUID_WICPixelFormat24bppBGR : GUID_WICPixelFormat32bppBGRA,
                                     WICBitmapDitherTypeNone, nullptr, 0, WICBitmapPaletteTypeCustom)))
      cannotShow();
    from = converter.get();
  }
  return FrameRows{stored, opaque, [from](const WICRect& band, UINT stride, UINT bytes, BYTE* into) {
                     return from->CopyPixels(&band, stride, bytes, into);
                   }};
}

// Reads a JPEG or PNG through WIC a band of rows at a time; each row goes
// to `sink` as RGB, transparent parts over white. The rows are no smaller
// than the picture fitted into `box`, and smaller than stored where the
// decoder can make them so.
void wicRows(PictureSource& source, RowSink& sink, Size box) {
  ComApartment com;
  IWICImagingFactory* factoryPointer = nullptr;
  if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                              reinterpret_cast<void**>(&factoryPointer))))
    noDecoders();
  const Com<IWICImagingFactory> factory = held(factoryPointer);
  // Made first, so that it goes last, after everything that reads it.
  struct Detaching {
    void operator()(SourceStream* stream) const {
      stream->detach();
      stream->Release();
    }
  };
  const std::unique_ptr<SourceStream, Detaching> stream(new SourceStream(source));
  // WIC failed: because the source did, or because the bytes are no picture.
  auto cannotRead = [&stream]() {
    stream->rethrowFailure();
    cannotShow();
  };
  IWICBitmapDecoder* decoderPointer = nullptr;
  if (FAILED(factory->CreateDecoderFromStream(stream.get(), nullptr, WICDecodeMetadataCacheOnDemand, &decoderPointer)))
    cannotRead();
  const Com<IWICBitmapDecoder> decoder = held(decoderPointer);
  IWICBitmapFrameDecode* framePointer = nullptr;
  if (FAILED(decoder->GetFrame(0, &framePointer))) cannotRead();
  const Com<IWICBitmapFrameDecode> frame = held(framePointer);
  UINT width = 0, height = 0;
  if (FAILED(frame->GetSize(&width, &height))) cannotShow();
  checkPictureSize(width, height);
  const Size stored{static_cast<int>(width), static_cast<int>(height)};
  const Size wanted = box.empty() ? Size{} : fitInto(stored.width, stored.height, box.width, box.height, false);

  Com<ScalingFrame> scaling;
  Com<IWICFormatConverter> converter;
  std::vector<std::uint8_t> band;
  std::optional<FrameRows> rows = scaledRows(*frame, stored, wanted, scaling);
  // A decoder that offers a smaller size but cannot make it is read at the
  // stored size.
  const bool firstBandCopied = rows && SUCCEEDED(rows->copyBand(0, band));
  if (!firstBandCopied) rows = storedRows(*factory, *frame, stored, converter);

  const int rowsWidth = rows->size.width, rowsHeight = rows->size.height;
  sink.begin(rowsWidth, rowsHeight);
  const UINT stride = rows->stride();
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(rowsWidth) * 3);
  for (int top = 0; top < rowsHeight; top += kBandRows) {
    if (!(top == 0 && firstBandCopied) && FAILED(rows->copyBand(top, band))) cannotRead();
    for (int y = 0; y < rows->bandRows(top); ++y) {
      const std::uint8_t* p = band.data() + static_cast<std::size_t>(y) * stride;
      std::uint8_t* q = rgb.data();
      if (rows->opaque) {
        for (int x = 0; x < rowsWidth; ++x, p += 3, q += 3) {  // blue, green, red
          q[0] = p[2];
          q[1] = p[1];
          q[2] = p[0];
        }
      } else {
        for (int x = 0; x < rowsWidth; ++x, p += 4, q += 3) {  // blue, green, red, alpha
          q[0] = overWhite(p[2], p[3]);
          q[1] = overWhite(p[1], p[3]);
          q[2] = overWhite(p[0], p[3]);
        }
      }
      sink.row(rgb.data());
    }
  }
}

// The rows summed into blocks as they come (see reduce.h).
class ReducingSink : public RowSink {
 public:
  explicit ReducingSink(Size box) : box_(box) {}
  void begin(int width, int height) override {
    reducer_ = std::make_unique<RowReducer>(width, height, reductionFactor(width, height, box_), 0xFF);
  }
  void row(const std::uint8_t* rgb) override { reducer_->addRow(rgb); }
  Image finish() { return reducer_ ? reducer_->finish() : Image(); }

 private:
  Size box_;
  std::unique_ptr<RowReducer> reducer_;
};

Image wicPicture(PictureSource& source, Size box) {
  ReducingSink sink(box);
  wicRows(source, sink, box);
  return sink.finish();
}

struct Playing {
  gp::Metafile* metafile;
  std::int64_t records = 0;
  std::chrono::steady_clock::time_point until;
};

BOOL CALLBACK playRecord(gp::EmfPlusRecordType type, UINT flags, UINT size, const BYTE* data, VOID* context) {
  auto* playing = static_cast<Playing*>(context);
  playing->metafile->PlayRecord(type, flags, size, data);
  return ++playing->records < kMaxMetafileRecords && std::chrono::steady_clock::now() < playing->until;
}

// The metafile drawn onto white at `size`.
Image metafilePicture(gp::Image& image, Size size) {
  gp::Bitmap canvas(size.width, size.height, PixelFormat24bppRGB);
  if (canvas.GetLastStatus() != gp::Ok) throw DecodeError("the picture does not fit into memory");
  {
    gp::Graphics graphics(&canvas);
    graphics.Clear(gp::Color(255, 255, 255, 255));
    const gp::Rect whole(0, 0, size.width, size.height);
    Playing playing{static_cast<gp::Metafile*>(&image), 0,
                    std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                           std::chrono::duration<double>(kMaxMetafileSeconds))};
    if (graphics.EnumerateMetafile(playing.metafile, whole, playRecord, &playing) != gp::Ok && playing.records == 0)
      cannotShow();
  }
  gp::Rect whole(0, 0, size.width, size.height);
  gp::BitmapData data;
  if (canvas.LockBits(&whole, gp::ImageLockModeRead, PixelFormat24bppRGB, &data) != gp::Ok)
    throw DecodeError("the picture does not fit into memory");
  Image out(size.width, size.height);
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

}  // namespace

namespace {

// The header, checked before any decoder sees the picture.
formats::PictureHeader checkedHeader(const std::optional<formats::PictureHeader>& header) {
  if (!header) cannotShow();
  checkPictureSize(header->width, header->height);  // before GDI+ makes anything of that size
  if (!formats::jpegCoefficientsPlayable(header->coefficientBytes))
    throw DecodeError("the progressive picture is too large (" + std::to_string(header->width) + " x " +
                      std::to_string(header->height) + ")");
  return *header;
}

// Each scan makes a decoder pass over the whole picture again; a file that
// repeats one thousands of times would keep WIC busy for minutes.
void checkScans(const formats::PictureHeader& header, PictureSource& source) {
  if (header.format != formats::PictureFormat::Jpeg) return;
  formats::JpegScanCounter counter;
  std::vector<std::uint8_t> block(64 * 1024);
  for (std::int64_t at = 0; !counter.ended() && formats::jpegScansPlayable(counter.scans());) {
    const std::size_t got = source.read(at, block);
    if (got == 0) break;
    counter.feed(std::span(block).first(got));
    at += static_cast<std::int64_t>(got);
  }
  if (!formats::jpegScansPlayable(counter.scans()))
    throw DecodeError("the JPEG picture has more than " + std::to_string(formats::kMaxJpegScans) + " scans");
}

bool readByWic(const formats::PictureHeader& header, PictureSource& source) {
  if (header.format != formats::PictureFormat::Jpeg && header.format != formats::PictureFormat::Png) return false;
  checkScans(header, source);
  return true;
}

}  // namespace

bool decodeSystemRows(PictureSource& source, RowSink& sink, Size box) {
  if (!readByWic(checkedHeader(readHeader(source)), source)) return false;
  wicRows(source, sink, box);
  return true;
}

std::optional<Image> decodeSystemPicture(PictureSource& source, Size box) {
  if (!readByWic(checkedHeader(readHeader(source)), source)) return std::nullopt;
  return wicPicture(source, box);
}

Image decodeSystemPicture(std::span<const std::uint8_t> bytes, Size box) {
  const formats::PictureHeader header = checkedHeader(formats::readPictureHeader(bytes));
  // Bitmaps are read as the maker reads them, so that every bitmap the maker
  // takes is shown: GDI+ under Wine, for one, refuses alpha bit fields and
  // masks other than the usual few.
  if (header.format == formats::PictureFormat::Bitmap) return decodeBmp(bytes, box);
  BytesSource bytesSource(bytes);
  if (readByWic(header, bytesSource)) return wicPicture(bytesSource, box);
  const bool metafile = isMetafile(header.format);
  if (!metafile && !systemDecodersLoad()) noDecoders();
  SourcePicture source(bytes, metafile);
  if (!metafile) {
    gp::Bitmap* bitmap = source.bitmap();
    if (!bitmap) cannotShow();
    return rasterPicture(*bitmap, box);
  }
  gp::Image* image = source.metafile();
  if (!image) cannotShow();
  const Size size = box.empty() ? Size{static_cast<int>(header.width), static_cast<int>(header.height)}
                                : fitInto(static_cast<int>(header.width), static_cast<int>(header.height), box.width,
                                          box.height, false);
  return metafilePicture(*image, size);
}

}  // namespace tx::player
