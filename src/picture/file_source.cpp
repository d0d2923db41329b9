/*
 * Reads at offsets for the header checks and reads sequentially for the library decoders. Bounds
 * are checked against the size taken at construction, and the sequential position is kept apart
 * from any offset reads.
 */
#include "picture/file_source.h"

#include <algorithm>

namespace tx::picture {

bool FileSource::readAt(std::uint64_t offset, std::span<std::uint8_t> buffer) {
  // The offset is tested first, so size_ - offset cannot wrap; with size 10, offset 8 and 3 bytes
  // asked, the read fails.
  if (offset > size_ || buffer.size() > size_ - offset) return false;
  file_.seek(static_cast<std::int64_t>(offset), platform::SeekFrom::Begin);
  return file_.read(buffer) == buffer.size();
}

std::optional<std::vector<std::uint8_t>> FileSource::readBlock(std::uint64_t offset, std::uint64_t length) {
  // Bounds are checked before allocating, so a huge length from a header never sizes the vector.
  if (offset > size_ || length > size_ - offset) return std::nullopt;
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(length));
  if (!readAt(offset, bytes)) return std::nullopt;
  return bytes;
}

std::size_t FileSource::readNext(std::span<std::uint8_t> buffer) {
  const std::uint64_t left = size_ - position_;
  const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), left));
  if (wanted == 0) return 0;
  // The seek is needed because readAt may have moved the file in between.
  file_.seek(static_cast<std::int64_t>(position_), platform::SeekFrom::Begin);
  const std::size_t got = file_.read(buffer.first(wanted));
  position_ += got;
  return got;
}

void FileSource::skip(std::uint64_t count) { position_ += std::min(count, size_ - position_); }

}  // namespace tx::picture
