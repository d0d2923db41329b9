#pragma once
// The file of one load as the decoders see it: its size, reads at an offset,
// and little-endian fields out of the bytes read. Every read is checked
// against the file's size first, so a length taken from a header never
// allocates more than the file holds.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "formats/little_endian.h"
#include "platform/files.h"

namespace tx::picture {

class FileSource {
 public:
  explicit FileSource(platform::FileHandle& file) : file_(file), size_(file.size()) {}

  std::uint64_t size() const { return size_; }

  // Fills `buffer` from `offset`; false when the file ends first.
  // Throws platform::FileError when the system fails the read.
  bool readAt(std::uint64_t offset, std::span<std::uint8_t> buffer);

  // `length` bytes from `offset`, or nothing when they are not all in the file.
  std::optional<std::vector<std::uint8_t>> readBlock(std::uint64_t offset, std::uint64_t length);

  // Sequential reading for the library decoders: up to `buffer.size()` bytes
  // from the current position; fewer only at the end of the file.
  std::size_t readNext(std::span<std::uint8_t> buffer);
  // Moves the current position forward (never past the end).
  void skip(std::uint64_t count);

 private:
  platform::FileHandle& file_;
  std::uint64_t size_;
  std::uint64_t position_ = 0;
};

// Little-endian fields at an offset of bytes already read (the caller has
// checked that the bytes are there).
inline std::uint16_t le16(std::span<const std::uint8_t> b, std::size_t at) { return formats::readLE16(b, at); }
inline std::uint32_t le32(std::span<const std::uint8_t> b, std::size_t at) { return formats::readLE32(b, at); }
inline std::int16_t les16(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::int16_t>(le16(b, at));
}
inline std::int32_t les32(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::int32_t>(le32(b, at));
}

}  // namespace tx::picture
