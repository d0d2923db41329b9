#pragma once
// The picture dialog's preview on Windows: the picture fitted whole into the
// preview's size and centred on the dialog's colour. The picture's header
// is read first by our own reader (platform::previewVerdict), so a picture
// too large to play, or too costly to decode, never reaches a decoder. The
// rest are drawn through WIC's scaler, which takes rows from the decoder as
// it needs them, at the preview's size; metafiles, and pictures WIC does
// not take, through GDI+, which makes the whole picture first.
#include <windows.h>

#include <string>

#include "platform/files.h"

namespace tx::win32view {

// A bitmap of `width` x `height` pixels showing the picture; nothing when
// the file is no picture that passes the header check, loads and decodes.
// The caller owns it.
HBITMAP picturePreview(platform::Files& files, const std::string& path, int width, int height);

}  // namespace tx::win32view
