#pragma once
// Loading a picture file to validate it and learn its size. The decoder is
// picked by the path's extension (letter case of A to Z ignored):
//
//   bmp        Windows bitmap        own reader: file and info headers, palette
//                                    and pixel data all inside the file
//   jpg, jpeg  JPEG                  libjpeg, header only (the image data is not
//                                    decoded)
//   gif        GIF                   giflib; the size is the logical screen size;
//                                    the file must read through its first image
//   png        PNG                   own reader, header only: signature and the
//                                    IHDR chunk with its CRC; the image data is
//                                    not read
//   ico        Windows icon          own reader; the size of the image nearest
//                                    to 32 x 32 (the desktop's icon size)
//   wmf        placeable metafile    own reader; the bounding box at 96 pixels
//                                    per inch
//   emf        enhanced metafile     own reader; the frame (0.01 mm) at 96
//                                    pixels per inch
//
// Any other extension, or none, does not load, and neither does a picture of
// no pixels (an empty file, or a header of no width or height). Nothing here
// shows or decodes pixels: a picture is its kind and its size.
#include <optional>
#include <string>
#include <string_view>

#include "platform/files.h"

namespace tx::picture {

enum class PictureKind { Bitmap, Jpeg, Gif, Png, Icon, Metafile, EnhancedMetafile };

struct PictureInfo {
  PictureKind kind;
  int width = 0;   // pixels
  int height = 0;  // pixels
  // A progressive JPEG's coefficient memory, which its decoder needs at any
  // output size (formats::jpegCoefficientBytes); 0 for every other picture.
  std::int64_t jpegCoefficientBytes = 0;

  friend bool operator==(const PictureInfo&, const PictureInfo&) = default;
};

enum class LoadError {
  NoDecoder,   // the extension names no picture type this program reads
  NotAFile,    // nothing at the path, or a folder
  Unreadable,  // the file could not be opened or read
  Malformed,   // the decoder rejected the contents
};

// The outcome of one load: a picture, or the reason why there is none.
class PictureLoad {
 public:
  static PictureLoad loaded(PictureInfo info) { return PictureLoad(info, {}, {}); }
  static PictureLoad failed(LoadError error, std::string detail) {
    return PictureLoad(std::nullopt, error, std::move(detail));
  }

  explicit operator bool() const { return info_.has_value(); }
  // Only for a successful load.
  const PictureInfo& info() const { return *info_; }
  // Only for a failed load.
  LoadError error() const { return error_; }
  // What the decoder objected to, for diagnostics; empty on success.
  const std::string& detail() const { return detail_; }

 private:
  PictureLoad(std::optional<PictureInfo> info, LoadError error, std::string detail)
      : info_(info), error_(error), detail_(std::move(detail)) {}
  std::optional<PictureInfo> info_;
  LoadError error_;
  std::string detail_;
};

// The picture type that a path's extension selects, if any.
std::optional<PictureKind> pictureKindForPath(std::string_view path);

// Loads the picture at `path` (used exactly as given). Never throws for bad
// or missing files; reads no more of the file than its format needs.
PictureLoad loadPicture(platform::Files& files, const std::string& path);

const char* describe(LoadError error);

// The main window's invisible picture holder: the picture last loaded. A
// failed load leaves the previous picture in place. Before the first
// successful load it holds nothing and reports 0 x 0.
class PictureHolder {
 public:
  // True when the picture at `path` loaded and is now held.
  bool load(platform::Files& files, const std::string& path);

  bool empty() const { return !picture_.has_value(); }
  int width() const { return picture_ ? picture_->width : 0; }
  int height() const { return picture_ ? picture_->height : 0; }
  // The picture held, if any.
  const std::optional<PictureInfo>& picture() const { return picture_; }
  // Why the last load failed (meaningful after `load` returned false).
  LoadError lastError() const { return lastError_; }
  const std::string& lastErrorDetail() const { return lastErrorDetail_; }

 private:
  std::optional<PictureInfo> picture_;
  LoadError lastError_ = LoadError::NotAFile;
  std::string lastErrorDetail_;
};

}  // namespace tx::picture
