#pragma once
// Whether the picture dialogs may preview a file. The toolkits' decoders
// (FLTK's readers on Linux, GDI+ on Windows) make every pixel of a picture
// before it can be shown at any size, so the preview asks our own header
// reader first (formats/picture_header.h), as the makers do before they
// take a picture: a picture too large to play, a progressive JPEG whose
// coefficients alone pass their limit, or a JPEG of more scans than any
// photograph has is never handed to a decoder, and neither is a file whose
// header our reader does not take.
#include <string>

#include "platform/files.h"

namespace tx::platform {

enum class PreviewVerdict {
  Shown,        // a picture a puzzle may carry: the decoder may make it
  TooLarge,     // a picture, but too costly to decode: no preview
  NotAPicture,  // no picture our reader takes (or no file): no preview
};

// The header is read from the start of the file, more of it while it is cut
// short, up to kPreviewHeaderBytes; a JPEG's scans are counted through the
// file, a piece at a time, up to its end-of-image marker. Never throws.
inline constexpr std::size_t kPreviewHeaderBytes = std::size_t{16} << 20;
PreviewVerdict previewVerdict(Files& files, const std::string& path);

}  // namespace tx::platform
