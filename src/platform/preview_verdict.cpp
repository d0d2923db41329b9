#include "platform/preview_verdict.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "formats/jpeg_scans.h"
#include "formats/picture_header.h"

namespace tx::platform {

namespace {

constexpr std::size_t kFirstRead = 64 * 1024;

// Reads into `bytes` until it holds `wanted` bytes or the file ends.
void readUpTo(FileHandle& file, std::vector<std::uint8_t>& bytes, std::size_t wanted) {
  std::size_t have = bytes.size();
  bytes.resize(wanted);
  while (have < wanted) {
    const std::size_t got = file.read(std::span(bytes).subspan(have));
    if (got == 0) break;
    have += got;
  }
  bytes.resize(have);
}

// The scans of the JPEG whose first bytes are `start`, counted on through
// the rest of the file; stops as soon as there are too many.
std::int64_t jpegScans(FileHandle& file, std::span<const std::uint8_t> start) {
  formats::JpegScanCounter counter;
  counter.feed(start);
  std::vector<std::uint8_t> piece(kFirstRead);
  while (!counter.ended() && formats::jpegScansPlayable(counter.scans())) {
    const std::size_t got = file.read(piece);
    if (got == 0) break;
    counter.feed(std::span(piece).first(got));
  }
  return counter.scans();
}

}  // namespace

PreviewVerdict previewVerdict(Files& files, const std::string& path) {
  try {
    // Only regular files: a pipe named like a picture would block the read.
    if (!files.fileExists(path)) return PreviewVerdict::NotAPicture;
    const auto file = files.open(path, OpenMode::Read);
    std::vector<std::uint8_t> bytes;
    std::optional<formats::PictureHeader> header;
    // Most headers lie in the first kilobytes; a JPEG's may follow large
    // metadata, and a metafile's records are walked to their end.
    for (std::size_t wanted = kFirstRead;; wanted = std::min(wanted * 4, kPreviewHeaderBytes)) {
      const std::size_t before = bytes.size();
      readUpTo(*file, bytes, wanted);
      header = formats::readPictureHeader(bytes);
      if (header || bytes.size() < wanted || bytes.size() == before || wanted == kPreviewHeaderBytes) break;
    }
    if (!header) return PreviewVerdict::NotAPicture;
    if (!formats::headerPlayable(*header)) return PreviewVerdict::TooLarge;
    // The makers refuse it as damage, which decoders read in different ways.
    if (header->gifControlDamaged) return PreviewVerdict::NotAPicture;
    if (header->format == formats::PictureFormat::Jpeg && !formats::jpegScansPlayable(jpegScans(*file, bytes)))
      return PreviewVerdict::TooLarge;
    return PreviewVerdict::Shown;
  } catch (const FileError&) {
    return PreviewVerdict::NotAPicture;
  }
}

}  // namespace tx::platform
