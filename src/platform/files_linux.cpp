/*
 * Implements the Linux side of NativeFiles over POSIX calls and std::filesystem, with the process
 * checks and the signal-time cleanup that go with it. Files opened by open come back as
 * PosixFileHandle objects, which own a descriptor and loop over partial reads and writes. lockFile
 * hands out FlockLock objects, and it retries until the descriptor it locked is still the file the
 * path names. RemovedOnKill guards write paths into a fixed table of slots. The first guard
 * installs a handler for SIGTERM, SIGINT and SIGHUP. That handler unlinks the files in the table,
 * then removes its folders, then re-raises the signal under the earlier action.
 */
#include "platform/files.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/owner_lock.h"
#include "platform/paths.h"

namespace fs = std::filesystem;

namespace tx::platform {

namespace {

// Adds a slash unless one already ends the string; an empty string becomes "/", which is why
// makeUnmarkedFolder puts "./" in place of an empty folder itself.
std::string withTrailingSlash(std::string folder) {
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

class PosixFileHandle final : public FileHandle {
 public:
  PosixFileHandle(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  ~PosixFileHandle() override { close(); }

  // Fills the buffer until it is full or the file ends (n == 0), so a short count means end of
  // file; interrupted calls are retried and any other error throws.
  std::size_t read(std::span<std::uint8_t> buffer) override {
    std::size_t done = 0;
    while (done < buffer.size()) {
      const ssize_t n = ::read(fd_, buffer.data() + done, buffer.size() - done);
      if (n < 0) {
        if (errno == EINTR) continue;
        throw FileError("Read error on " + path_ + ": " + std::strerror(errno), path_);
      }
      if (n == 0) break;
      done += static_cast<std::size_t>(n);
    }
    return done;
  }

  // Any failure ends the loop and returns the bytes written so far; the short count is the error
  // report, as writeWholeFile checks against bytes.size().
  std::size_t write(std::span<const std::uint8_t> data) override {
    std::size_t done = 0;
    while (done < data.size()) {
      const ssize_t n = ::write(fd_, data.data() + done, data.size() - done);
      if (n < 0) {
        if (errno == EINTR) continue;
        break;
      }
      if (n == 0) break;
      done += static_cast<std::size_t>(n);
    }
    return done;
  }

  std::uint64_t seek(std::int64_t offset, SeekFrom from) override {
    // Maps SeekFrom onto the lseek origins one to one.
    const int whence = from == SeekFrom::Begin ? SEEK_SET : from == SeekFrom::Current ? SEEK_CUR : SEEK_END;
    const off_t pos = ::lseek(fd_, offset, whence);
    if (pos < 0) throw FileError("Seek error on " + path_, path_);
    return static_cast<std::uint64_t>(pos);
  }

  std::uint64_t position() override { return seek(0, SeekFrom::Current); }

  std::uint64_t size() override {
    struct stat st {};
    if (::fstat(fd_, &st) != 0) throw FileError("Cannot read the size of " + path_, path_);
    return static_cast<std::uint64_t>(st.st_size);
  }

  // False after close, since close leaves fd_ at -1.
  bool sync() override { return fd_ >= 0 && ::fsync(fd_) == 0; }

  bool close() override {
    if (fd_ < 0) return true;
    const int rc = ::close(fd_);
    // Set to -1 even when close fails, so a second call or the destructor returns true without
    // closing a reused descriptor.
    fd_ = -1;
    return rc == 0;
  }

 private:
  int fd_;
  std::string path_;
};

}  // namespace

// The error_code overload turns a missing or unreadable path into false instead of an exception;
// links are followed.
bool NativeFiles::fileExists(const std::string& path) {
  if (path.empty()) return false;
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

bool NativeFiles::directoryExists(const std::string& path) {
  if (path.empty()) return false;
  std::error_code ec;
  return fs::is_directory(path, ec);
}

bool NativeFiles::copyFile(const std::string& from, const std::string& to, bool replace) {
  std::error_code ec;
  if (!fs::is_regular_file(from, ec)) return false;
  // Without replace, any entry at the target refuses the copy, a folder included.
  if (!replace && fs::exists(to, ec)) return false;
  const auto options = replace ? fs::copy_options::overwrite_existing : fs::copy_options::none;
  // copy_file can return false without an error when it skips, so both the result and ec must
  // agree.
  return fs::copy_file(from, to, options, ec) && !ec;
}

bool NativeFiles::deleteFile(const std::string& path) {
  if (path.empty()) return false;
  std::error_code ec;
  if (fs::is_directory(path, ec)) return false;
  return ::unlink(path.c_str()) == 0;
}

bool NativeFiles::renameFile(const std::string& from, const std::string& to) {
  // rename replaces the target in one step, but only within one file system.
  return ::rename(from.c_str(), to.c_str()) == 0;
}

std::optional<std::uint64_t> NativeFiles::fileSize(const std::string& path) {
  struct stat st {};
  // Only a regular file has a size here; a folder or a failed stat gives nullopt.
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return static_cast<std::uint64_t>(st.st_size);
}

std::optional<std::time_t> NativeFiles::lastWriteTime(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return st.st_mtime;
}

// For example a folder gives 0x10, a file this process may write gives 0x20, and a file it may not
// write gives 0x21; access checks with the real user id.
std::optional<std::uint32_t> NativeFiles::attributes(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  if (S_ISDIR(st.st_mode)) return attr::kDirectory;
  std::uint32_t bits = attr::kArchive;
  if (::access(path.c_str(), W_OK) != 0) bits |= attr::kReadOnly;
  return bits;
}

// Each read bit brings its execute bit, so 0644 becomes 0755 and 0600 becomes 0700; the 07777 mask
// keeps the file-type bits out of chmod.
bool NativeFiles::makeExecutable(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return false;
  mode_t mode = st.st_mode;
  if (mode & S_IRUSR) mode |= S_IXUSR;
  if (mode & S_IRGRP) mode |= S_IXGRP;
  if (mode & S_IROTH) mode |= S_IXOTH;
  return ::chmod(path.c_str(), mode & 07777) == 0;
}

std::vector<DirectoryEntry> NativeFiles::listDirectory(const std::string& folder) {
  std::vector<DirectoryEntry> entries;
  std::error_code ec;
  // The first error ends the listing, so an unreadable folder gives an empty list and a failure
  // midway a partial one.
  for (fs::directory_iterator it(folder.empty() ? "." : folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code typeError;
    // An entry whose type cannot be read counts as no folder.
    entries.push_back({it->path().filename().string(), it->is_directory(typeError)});
  }
  return entries;
}

std::string NativeFiles::temporaryFolder() {
  std::error_code ec;
  const auto dir = fs::temp_directory_path(ec);
  // Falls back to /tmp when the standard library cannot name a temporary folder.
  return withTrailingSlash(ec ? std::string("/tmp") : dir.string());
}

std::string NativeFiles::makeTemporaryFile(const std::string& folder, const std::string& prefix) {
  std::string pattern = withTrailingSlash(folder) + prefix + "XXXXXX";
  // mkstemp replaces the XXXXXX in place and creates the file with mode 0600; only the path is
  // kept, so the descriptor is closed.
  const int fd = ::mkstemp(pattern.data());
  if (fd < 0) throw FileError("Cannot create a temporary file in " + folder, folder);
  ::close(fd);
  return pattern;
}

std::string NativeFiles::makeUnmarkedFolder(const std::string& folder, const std::string& prefix) {
  std::string pattern = (folder.empty() ? std::string("./") : withTrailingSlash(folder)) + prefix + "XXXXXX";
  // mkdtemp makes the folder with mode 0700, whatever the umask.
  if (!::mkdtemp(pattern.data())) throw FileError("Cannot create a private folder in " + folder, folder);
  // The trailing "/" is part of the makePrivateFolder contract; windowsDirectory strips it again.
  return pattern + "/";
}

// Uses mkdir at the exact name instead of mkdtemp, so that claimName can tell a name already taken
// (EEXIST, a file there included) from a real failure.
bool NativeFiles::makeFolderNamed(const std::string& path) {
  if (::mkdir(path.c_str(), 0700) == 0) return true;
  if (errno == EEXIST) return false;
  throw FileError("Cannot create folder " + path, path);
}

bool NativeFiles::removeUnmarkedFolder(const std::string& folder) {
  std::error_code ec;
  // remove_all deletes symbolic links themselves without following them into their targets.
  fs::remove_all(folder, ec);
  return !ec;
}

std::string NativeFiles::resolveLinks(const std::string& path) {
  std::error_code ec;
  const auto real = fs::canonical(path, ec);
  // canonical fails when nothing exists at the path, which then comes back unchanged.
  return ec ? path : real.string();
}

bool NativeFiles::copyPermissions(const std::string& from, const std::string& to) {
  struct stat st {};
  return ::stat(from.c_str(), &st) == 0 && ::chmod(to.c_str(), st.st_mode & 07777) == 0;
}

std::string NativeFiles::programFile() {
  std::error_code ec;
  // The kernel's link to the running executable; the result is empty when it cannot be read.
  const auto self = fs::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : self.string();
}

std::string NativeFiles::programFolder() { return paths::folderPart(programFile()); }

NativeFiles::~NativeFiles() {
  // Removes the run folder only when windowsDirectory made one, and through removeFolder so that
  // its mark is dropped first.
  if (!windowsDirectory_.empty()) removeFolder(windowsDirectory_);
}

std::string NativeFiles::dataFolder() {
  std::string base;
  // XDG_CACHE_HOME wins, then HOME/.cache, then /tmp; with HOME=/home/a and no XDG_CACHE_HOME the
  // result is /home/a/.cache/tessellix. A failure to create the folder is ignored here.
  if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache && *cache) {
    base = cache;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    base = std::string(home) + "/.cache";
  } else {
    base = "/tmp";
  }
  const std::string folder = base + "/tessellix";
  std::error_code ec;
  fs::create_directories(folder, ec);
  return folder;
}

std::string NativeFiles::settingsFolder() {
  // A relative $XDG_CONFIG_HOME is invalid and is ignored.
  if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && config[0] == '/') return std::string(config) + "/tessellix";
  // For example HOME=/home/a with XDG_CONFIG_HOME unset or relative gives
  // /home/a/.config/tessellix.
  if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.config/tessellix";
  return {};
}

bool NativeFiles::makeFolders(const std::string& folder) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  // True also when the folder was already there.
  return fs::is_directory(folder, ec);
}

std::unique_ptr<FileHandle> NativeFiles::open(const std::string& path, OpenMode mode) {
  // O_CLOEXEC keeps the descriptor out of programs this one starts.
  int flags = O_CLOEXEC;
  switch (mode) {
    case OpenMode::Read: flags |= O_RDONLY; break;
    case OpenMode::ReadWrite: flags |= O_RDWR; break;
    case OpenMode::CreateTruncate: flags |= O_RDWR | O_CREAT | O_TRUNC; break;
    case OpenMode::CreateNew: flags |= O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW; break;
  }
  std::error_code ec;
  // A folder is refused with the usual open error, because open with O_RDONLY would succeed on
  // one.
  const bool isFolder = fs::is_directory(path, ec);
  // CreateNew files start owner-only; the others get 0666 less the umask.
  const mode_t permissions = mode == OpenMode::CreateNew ? 0600 : 0666;
  const int fd = isFolder ? -1 : ::open(path.c_str(), flags, permissions);
  if (fd < 0) {
    const bool creating = mode == OpenMode::CreateTruncate || mode == OpenMode::CreateNew;
    const char* verb = creating ? "Cannot create file " : "Cannot open file ";
    throw FileError(verb + path, path);
  }
  return std::make_unique<PosixFileHandle>(fd, path);
}

namespace {

class FlockLock : public FileLock {
 public:
  explicit FlockLock(int fd) : fd_(fd) {}
  ~FlockLock() override { ::close(fd_); }  // closing releases the lock

 private:
  int fd_;
};

}  // namespace

// Opens, blocks in flock, then compares device and inode of the locked descriptor with what the
// path names now; if an earlier holder renamed a new file over the path, it closes and locks the
// new file on the next turn.
std::unique_ptr<FileLock> NativeFiles::lockFile(const std::string& path) {
  for (;;) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) throw FileError("Cannot open file " + path, path);
    int locked;
    do {
      locked = ::flock(fd, LOCK_EX);
    } while (locked != 0 && errno == EINTR);
    struct stat held {}, named {};
    if (locked != 0 || ::fstat(fd, &held) != 0) {
      ::close(fd);
      throw FileError("Cannot lock file " + path, path);
    }
    // The holder before us may have renamed a new file over the path.
    if (::stat(path.c_str(), &named) == 0 && named.st_dev == held.st_dev && named.st_ino == held.st_ino)
      return std::make_unique<FlockLock>(fd);
    ::close(fd);
  }
}

int currentProcessId() { return static_cast<int>(::getpid()); }

// Ids of zero or less count as running, since kill would signal process groups for them. EPERM
// means the process exists but belongs to another user.
bool processRuns(int processId) {
  if (processId <= 0) return true;
  return ::kill(static_cast<pid_t>(processId), 0) == 0 || errno == EPERM;
}

namespace {

// The paths to remove on a signal live in fixed slots, so that the handler
// touches no allocator: it only unlinks, removes folders and re-raises.
constexpr int kKillSlots = 8;
// A path of this length or longer gets no slot.
constexpr std::size_t kKillPathMax = 4096;
struct KillSlot {
  // The handler reads these flags, so they are volatile sig_atomic_t.
  volatile sig_atomic_t used = 0;
  volatile sig_atomic_t folder = 0;
  char path[kKillPathMax] = {};
};
KillSlot killSlots[kKillSlots];
constexpr int kCaughtSignals[] = {SIGTERM, SIGINT, SIGHUP};
// Indexed like kCaughtSignals, holding each signal's action from before installation.
struct sigaction previousActions[3];

// All files go before any folder, so each folder is empty when rmdir reaches it. The re-raised
// signal stays blocked until the handler returns, then meets the restored action.
void removeOnKill(int signal) {
  for (const bool folders : {false, true})
    for (KillSlot& slot : killSlots)
      if (slot.used && static_cast<bool>(slot.folder) == folders) (folders ? ::rmdir : ::unlink)(slot.path);
  for (std::size_t i = 0; i < std::size(kCaughtSignals); ++i)
    if (kCaughtSignals[i] == signal) ::sigaction(signal, &previousActions[i], nullptr);
  ::raise(signal);
}

void installKillHandlers() {
  // A static local runs its initializer once, even when several threads create guards at once.
  static const bool installed = [] {
    struct sigaction action {};
    action.sa_handler = removeOnKill;
    sigemptyset(&action.sa_mask);
    for (const int signal : kCaughtSignals) sigaddset(&action.sa_mask, signal);
    for (std::size_t i = 0; i < std::size(kCaughtSignals); ++i) {
      ::sigaction(kCaughtSignals[i], nullptr, &previousActions[i]);
      // A signal the program was told to ignore stays ignored.
      if (previousActions[i].sa_handler != SIG_IGN) ::sigaction(kCaughtSignals[i], &action, nullptr);
    }
    return true;
  }();
  (void)installed;
}

}  // namespace

// slot_ stays -1 when the path is too long or all eight slots are taken; such a guard then does
// nothing.
RemovedOnKill::RemovedOnKill(const std::string& path, bool folder) : slot_(-1) {
  installKillHandlers();
  std::string text = path;
  // A folder given as "/x/run-ab12/" is stored as "/x/run-ab12", while "/" itself is kept.
  if (folder && text.size() > 1 && text.back() == '/') text.pop_back();
  if (text.size() >= kKillPathMax) return;
  for (int i = 0; i < kKillSlots; ++i) {
    KillSlot& slot = killSlots[i];
    if (slot.used) continue;
    // The path and its terminator are written before used is set, so the handler never meets a
    // half-copied path in a used slot.
    std::memcpy(slot.path, text.c_str(), text.size() + 1);
    slot.folder = folder;
    slot.used = 1;
    slot_ = i;
    return;
  }
}

RemovedOnKill::~RemovedOnKill() {
  // Freeing the slot is all that releases the guard; its path stays where it is.
  if (slot_ >= 0) killSlots[slot_].used = 0;
}

}  // namespace tx::platform
