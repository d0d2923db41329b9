#pragma once
// The picture dialog's preview on Windows: the picture drawn by GDI+,
// fitted whole into the preview's size and centred on the dialog's colour.
// The picture's size is read from its header first (picture::loadPicture),
// so a picture too large to play is refused before GDI+ decodes it.
#include <windows.h>

#include <string>

#include "platform/files.h"

namespace tx::win32view {

// A bitmap of `width` x `height` pixels showing the picture; nothing when
// the file is no picture that loads or decodes. The caller owns it.
HBITMAP picturePreview(platform::Files& files, const std::string& path, int width, int height);

}  // namespace tx::win32view
