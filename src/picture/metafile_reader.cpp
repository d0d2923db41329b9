// Windows metafiles. Both kinds are sequences of records, each starting with
// its own size, that must chain inside the file up to the end-of-file
// record; the header names the picture's extent in physical units, turned
// into pixels at the desktop's 96 pixels per inch:
//
// - WMF: only the placeable kind loads (the 22-byte header with the key
//   0x9AC6CDD7 and a sound checksum), since a plain metafile carries no size.
//   Size: the bounding box, in units of which `inch` make one inch. The
//   standard 18-byte header follows and then the records (size in 16-bit
//   words, at least 3; the end record has function 0). The header's total
//   size field is not trusted, as writers often get it wrong; the records
//   themselves must reach the end record inside the file.
// - EMF: the first record is the header (type 1) with the signature " EMF"
//   at offset 40 and the file's length in bytes. Size: the frame rectangle,
//   in 0.01 mm. Records: type and size in bytes (at least 8, a multiple of
//   4); the end record has type 14.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <vector>

#include "picture/decoders.h"

namespace tx::picture {

namespace {

constexpr int kPixelsPerInch = 96;

// Reads small record headers through a 64 KiB window, so that walking
// thousands of records costs few system calls and no buffer larger than the
// window.
class RecordCursor {
 public:
  RecordCursor(FileSource& file, std::uint64_t end) : file_(file), end_(std::min(end, file.size())) {}

  std::uint64_t end() const { return end_; }

  bool fetch(std::uint64_t offset, std::span<std::uint8_t> out) {
    if (offset > end_ || out.size() > end_ - offset) return false;
    if (offset < start_ || offset + out.size() > start_ + window_.size()) {
      start_ = offset;
      window_.resize(static_cast<std::size_t>(std::min<std::uint64_t>(kWindow, end_ - offset)));
      if (!file_.readAt(start_, window_)) return false;
    }
    std::copy_n(window_.begin() + static_cast<std::ptrdiff_t>(offset - start_), out.size(), out.begin());
    return true;
  }

 private:
  static constexpr std::uint64_t kWindow = 64 * 1024;
  FileSource& file_;
  std::uint64_t end_;
  std::uint64_t start_ = 0;
  std::vector<std::uint8_t> window_;
};

int pixelsFrom(std::int64_t extent, std::int64_t unitsPerInch) {
  const std::int64_t units = std::llabs(extent);
  return static_cast<int>((units * kPixelsPerInch + unitsPerInch / 2) / unitsPerInch);
}

// --- WMF ---

constexpr std::uint32_t kPlaceableKey = 0x9AC6CDD7;
constexpr std::size_t kPlaceableHeaderSize = 22;
constexpr std::size_t kMetaHeaderSize = 18;
constexpr std::uint16_t kMetaEof = 0x0000;

std::uint16_t placeableChecksum(std::span<const std::uint8_t> header) {
  std::uint16_t sum = 0;
  for (std::size_t at = 0; at < 20; at += 2) sum ^= le16(header, at);
  return sum;
}

void walkWmfRecords(RecordCursor& cursor, std::uint64_t at) {
  std::array<std::uint8_t, 6> record{};
  while (cursor.fetch(at, record)) {
    const std::uint64_t bytes = std::uint64_t{le32(record, 0)} * 2;
    if (le16(record, 4) == kMetaEof) return;
    require(bytes >= 6 && bytes <= cursor.end() - at, "metafile: record size outside the file");
    at += bytes;
  }
  throw BadPicture("metafile: records end before the end record");
}

// --- EMF ---

constexpr std::uint32_t kEmrHeader = 1;
constexpr std::uint32_t kEmrEof = 14;
constexpr std::uint32_t kEmfSignature = 0x464D4520;  // " EMF"
constexpr std::uint32_t kEmfVersion = 0x10000;
constexpr std::size_t kEmfHeaderSize = 88;  // up to the reference device's size in millimetres
constexpr std::int64_t kHundredthsOfMmPerInch = 2540;

void walkEmfRecords(RecordCursor& cursor) {
  std::array<std::uint8_t, 8> record{};
  std::uint64_t at = 0;
  while (cursor.fetch(at, record)) {
    const std::uint64_t bytes = le32(record, 4);
    require(bytes >= 8 && bytes % 4 == 0 && bytes <= cursor.end() - at, "enhanced metafile: record size outside the file");
    if (le32(record, 0) == kEmrEof) return;
    at += bytes;
  }
  throw BadPicture("enhanced metafile: records end before the end record");
}

}  // namespace

PictureSize readWmf(FileSource& file) {
  std::array<std::uint8_t, kPlaceableHeaderSize + kMetaHeaderSize> header{};
  require(file.readAt(0, header), "metafile: file shorter than its headers");
  require(le32(header, 0) == kPlaceableKey, "metafile: not a placeable metafile");
  require(le16(header, 20) == placeableChecksum(header), "metafile: placeable header checksum is wrong");
  const std::uint16_t unitsPerInch = le16(header, 14);
  require(unitsPerInch > 0, "metafile: zero units per inch");

  const auto meta = std::span(header).subspan(kPlaceableHeaderSize);
  const std::uint16_t type = le16(meta, 0);
  const std::uint16_t version = le16(meta, 4);
  require((type == 1 || type == 2) && le16(meta, 2) == kMetaHeaderSize / 2 && (version == 0x0100 || version == 0x0300),
          "metafile: bad metafile header");

  RecordCursor cursor(file, file.size());
  walkWmfRecords(cursor, kPlaceableHeaderSize + kMetaHeaderSize);
  return {pixelsFrom(std::int64_t{les16(header, 10)} - les16(header, 6), unitsPerInch),
          pixelsFrom(std::int64_t{les16(header, 12)} - les16(header, 8), unitsPerInch)};
}

PictureSize readEmf(FileSource& file) {
  std::array<std::uint8_t, kEmfHeaderSize> header{};
  require(file.readAt(0, header), "enhanced metafile: file shorter than its header");
  require(le32(header, 0) == kEmrHeader && le32(header, 40) == kEmfSignature,
          "enhanced metafile: no header record or signature");
  require(le32(header, 4) >= kEmfHeaderSize && le32(header, 44) == kEmfVersion, "enhanced metafile: bad header");
  const std::uint32_t totalBytes = le32(header, 48);
  require(totalBytes >= le32(header, 4) && totalBytes <= file.size(), "enhanced metafile: length outside the file");

  RecordCursor cursor(file, totalBytes);
  walkEmfRecords(cursor);
  return {pixelsFrom(std::int64_t{les32(header, 32)} - les32(header, 24), kHundredthsOfMmPerInch),
          pixelsFrom(std::int64_t{les32(header, 36)} - les32(header, 28), kHundredthsOfMmPerInch)};
}

}  // namespace tx::picture
