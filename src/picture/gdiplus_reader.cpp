// JPEG and GIF on Windows, through GDI+, which every Windows carries. GDI+
// decodes a picture whole as it opens it, so the header is read first by
// our own reader (formats/picture_header.h): a picture too large to play is
// reported with that size and never reaches GDI+. Otherwise the file is
// handed to GDI+ as a stream over its bytes and must open as a picture of
// the kind its signature names; the size is the one GDI+ reads from the
// header (for a GIF, the logical screen). A JPEG of more scans than any
// photograph has is refused before GDI+ spends minutes decoding it, and so
// is a GIF whose graphic control extension has the wrong size.
#include <windows.h>
#include <objidl.h>
#include <gdiplus.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "formats/jpeg_scans.h"
#include "formats/picture_header.h"
#include "picture/decoders.h"
#include "picture/gdiplus_support.h"

namespace tx::picture {

namespace {

namespace gp = Gdiplus;

using gdiplus::Stream;

Stream streamOver(const std::vector<std::uint8_t>& bytes, const char* kind) {
  const HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, std::max<std::size_t>(bytes.size(), 1));
  if (!memory) throw BadPicture(std::string(kind) + ": the picture does not fit into memory");
  std::memcpy(GlobalLock(memory), bytes.data(), bytes.size());
  GlobalUnlock(memory);
  IStream* stream = nullptr;
  if (CreateStreamOnHGlobal(memory, TRUE, &stream) != S_OK) {
    GlobalFree(memory);
    throw BadPicture(std::string(kind) + ": the picture cannot be read");
  }
  return Stream(stream);
}

PictureSize readThroughGdiplus(FileSource& file, const GUID& format, const char* kind) {
  if (!gdiplus::started()) throw BadPicture(std::string(kind) + ": the system's picture decoders cannot start");
  const auto bytes = file.readBlock(0, file.size());
  if (!bytes) throw BadPicture(std::string(kind) + ": the file cannot be read whole");
  const std::optional<formats::PictureHeader> header = formats::readPictureHeader(*bytes);
  if (!header) throw BadPicture(std::string(kind) + ": the picture's header is damaged");
  const std::int64_t coefficientBytes = header->coefficientBytes;
  // The maker refuses it by this size; GDI+ would first make all its pixels.
  if (!formats::headerPlayable(*header))
    return {static_cast<int>(header->width), static_cast<int>(header->height), coefficientBytes};
  if (header->gifControlDamaged) throw BadPicture(std::string(kind) + ": a graphic control extension of the wrong size");
  if (header->format == formats::PictureFormat::Jpeg && !formats::jpegScansPlayable(formats::countJpegScans(*bytes)))
    throw BadPicture("jpeg: more than " + std::to_string(formats::kMaxJpegScans) +
                     " scans, which would take minutes to decode (a photograph has at most a few dozen)");
  const Stream stream = streamOver(*bytes, kind);
  gp::Image image(stream.get(), FALSE);
  GUID raw{};
  if (image.GetLastStatus() != gp::Ok || image.GetRawFormat(&raw) != gp::Ok || raw != format)
    throw BadPicture(std::string(kind) + ": the picture is damaged");
  return {static_cast<int>(image.GetWidth()), static_cast<int>(image.GetHeight()), coefficientBytes};
}

bool startsWith(FileSource& file, std::string_view signature) {
  std::vector<std::uint8_t> head(signature.size());
  return file.readAt(0, head) && std::equal(head.begin(), head.end(), signature.begin(), [](std::uint8_t a, char b) {
           return a == static_cast<std::uint8_t>(b);
         });
}

}  // namespace

PictureSize readJpegHeader(FileSource& file) {
  require(file.size() > 0, "jpeg: an empty file");
  if (!startsWith(file, "\xFF\xD8")) throw BadPicture("jpeg: not a JPEG file (no start-of-image marker)");
  return readThroughGdiplus(file, gp::ImageFormatJPEG, "jpeg");
}

PictureSize readGif(FileSource& file) {
  if (!startsWith(file, "GIF87a") && !startsWith(file, "GIF89a")) throw BadPicture("gif: not a GIF file");
  return readThroughGdiplus(file, gp::ImageFormatGIF, "gif");
}

}  // namespace tx::picture
