#include "byte_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "sfx_error.h"

namespace tx::sfxstub {

bool BufferSource::readAt(std::uint64_t offset, std::span<std::uint8_t> out) const {
  if (offset > bytes_.size() || out.size() > bytes_.size() - offset) return false;
  // An empty buffer may have no storage at all, and memcpy wants valid
  // pointers even for zero bytes.
  if (out.empty()) return true;
  std::memcpy(out.data(), bytes_.data() + offset, out.size());
  return true;
}

FileSource::FileSource(const std::string& path) {
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) throw SfxError("cannot open " + path + ": " + std::strerror(errno));
  struct stat st {};
  if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd_);
    throw SfxError("cannot read " + path + ": not a regular file");
  }
  size_ = static_cast<std::uint64_t>(st.st_size);
}

FileSource::~FileSource() {
  if (fd_ >= 0) ::close(fd_);
}

bool FileSource::readAt(std::uint64_t offset, std::span<std::uint8_t> out) const {
  if (offset > size_ || out.size() > size_ - offset) return false;
  std::size_t done = 0;
  while (done < out.size()) {
    const ssize_t n = ::pread(fd_, out.data() + done, out.size() - done,
                              static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw SfxError(std::string("cannot read the self-extracting file: ") + std::strerror(errno));
    if (n == 0) return false;  // the file shrank under us
    done += static_cast<std::size_t>(n);
  }
  return true;
}

std::vector<std::uint8_t> readBytes(const ByteSource& source, std::uint64_t offset,
                                    std::uint64_t count, const char* what) {
  const std::uint64_t size = source.size();
  if (offset > size || count > size - offset)
    throw SfxError(std::string(what) + " lies beyond the end of the file");
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(count));
  if (!source.readAt(offset, bytes)) throw SfxError(std::string(what) + " could not be read");
  return bytes;
}

}  // namespace tx::sfxstub
