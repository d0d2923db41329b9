/*
 * Implements a buffered stream whose one buffer serves reading or writing: while clean it holds
 * read-ahead, while dirty it holds bytes waiting to be written at bufferStart_. The logical
 * position is bufferStart_ + cursor_. handlePosition_ tracks where the handle really stands, so
 * the handle is moved only when that differs from bufferStart_. A read writes pending bytes out
 * first and a write drops read-ahead first; a seek either moves inside clean read-ahead or writes
 * out and restarts the buffer empty at the target.
 */
#include "zip/buffered_stream.h"

#include <algorithm>
#include <cstring>

#include "zip/zip_errors.h"

namespace tx::zip {

BufferedStream::BufferedStream(std::unique_ptr<tx::platform::FileHandle> handle, std::string path,
                               bool flushOnClose)
    : handle_(std::move(handle)), path_(std::move(path)), flushOnClose_(flushOnClose), buffer_(kBufferSize) {
  handlePosition_ = handle_->position();
  bufferStart_ = handlePosition_;
}

BufferedStream::~BufferedStream() {
  if (!handle_) return;
  try {
    // Anything writeOut raises is dropped so the destructor never throws, and the handle is closed
    // either way.
    writeOut();
  } catch (...) {
  }
  handle_->close();
}

void BufferedStream::dropBuffer() {
  // The next buffer starts at the logical position; for read-ahead with the cursor mid-buffer, say
  // bufferStart_ 8192 and cursor_ 100, it starts at 8292 and the unread bytes are discarded.
  bufferStart_ += cursor_;
  bufferLength_ = 0;
  cursor_ = 0;
  dirty_ = false;
}

bool BufferedStream::writeOut() {
  if (!dirty_) return true;
  if (bufferLength_ > 0) {
    if (handlePosition_ != bufferStart_) handlePosition_ = handle_->seek(static_cast<std::int64_t>(bufferStart_), SeekFrom::Begin);
    const std::size_t written = handle_->write(std::span(buffer_.data(), bufferLength_));
    handlePosition_ += written;
    // A short write returns with the buffer still dirty and in place; the callers turn false into
    // an exception.
    if (written != bufferLength_) return false;
  }
  dropBuffer();
  return true;
}

std::size_t BufferedStream::read(std::span<std::uint8_t> data) {
  // Pending bytes go to the file first so the read sees what was written.
  if (dirty_ && !writeOut()) throw ENotEnoughRoom();
  std::size_t done = 0;
  while (done < data.size()) {
    if (cursor_ < bufferLength_) {
      const std::size_t n = std::min(data.size() - done, bufferLength_ - cursor_);
      std::memcpy(data.data() + done, buffer_.data() + cursor_, n);
      cursor_ += n;
      done += n;
      continue;
    }
    dropBuffer();
    if (handlePosition_ != bufferStart_) handlePosition_ = handle_->seek(static_cast<std::int64_t>(bufferStart_), SeekFrom::Begin);
    const std::size_t wanted = data.size() - done;
    // Example: reading 10000 bytes with the buffer empty goes straight into the caller's span;
    // reading 5000 fills the buffer with up to 8192 and copies from it.
    if (wanted >= kBufferSize) {
      // Large reads bypass the buffer.
      const std::size_t n = handle_->read(data.subspan(done));
      handlePosition_ += n;
      bufferStart_ += n;
      done += n;
      break;
    }
    bufferLength_ = handle_->read(buffer_);
    handlePosition_ += bufferLength_;
    // Zero bytes from the handle means the file has ended, so fewer bytes than asked come back.
    if (bufferLength_ == 0) break;
  }
  return done;
}

std::size_t BufferedStream::write(std::span<const std::uint8_t> data) {
  if (!dirty_) {
    // Leave reading: the file position is the logical position.
    dropBuffer();
    dirty_ = true;
  }
  std::size_t done = 0;
  while (done < data.size()) {
    // Only with nothing buffered: bytes already in the buffer must reach the file before these.
    if (cursor_ == 0 && data.size() - done >= kBufferSize) {
      // Large writes bypass the buffer.
      if (handlePosition_ != bufferStart_) handlePosition_ = handle_->seek(static_cast<std::int64_t>(bufferStart_), SeekFrom::Begin);
      const std::size_t n = handle_->write(data.subspan(done));
      handlePosition_ += n;
      bufferStart_ += n;
      // bufferStart_ has advanced by what was actually written, so the position still matches the
      // file when this raises.
      if (n != data.size() - done) throw ENotEnoughRoom();
      return data.size();
    }
    // Example: cursor_ 8000 and 500 bytes copies 192, fills the buffer and writes it out; the
    // other 308 start a fresh buffer at cursor 0.
    const std::size_t n = std::min(data.size() - done, kBufferSize - cursor_);
    std::memcpy(buffer_.data() + cursor_, data.data() + done, n);
    cursor_ += n;
    bufferLength_ = std::max(bufferLength_, cursor_);
    done += n;
    if (cursor_ == kBufferSize) {
      if (!writeOut()) throw ENotEnoughRoom();
      dirty_ = true;  // still writing: what follows collects in the buffer
    }
  }
  return done;
}

std::uint64_t BufferedStream::seek(std::int64_t offset, SeekFrom from) {
  std::int64_t base = 0;
  if (from == SeekFrom::Current) base = static_cast<std::int64_t>(position());
  if (from == SeekFrom::End) base = static_cast<std::int64_t>(size());
  const std::int64_t target = base + offset;
  if (target < 0) throw ESeekError();
  const auto where = static_cast<std::uint64_t>(target);
  // Returns before any write-out, so a seek to where the stream already stands costs no file
  // access.
  if (where == position()) return where;
  if (dirty_) {
    if (!writeOut()) throw ESeekError();
  } else if (where >= bufferStart_ && where <= bufferStart_ + bufferLength_) {
    cursor_ = static_cast<std::size_t>(where - bufferStart_);
    return where;
  }
  // The handle itself is not moved here; handlePosition_ now differs from bufferStart_, so the
  // next read or write-out seeks.
  bufferStart_ = where;
  bufferLength_ = 0;
  cursor_ = 0;
  return where;
}

std::uint64_t BufferedStream::size() {
  const std::uint64_t onDisk = handle_->size();
  // Dirty bytes may lie past the file's end on disk, making the stream longer than the file.
  return dirty_ ? std::max(onDisk, bufferStart_ + bufferLength_) : onDisk;
}

void BufferedStream::close() {
  if (!handle_) return;
  bool ok = writeOut();
  if (ok && flushOnClose_) ok = handle_->sync();
  // close() is called first so the handle closes even after a failed write-out or sync; the error
  // is raised only after the handle is released.
  ok = handle_->close() && ok;
  handle_.reset();
  if (!ok) throw ENotEnoughRoom();
}

std::uint64_t copyStream(BufferedStream& from, BufferedStream& to, std::uint64_t count) {
  // Copies through a 32768-byte chunk, four times the stream's buffer, so each read skips that
  // buffer and goes straight to the handle.
  std::vector<std::uint8_t> chunk(BufferedStream::kBufferSize * 4);
  std::uint64_t copied = 0;
  while (copied < count) {
    const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(chunk.size(), count - copied));
    const std::size_t n = from.read(std::span(chunk.data(), want));
    // The source has ended: fewer than count bytes are copied, which is how the default count
    // copies everything that remains.
    if (n == 0) break;
    to.write(std::span(chunk.data(), n));
    copied += n;
  }
  return copied;
}

}  // namespace tx::zip
