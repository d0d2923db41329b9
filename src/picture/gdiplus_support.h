#pragma once
// What the picture code's two uses of GDI+ (the header-checked reader and
// the scaled copy) share on Windows: GDI+ started once for the program's
// life, and an owned COM stream.
#include <windows.h>
#include <objidl.h>
#include <gdiplus.h>

#include <memory>

namespace tx::picture::gdiplus {

// True once GDI+ has started; it is started on first use and stays up.
inline bool started() {
  static const bool up = [] {
    ULONG_PTR token = 0;
    Gdiplus::GdiplusStartupInput input;
    return Gdiplus::GdiplusStartup(&token, &input, nullptr) == Gdiplus::Ok;
  }();
  return up;
}

// A COM stream, released when it goes.
struct StreamReleaser {
  void operator()(IStream* stream) const { stream->Release(); }
};
using Stream = std::unique_ptr<IStream, StreamReleaser>;

}  // namespace tx::picture::gdiplus
