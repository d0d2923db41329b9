/*
 * Bounds-checked reads from a byte source: BufferSource copies from a span it does not own, and
 * readBytes turns an out-of-range request into a Damaged error.
 */
#include "byte_source.h"

#include <cstring>

#include "sfx_error.h"

namespace tx::sfxstub {

bool BufferSource::readAt(std::uint64_t offset, std::span<std::uint8_t> out) const {
  // Testing offset first keeps bytes_.size() - offset from wrapping; an empty read at offset ==
  // size succeeds without copying.
  if (offset > bytes_.size() || out.size() > bytes_.size() - offset) return false;
  if (!out.empty()) std::memcpy(out.data(), bytes_.data() + offset, out.size());
  return true;
}

std::vector<std::uint8_t> readBytes(const ByteSource& source, std::uint64_t offset,
                                    std::uint64_t count, const char* what) {
  const std::uint64_t size = source.size();
  // A range past the end is reported as a damaged file, while a read that fails inside the range
  // is a plain failure.
  if (offset > size || count > size - offset)
    throw damagedFile(std::string(what) + " lies beyond the end of the file");
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(count));
  if (!source.readAt(offset, bytes)) throw SfxError(std::string(what) + " could not be read");
  return bytes;
}

}  // namespace tx::sfxstub
