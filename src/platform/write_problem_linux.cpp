// The folder as the system sees it: stat for its existence, statvfs for a
// read-only mount and the room left, access() for the user's permission
// (which also reports a read-only file system).
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>

#include "platform/write_problem.h"

namespace tx::platform {

WriteProblem writeProblemOf(const std::string& folder, std::uint64_t bytesNeeded) {
  const std::string path = folder.empty() ? "." : folder;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return WriteProblem::Missing;
  struct statvfs disk {};
  const bool knowsDisk = ::statvfs(path.c_str(), &disk) == 0;
  if (knowsDisk && (disk.f_flag & ST_RDONLY)) return WriteProblem::ReadOnly;
  if (::access(path.c_str(), W_OK | X_OK) != 0) {
    if (errno == EROFS) return WriteProblem::ReadOnly;
    if (errno == EACCES || errno == EPERM) return WriteProblem::NoPermission;
  }
  if (knowsDisk) {
    // The blocks a user other than root may still fill (root's reserve aside).
    const std::uint64_t room = static_cast<std::uint64_t>(::geteuid() == 0 ? disk.f_bfree : disk.f_bavail) *
                               disk.f_frsize;
    if (room == 0 || room < bytesNeeded) return WriteProblem::DiskFull;
  }
  return WriteProblem::Unknown;
}

}  // namespace tx::platform
