// The player's small files on Linux, through POSIX calls.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "system/small_files.h"

namespace tx::player {

namespace {

std::string systemReason() { return std::strerror(errno); }

// Closes a descriptor when it goes.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  // Closes now; false when closing reports an error (a full disk may show only here).
  bool close() {
    const int fd = fd_;
    fd_ = -1;
    return fd < 0 || ::close(fd) == 0;
  }

 private:
  int fd_;
};

bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

std::optional<std::string> readSmallFile(const std::string& path, std::size_t largest) {
  // O_NONBLOCK: opening a FIFO must not wait for a writer that never comes.
  const Descriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  struct stat status {};
  if (file.get() < 0 || ::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
  if (static_cast<std::uint64_t>(status.st_size) > largest) return std::nullopt;
  std::string bytes(static_cast<std::size_t>(status.st_size), '\0');
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::read(file.get(), bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::nullopt;
    done += static_cast<std::size_t>(n);
  }
  return bytes;
}

bool replaceWholeFile(const std::string& path, std::string_view bytes, std::string& why, FileAccess access) {
  std::string temporary = path + ".XXXXXX";
  Descriptor file(::mkostemp(temporary.data(), O_CLOEXEC));
  if (file.get() < 0) {
    why = "cannot write beside " + path + ": " + systemReason();
    return false;
  }
  // mkostemp gives 0600, right for a kept game; the maker's files are read
  // by the maker's own copies of them too, and its program runs.
  if (access != FileAccess::OwnerOnly) ::fchmod(file.get(), access == FileAccess::Program ? 0755 : 0644);
  const bool written = writeAll(file.get(), bytes);
  const bool closed = file.close();
  if (!written || !closed) {
    why = "cannot write " + temporary + ": " + systemReason();
    ::unlink(temporary.c_str());
    return false;
  }
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    why = "cannot replace " + path + ": " + systemReason();
    ::unlink(temporary.c_str());
    return false;
  }
  return true;
}

bool removeFile(const std::string& path) { return ::unlink(path.c_str()) == 0; }

bool isLink(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

void createFolders(const std::string& folder) {
  // Each prefix that ends before a separator, then the whole; those that
  // exist fail harmlessly.
  for (std::size_t at = 1; at <= folder.size(); ++at) {
    if (at < folder.size() && folder[at] != '/') continue;
    if (folder[at - 1] == '/') continue;
    ::mkdir(folder.substr(0, at).c_str(), 0777);
  }
}

}  // namespace tx::player
