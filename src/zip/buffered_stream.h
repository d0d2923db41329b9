#pragma once
// A file stream with an 8192-byte buffer over a platform file handle.
// Reads fill the buffer; writes collect in it and go to the file when it is
// full, on a seek and on close. A seek to the current position does not
// touch the file.
//
// A failed write-out is never swallowed: a write that cannot empty the full
// buffer raises ENotEnoughRoom, a seek that cannot raises ESeekError, and
// close() raises ENotEnoughRoom when the last write-out, the flush to the
// disk or the close itself fails. So a full disk always reaches the caller.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/files.h"

namespace tx::zip {

using tx::platform::SeekFrom;

class BufferedStream {
 public:
  static constexpr std::size_t kBufferSize = 8192;

  // `flushOnClose`: force the operating system to write the file to the
  // disk when it is closed.
  BufferedStream(std::unique_ptr<tx::platform::FileHandle> handle, std::string path, bool flushOnClose = false);
  // Closes quietly when close() was not called (the failure paths, which
  // delete the file anyway).
  ~BufferedStream();
  BufferedStream(const BufferedStream&) = delete;
  BufferedStream& operator=(const BufferedStream&) = delete;

  // Reads up to data.size() bytes; fewer only at the end of the file.
  std::size_t read(std::span<std::uint8_t> data);
  // Reads exactly data.size() bytes; false (position unspecified) when the
  // file ends first.
  bool readExact(std::span<std::uint8_t> data) { return read(data) == data.size(); }
  // Accepts all bytes or raises ENotEnoughRoom.
  std::size_t write(std::span<const std::uint8_t> data);
  std::uint64_t seek(std::int64_t offset, SeekFrom from = SeekFrom::Begin);
  std::uint64_t position() const { return bufferStart_ + cursor_; }
  std::uint64_t size();
  void close();
  bool isOpen() const { return handle_ != nullptr; }
  const std::string& path() const { return path_; }

 private:
  bool writeOut();
  void dropBuffer();

  std::unique_ptr<tx::platform::FileHandle> handle_;
  std::string path_;
  bool flushOnClose_;
  std::vector<std::uint8_t> buffer_;
  std::uint64_t bufferStart_ = 0;  // file position of buffer_[0]
  std::size_t bufferLength_ = 0;   // bytes read ahead, or bytes waiting to be written
  std::size_t cursor_ = 0;         // logical position within the buffer
  bool dirty_ = false;             // the buffer holds bytes waiting to be written
  std::uint64_t handlePosition_ = 0;
};

// Copies `count` bytes from the current position of `from` to `to`
// (everything up to the end when count is absent). Returns the bytes copied.
std::uint64_t copyStream(BufferedStream& from, BufferedStream& to, std::uint64_t count = UINT64_MAX);

}  // namespace tx::zip
