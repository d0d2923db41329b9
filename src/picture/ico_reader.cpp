// Windows icons: a 6-byte directory header, one 16-byte entry per image, and
// the images themselves, each a device-independent bitmap (its height
// counting the colour and the mask rows) or a PNG stream. Every entry must
// point inside the file. Like the desktop, which shows an icon at its
// large-icon size, the reported size is that of the image nearest to 32 x 32
// (the deepest colours and then the earliest entry winning ties).
#include <algorithm>
#include <array>
#include <cstdlib>

#include "picture/decoders.h"

namespace tx::picture {

namespace {

constexpr std::size_t kDirectoryHeaderSize = 6;
constexpr std::size_t kEntrySize = 16;
constexpr int kDesktopIconSize = 32;
constexpr std::array<std::uint8_t, 8> kPngSignature{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

struct IconEntry {
  int width = 0;
  int height = 0;
  int bitCount = 0;
  std::uint32_t bytes = 0;
  std::uint32_t offset = 0;
};

IconEntry parseEntry(std::span<const std::uint8_t> e) {
  // A stored 0 stands for 256 pixels.
  return {e[0] == 0 ? 256 : e[0], e[1] == 0 ? 256 : e[1], le16(e, 6), le32(e, 8), le32(e, 12)};
}

bool closerToDesktopSize(const IconEntry& a, const IconEntry& b) {
  const int distanceA = std::abs(a.width - kDesktopIconSize) + std::abs(a.height - kDesktopIconSize);
  const int distanceB = std::abs(b.width - kDesktopIconSize) + std::abs(b.height - kDesktopIconSize);
  if (distanceA != distanceB) return distanceA < distanceB;
  return a.bitCount > b.bitCount;
}

// The chosen image must start like an image: a PNG signature, or a 40-byte
// bitmap info header whose colour rows fit in the entry's bytes.
void checkImage(FileSource& file, const IconEntry& entry) {
  std::array<std::uint8_t, 40> head{};
  if (entry.bytes >= kPngSignature.size()) {
    require(file.readAt(entry.offset, std::span(head).first(kPngSignature.size())), "icon: image cut short");
    if (std::equal(kPngSignature.begin(), kPngSignature.end(), head.begin())) return;
  }
  require(entry.bytes >= head.size() && file.readAt(entry.offset, head), "icon: image header cut short");
  require(le32(head, 0) == head.size(), "icon: image is neither a bitmap nor a PNG stream");
  const std::int64_t width = les32(head, 4);
  const std::int64_t doubledHeight = les32(head, 8);
  const std::uint32_t bitCount = le16(head, 14);
  require(width > 0 && doubledHeight > 0, "icon: empty or negative image size");
  require(bitCount == 1 || bitCount == 4 || bitCount == 8 || bitCount == 16 || bitCount == 24 || bitCount == 32,
          "icon: unsupported bit depth");
  const std::uint64_t colours = bitCount <= 8 ? (std::uint64_t{1} << bitCount) : 0;
  const std::uint64_t stride = (static_cast<std::uint64_t>(width) * bitCount + 31) / 32 * 4;
  const std::uint64_t colourRows = stride * static_cast<std::uint64_t>(doubledHeight / 2);
  require(head.size() + colours * 4 + colourRows <= entry.bytes, "icon: image bits cut short");
}

}  // namespace

PictureSize readIco(FileSource& file) {
  std::array<std::uint8_t, kDirectoryHeaderSize> header{};
  require(file.readAt(0, header), "icon: file shorter than its header");
  require(le16(header, 0) == 0 && le16(header, 2) == 1, "icon: not an icon directory");
  const std::uint16_t count = le16(header, 4);
  require(count > 0, "icon: no images");

  const std::uint64_t directoryEnd = kDirectoryHeaderSize + std::uint64_t{count} * kEntrySize;
  const auto directory = file.readBlock(kDirectoryHeaderSize, directoryEnd - kDirectoryHeaderSize);
  require(directory.has_value(), "icon: directory cut short");

  IconEntry best;
  for (std::size_t i = 0; i < count; ++i) {
    const IconEntry entry = parseEntry(std::span(*directory).subspan(i * kEntrySize, kEntrySize));
    require(entry.bytes > 0 && entry.offset >= directoryEnd && entry.offset <= file.size() &&
                entry.bytes <= file.size() - entry.offset,
            "icon: image outside the file");
    if (i == 0 || closerToDesktopSize(entry, best)) best = entry;
  }
  checkImage(file, best);
  return {best.width, best.height};
}

}  // namespace tx::picture
