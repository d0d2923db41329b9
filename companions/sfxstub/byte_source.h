#pragma once
// Random access to the bytes of a self-extracting file: either a buffer in
// memory (tests) or an open file read piece by piece (the stub reading itself),
// so that a large archive is never loaded whole.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "formats/little_endian.h"

namespace tx::sfxstub {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual std::uint64_t size() const = 0;
  // Fills `out` with the bytes at `offset`; false when they are not all there.
  virtual bool readAt(std::uint64_t offset, std::span<std::uint8_t> out) const = 0;
};

class BufferSource final : public ByteSource {
 public:
  explicit BufferSource(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  std::uint64_t size() const override { return bytes_.size(); }
  bool readAt(std::uint64_t offset, std::span<std::uint8_t> out) const override;

 private:
  std::span<const std::uint8_t> bytes_;
};

// A file opened for reading; each system's face implements it.
class FileSource final : public ByteSource {
 public:
  // Throws SfxError when the file cannot be opened.
  explicit FileSource(const std::string& path);
  ~FileSource() override;
  FileSource(const FileSource&) = delete;
  FileSource& operator=(const FileSource&) = delete;

  std::uint64_t size() const override { return size_; }
  bool readAt(std::uint64_t offset, std::span<std::uint8_t> out) const override;

 private:
  std::intptr_t handle_;  // a descriptor or a HANDLE, as the system's face has it
  std::uint64_t size_ = 0;
};

// `count` bytes at `offset`, checked against the source's size before any
// memory is taken; throws SfxError naming `what` when they lie past the end.
std::vector<std::uint8_t> readBytes(const ByteSource& source, std::uint64_t offset,
                                    std::uint64_t count, const char* what);

// Little-endian fields inside a record already read.
inline std::uint16_t le16(std::span<const std::uint8_t> b, std::size_t at) { return formats::readLE16(b, at); }
inline std::uint32_t le32(std::span<const std::uint8_t> b, std::size_t at) { return formats::readLE32(b, at); }

}  // namespace tx::sfxstub
