#pragma once
// A JPEG for the FLTK chooser's preview, decoded at a reduced size: libjpeg
// scales by 1/2, 1/4 or 1/8 as it decodes, so a photograph of 64 million
// pixels costs the preview a few megabytes rather than the 192 MB that
// FLTK's own reader makes of it before the preview scales it down.
class Fl_RGB_Image;

namespace tx::platform {

// The picture the preview gets for the JPEG at `path`: decoded at the
// smallest of those scales whose longer side still has `side` pixels (or
// whole, when smaller), as red, green, blue; nothing when libjpeg cannot
// read it. The caller owns it. Only for a file that passed the header
// check (previewVerdict): the scans are not counted here.
Fl_RGB_Image* reducedJpeg(const char* path, int side);

}  // namespace tx::platform
