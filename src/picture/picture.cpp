/*
 * Picks a decoder by the path's letter-case-folded extension and runs it to learn a picture's kind
 * and size. `loadPicture` first checks that a file exists at the path, then opens it, wraps it in
 * a FileSource and calls the decoder. It then rejects a size of no pixels. It turns BadPicture
 * into Malformed and platform::FileError into Unreadable, so neither exception leaves it.
 * `pictureKindForPath` uses the same lookup without touching the file, and `describe` gives a
 * fixed text for each LoadError.
 */
#include "picture/picture.h"

#include <array>

#include "picture/decoders.h"
#include "platform/paths.h"

namespace tx::picture {

namespace {

struct Decoder {
  std::string_view extension;  // lower case, without the dot
  PictureKind kind;
  PictureSize (*read)(FileSource&);
};

// Each extension appears once, so the first match in the loop below is the only one; "jpg" and
// "jpeg" share one reader.
constexpr std::array kDecoders{
    Decoder{"bmp", PictureKind::Bitmap, readBmp},
    Decoder{"jpg", PictureKind::Jpeg, readJpegHeader},
    Decoder{"jpeg", PictureKind::Jpeg, readJpegHeader},
    Decoder{"gif", PictureKind::Gif, readGif},
    Decoder{"png", PictureKind::Png, readPngHeader},
    Decoder{"ico", PictureKind::Icon, readIco},
    Decoder{"wmf", PictureKind::Metafile, readWmf},
    Decoder{"emf", PictureKind::EnhancedMetafile, readEmf},
};

const Decoder* decoderForPath(std::string_view path) {
  const std::string extension = paths::lowerAZ(paths::extensionOf(path));
  for (const Decoder& decoder : kDecoders) {
    if (decoder.extension == extension) return &decoder;
  }
  return nullptr;
}

}  // namespace

std::optional<PictureKind> pictureKindForPath(std::string_view path) {
  const Decoder* decoder = decoderForPath(path);
  if (!decoder) return std::nullopt;
  return decoder->kind;
}

PictureLoad loadPicture(platform::Files& files, const std::string& path) {
  const Decoder* decoder = decoderForPath(path);
  if (!decoder) return PictureLoad::failed(LoadError::NoDecoder, "no picture type for the extension of " + path);
  // Only regular files: a folder, a device or a pipe named like a picture
  // must not be opened (a pipe would block the read).
  if (!files.fileExists(path)) return PictureLoad::failed(LoadError::NotAFile, "no file at " + path);
  try {
    const auto handle = files.open(path, platform::OpenMode::Read);
    FileSource source(*handle);
    // The handle lives to the end of the try block, so the source stays backed by an open file for
    // the whole decoder call.
    const PictureSize size = decoder->read(source);
    // An empty file or a header of no width or height holds no picture.
    require(size.width > 0 && size.height > 0, "a picture of no pixels");
    return PictureLoad::loaded({decoder->kind, size.width, size.height, size.jpegCoefficientBytes});
  } catch (const BadPicture& bad) {
    // The detail is the decoder's own message, for example "icon: no images".
    return PictureLoad::failed(LoadError::Malformed, bad.what());
  } catch (const platform::FileError& error) {
    return PictureLoad::failed(LoadError::Unreadable, error.what());
  }
}

const char* describe(LoadError error) {
  switch (error) {
    case LoadError::NoDecoder: return "no decoder for the extension";
    case LoadError::NotAFile: return "no such file";
    case LoadError::Unreadable: return "the file cannot be read";
    case LoadError::Malformed: return "the file is not a valid picture";
  }
  // Reached only for a value outside the four named errors, such as one cast from an integer.
  return "unknown";
}

}  // namespace tx::picture
