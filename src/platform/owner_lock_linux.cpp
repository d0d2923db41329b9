// The Linux face of the owner marks: an flock(2) lock on the mark, which
// the kernel releases when the last descriptor of its owner closes.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "platform/files.h"
#include "platform/owner_lock.h"

namespace tx::platform {

namespace {

std::string withTrailingSlash(std::string folder) {
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

}  // namespace

OwnerLock::OwnerLock(const std::string& folder) : handle_(-1) {
  const std::string base = withTrailingSlash(folder);
  const std::string mark = base + kOwnerMark;
  std::string pending = base + ".owner-XXXXXX";
  const int fd = ::mkostemp(pending.data(), O_CLOEXEC);
  if (fd < 0) throw FileError("Cannot create file " + mark, mark);
  const std::string pid = std::to_string(::getpid()) + "\n";
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::write(fd, pid.data(), pid.size()) != static_cast<ssize_t>(pid.size()) ||
      ::rename(pending.c_str(), mark.c_str()) != 0) {
    ::close(fd);
    ::unlink(pending.c_str());
    throw FileError("Cannot create file " + mark, mark);
  }
  handle_ = fd;
}

OwnerLock::~OwnerLock() { ::close(static_cast<int>(handle_)); }

bool ownerGone(const std::string& folder, bool unmarkedMayGo) {
  struct stat st {};
  if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) return false;
  const std::string mark = withTrailingSlash(folder) + kOwnerMark;
  const int fd = ::open(mark.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return unmarkedMayGo && errno == ENOENT && std::time(nullptr) - st.st_mtime > kUnmarkedGraceSeconds;
  const bool unheld = ::flock(fd, LOCK_SH | LOCK_NB) == 0;
  ::close(fd);
  return unheld;
}

}  // namespace tx::platform
