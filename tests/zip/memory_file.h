/*
 * Backs a platform file handle with a byte vector that the caller owns, so that records written
 * through a buffered stream land in that vector and can be read back from it. MemoryFile keeps one
 * position, which reads, writes and seeks all share. memoryStream wraps the handle in a
 * BufferedStream named "memory". Only a reference to the vector is kept, so the vector must
 * outlive the stream.
 */
#pragma once
// A platform file handle over a byte vector, so that the records and the
// buffered stream can be tested byte for byte without a disk.
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/files.h"
#include "zip/buffered_stream.h"

namespace tx::testing {

class MemoryFile : public tx::platform::FileHandle {
 public:
  explicit MemoryFile(std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}
  std::size_t read(std::span<std::uint8_t> buffer) override {
    // A read at or past the end returns 0 bytes. Otherwise it copies what is left, up to the
    // buffer's size: reading 10 bytes at position 95 of a 100-byte vector returns 5.
    const std::size_t n = pos_ >= bytes_.size() ? 0 : std::min(buffer.size(), bytes_.size() - pos_);
    std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(pos_), n, buffer.begin());
    pos_ += n;
    return n;
  }
  std::size_t write(std::span<const std::uint8_t> data) override {
    // A write past the end grows the vector first. Because resize zero-fills, a seek beyond the
    // end followed by a write leaves zeros in the gap.
    if (bytes_.size() < pos_ + data.size()) bytes_.resize(pos_ + data.size());
    std::copy(data.begin(), data.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(pos_));
    pos_ += data.size();
    return data.size();
  }
  std::uint64_t seek(std::int64_t offset, tx::platform::SeekFrom from) override {
    // The offset is added to 0, to the current position or to the size. For example, seek(-22,
    // End) on a 100-byte vector moves to 78.
    const std::int64_t base = from == tx::platform::SeekFrom::Begin ? 0
                              : from == tx::platform::SeekFrom::Current ? static_cast<std::int64_t>(pos_)
                                                                         : static_cast<std::int64_t>(bytes_.size());
    pos_ = static_cast<std::size_t>(base + offset);
    return pos_;
  }
  std::uint64_t position() override { return pos_; }
  std::uint64_t size() override { return bytes_.size(); }
  bool sync() override { return true; }
  bool close() override { return true; }

 private:
  std::vector<std::uint8_t>& bytes_;
  std::size_t pos_ = 0;
};

inline std::unique_ptr<tx::zip::BufferedStream> memoryStream(std::vector<std::uint8_t>& bytes) {
  return std::make_unique<tx::zip::BufferedStream>(std::make_unique<MemoryFile>(bytes), "memory");
}

}  // namespace tx::testing
