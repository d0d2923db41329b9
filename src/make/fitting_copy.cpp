/*
 * Decides whether a picture too large to play can be replaced by a scaled JPEG copy, names that
 * copy and words the question offering it, then makes and writes it. The caller checks
 * fittingCopyCures first, builds the path with fittingCopyPath, and asks with fittingCopyQuestion
 * before calling writeFittingCopy. Writing checks the copy against the same play limits as any
 * picture. It reuses an identical file already at the path, asks before replacing a different one,
 * and otherwise writes into a private folder beside the target and renames the file over it.
 */
#include "make/fitting_copy.h"

#include <algorithm>
#include <array>
#include <span>

#include "formats/picture_limits.h"
#include "make/write_failure.h"
#include "picture/scaled_copy.h"
#include "platform/paths.h"

namespace tx::make {

namespace {

// A progressive JPEG's decoder holds all its coefficients while the copy is
// made, whatever its scale: up to 1 GiB of them (a 350-megapixel photo at
// the usual colour sampling) is memory a desktop has for one moment.
constexpr std::int64_t kMaxCopiedCoefficientBytes = std::int64_t{1} << 30;

constexpr std::array kCopiedKinds{picture::PictureKind::Jpeg, picture::PictureKind::Png, picture::PictureKind::Gif,
                                  picture::PictureKind::Bitmap};

constexpr const char* kCopyCaption = "Scaled Copy Not Written";

// Sizes are compared first, so a file of another size is never read. A read failure counts as
// different bytes, which leads to the overwrite question rather than reuse.
bool sameBytes(platform::Files& files, const std::string& path, const std::string& bytes) {
  if (files.fileSize(path) != bytes.size()) return false;
  try {
    const auto existing = platform::readWholeFile(files, path);
    return std::equal(existing.begin(), existing.end(), bytes.begin(), bytes.end(),
                      [](std::uint8_t a, char b) { return a == static_cast<std::uint8_t>(b); });
  } catch (const platform::FileError&) {
    return false;
  }
}

}  // namespace

// Both must hold: the kind is one of the four listed, and the decoder's coefficient memory is at
// most 1 GiB.
bool fittingCopyCures(const picture::PictureInfo& info) {
  return std::find(kCopiedKinds.begin(), kCopiedKinds.end(), info.kind) != kCopiedKinds.end() &&
         info.jpegCoefficientBytes <= kMaxCopiedCoefficientBytes;
}

std::string fittingCopyPath(const std::string& picture, const std::string& outputFolder) {
  const std::string name = paths::fileNamePart(picture);
  const std::string extension = paths::extensionOf(name);
  // The extension comes without its dot, hence the extra one removed: "Cat.png" gives 7 - 3 - 1 =
  // 3 characters, "Cat", so output folder "out/" yields "out/Cat-scaled.jpg". A name without an
  // extension is its own stem.
  const std::string stem = extension.empty() ? name : name.substr(0, name.size() - extension.size() - 1);
  return outputFolder + stem + "-scaled.jpg";
}

std::string fittingCopyQuestion(const Refusal& tooLarge, const std::string& copyPath) {
  return tooLarge.text + "\r\n\r\nMake the puzzle from a copy scaled to fit, written as " + copyPath +
         "?  The picture itself stays as it is.";
}

FittingCopyOutcome writeFittingCopy(platform::Platform& platform, const std::string& picture,
                                    const std::string& copyPath) {
  auto& files = platform.files;
  std::string why;
  const auto copy = picture::fittingJpegCopy(files, picture, why);
  if (!copy) return {false, Refusal{"File: " + picture + " could not be scaled to fit: " + why, "Picture Too Large"}};
  // A copy scaled to fit may still fail the play limits; it is refused rather than written.
  if (!formats::picturePlayable(copy->width, copy->height))
    return {false, Refusal{"File: " + picture + " could not be scaled to fit: the copy came out " +
                               std::to_string(copy->width) + " x " + std::to_string(copy->height) + " pixels.",
                           "Picture Too Large"}};

  if (files.fileExists(copyPath)) {
    // Identical bytes are used as they stand, without asking and without rewriting.
    if (sameBytes(files, copyPath, copy->bytes)) return {true, {}};
    const auto answer = platform.ui.messageBox("File: " + copyPath + " already exists.  Overwrite?", "File Exists",
                                               platform::Buttons::YesNo, platform::Icon::Plain);
    // Any answer but Yes refuses the build, since the existing file would become the puzzle's
    // picture.
    if (answer != platform::Answer::Yes)
      return {false, Refusal{"File: " + copyPath + " was kept, so the puzzle was not made: its picture would be "
                                 "that file, not a copy of " + picture + ".  Rename or move it, or answer Yes.",
                             kCopyCaption}};
  }
  const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(copy->bytes.data()), copy->bytes.size());
  try {
    // The file is renamed from a folder beside the target, so the path holds either its old file
    // or the whole copy.
    const platform::PrivateFolder scratch(files, paths::folderPart(copyPath), ".tx-copy-");
    const std::string written = scratch.path() + paths::fileNamePart(copyPath);
    if (platform::writeWholeFile(files, written, bytes) && files.renameFile(written, copyPath)) return {true, {}};
  } catch (const platform::FileError&) {
    // No private folder beside the copy: its folder is missing or takes no files.
  }
  // Reached when the write or rename fails, or no private folder could be made.
  return {false, Refusal{notWrittenText(copyPath, bytes.size()), kCopyCaption}};
}

}  // namespace tx::make
