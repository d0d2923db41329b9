// The self-extractor's Linux face: files through POSIX calls, the program
// started with posix_spawn.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "byte_source.h"
#include "command.h"
#include "sfx_error.h"
#include "stub_files.h"

// POSIX leaves it to the program to declare environ; runCommand hands it to posix_spawn so the
// command gets the stub's own environment.
extern char** environ;

namespace tx::sfxstub {

namespace {

// Reads errno when called, so it must come before any other call that may change errno; FolderMark
// saves the text in `why` before close and unlink for that reason.
std::string systemError() { return std::strerror(errno); }

int fd(std::intptr_t handle) { return static_cast<int>(handle); }

// The mask can only be read by setting it, so it is set to 0 and put back at once.
mode_t currentUmask() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

constexpr const char* kPrivatePrefix = "puzzle-";
constexpr const char* kOwnerMark = ".owner";
constexpr std::time_t kUnmarkedGraceSeconds = 120;

// Whether `folder` is a folder of this user whose owner has gone: its mark
// is not locked by anyone, or it has none and has not changed for a while.
bool ownerGone(const std::string& folder) {
  struct stat st {};
  if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) return false;
  const int mark = ::open((folder + "/" + kOwnerMark).c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  // Only a missing mark falls back to the age test: a folder last changed 121 seconds ago counts
  // as gone, one changed 120 seconds ago does not. Any other failure to open keeps the folder.
  if (mark < 0) return errno == ENOENT && std::time(nullptr) - st.st_mtime > kUnmarkedGraceSeconds;
  // A shared lock is granted only while nobody holds the exclusive lock FolderMark takes; the lock
  // taken here is dropped by the close that follows.
  const bool unheld = ::flock(mark, LOCK_SH | LOCK_NB) == 0;
  ::close(mark);
  return unheld;
}

void sweepStaleFolders(const std::string& parent) {
  DIR* folder = ::opendir(parent.c_str());
  if (!folder) return;
  // Paths are gathered first and removed only after closedir, so the folder is not changed while
  // it is being read.
  std::vector<std::string> stale;
  while (const dirent* entry = ::readdir(folder)) {
    const std::string name = entry->d_name;
    // readdir also returns "." and "..", which the prefix test skips.
    if (name.starts_with(kPrivatePrefix) && ownerGone(parent + "/" + name)) stale.push_back(parent + "/" + name);
  }
  ::closedir(folder);
  for (const auto& path : stale) removeTree(path);
}

// The signal that asked the run to end, and the command running meanwhile.
volatile sig_atomic_t endingSignal = 0;
// Zero while no command runs; runCommand stores the child's pid here so passOn can forward a
// signal to it.
volatile sig_atomic_t runningCommand = 0;

void passOn(int signal) {
  // errno is saved and restored because kill inside the handler could overwrite the value the
  // interrupted code is about to read.
  const int saved = errno;
  // Only the first signal is kept, so endIfRequested ends the run as the first request asked.
  if (endingSignal == 0) endingSignal = signal;
  if (runningCommand > 0) ::kill(static_cast<pid_t>(runningCommand), signal);
  errno = saved;
}

}  // namespace

FolderMark::FolderMark(const std::string& folder) : handle_(-1) {
  const std::string mark = folder + "/" + kOwnerMark;
  // Made and locked under another name, so the mark never stands unheld.
  // Not closed on exec: the command the run starts holds it too.
  std::string pending = folder + "/.owner-XXXXXX";
  // mkstemp fills in the X's of `pending`; its descriptor lacks O_CLOEXEC, so the spawned command
  // inherits it.
  const int fd = ::mkstemp(pending.data());
  if (fd < 0) throw SfxError("cannot write in " + folder + ": " + systemError());
  const std::string pid = std::to_string(::getpid()) + "\n";
  // The lock is taken before the rename, so the mark appears under its final name already held and
  // ownerGone in another run never sees it free.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::write(fd, pid.data(), pid.size()) != static_cast<ssize_t>(pid.size()) ||
      ::rename(pending.c_str(), mark.c_str()) != 0) {
    const std::string why = systemError();
    ::close(fd);
    ::unlink(pending.c_str());
    throw SfxError("cannot write " + mark + ": " + why);
  }
  handle_ = fd;
}

// A flock lock belongs to the open file, shared with the command's inherited copy, so it is
// released only after both have closed it.
FolderMark::~FolderMark() { ::close(fd(handle_)); }

void catchTermination() {
  // sa_flags stays zero, so there is no SA_RESTART: an interrupted waitpid returns EINTR, which
  // runCommand loops on.
  struct sigaction action {};
  action.sa_handler = passOn;
  sigemptyset(&action.sa_mask);
  for (const int signal : {SIGTERM, SIGHUP, SIGINT}) ::sigaction(signal, &action, nullptr);
}

bool terminationRequested() { return endingSignal != 0; }

void endIfRequested() {
  // With the default action restored, raise ends the process killed by that same signal; _exit is
  // reached only if raise returns, giving e.g. 143 for SIGTERM (15).
  const int signal = endingSignal;
  if (signal == 0) return;
  ::signal(signal, SIG_DFL);
  ::raise(signal);
  ::_exit(128 + signal);
}

FileSource::FileSource(const std::string& path) : handle_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
  if (handle_ < 0) throw SfxError("cannot open " + path + ": " + systemError());
  struct stat st {};
  // Anything but a regular file is refused, since its fstat size would not describe readable
  // bytes.
  if (::fstat(fd(handle_), &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd(handle_));
    throw SfxError("cannot read " + path + ": not a regular file");
  }
  size_ = static_cast<std::uint64_t>(st.st_size);
}

FileSource::~FileSource() { ::close(fd(handle_)); }

bool FileSource::readAt(std::uint64_t offset, std::span<std::uint8_t> out) const {
  // Written as a subtraction so the sum cannot overflow: with size_ 100, offset 90 and 20 bytes
  // wanted, 20 > 10 returns false without reading.
  if (offset > size_ || out.size() > size_ - offset) return false;
  std::size_t done = 0;
  while (done < out.size()) {
    // pread uses no shared file position, which lets readAt stay const; short reads are continued
    // from `done`.
    const ssize_t n = ::pread(fd(handle_), out.data() + done, out.size() - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw SfxError("cannot read the self-extracting file: " + systemError());
    if (n == 0) return false;  // the file shrank under us
    done += static_cast<std::size_t>(n);
  }
  return true;
}

EntryKind entryKind(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return EntryKind::Missing;
  if (S_ISREG(st.st_mode)) return EntryKind::File;
  if (S_ISDIR(st.st_mode)) return EntryKind::Folder;
  return EntryKind::Other;
}

void makeFolder(const std::string& path) {
  if (::mkdir(path.c_str(), 0777) == 0) return;
  const int error = errno;
  // EEXIST is accepted only for a real folder; entryKind uses lstat, so a link to a folder still
  // throws.
  if (error == EEXIST && entryKind(path) == EntryKind::Folder) return;
  throw SfxError("cannot create the folder " + path + ": " +
                 (error == EEXIST ? std::string("a file or link of that name is in the way") : std::strerror(error)));
}

void makeFolders(const std::string& path) {
  if (path.empty()) return;
  // Starting at index 1 skips the leading "/": for "/a/b" the loop creates "/a", then substr with
  // npos gives "/a/b" and the loop ends.
  for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    const std::string sofar = path.substr(0, slash);
    // EEXIST is accepted for any entry on the way; the stat below follows links and checks that
    // the whole path ends at a folder.
    if (::mkdir(sofar.c_str(), 0777) != 0 && errno != EEXIST)
      throw SfxError("cannot create the folder " + sofar + ": " + systemError());
    if (slash == std::string::npos) break;
  }
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
    throw SfxError("cannot create the folder " + path + ": a file of that name is in the way");
}

std::string absolutePath(const std::string& path) {
  if (!path.empty() && path.front() == '/') return path;
  // getcwd fails when the current path needs more than 4096 bytes, which throws here.
  std::string here(4096, '\0');
  if (!::getcwd(here.data(), here.size())) throw SfxError("cannot tell the current folder: " + systemError());
  here.resize(std::strlen(here.c_str()));
  return path.empty() ? here : here + "/" + path;
}

std::string temporaryFolder() {
  // A relative TMPDIR would point elsewhere once the program runs in its own folder.
  const char* tmp = std::getenv("TMPDIR");
  // An empty TMPDIR is treated like an unset one.
  return absolutePath(tmp && *tmp ? tmp : "/tmp");
}

std::string makePrivateFolder(const std::string& parent) {
  // The sweep runs before the new folder exists, so it can never be a candidate; mkdtemp creates
  // it with mode 0700.
  sweepStaleFolders(parent);
  std::string pattern = parent + "/" + kPrivatePrefix + "XXXXXX";
  if (!::mkdtemp(pattern.data())) throw SfxError("cannot create a folder in " + parent + ": " + systemError());
  return pattern;
}

void removeTree(const std::string& path) {
  std::error_code ignored;
  // The error_code overload makes failures silent instead of throwing.
  std::filesystem::remove_all(path, ignored);  // never follows a link
}

ScratchFile::ScratchFile(const std::string& folder) : path_(folder + "/.rozuri32-XXXXXX") {
  // mkostemp creates the file with mode 0600, and O_CLOEXEC keeps it from the command.
  handle_ = ::mkostemp(path_.data(), O_CLOEXEC);
  if (handle_ < 0) throw SfxError("cannot write in " + folder + ": " + systemError());
  open_ = true;
}

ScratchFile::~ScratchFile() {
  close();
  // Runs after a throw too, so a scratch file that putInPlace never renamed does not stay behind.
  if (!committed_) ::unlink(path_.c_str());
}

void ScratchFile::close() {
  if (open_) ::close(fd(handle_));
  open_ = false;
}

void ScratchFile::write(std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd(handle_), bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    // A write of zero bytes counts as failure so the loop cannot spin.
    if (n <= 0) throw SfxError("cannot write " + path_ + ": " + systemError());
    bytes = bytes.subspan(static_cast<std::size_t>(n));
  }
}

void ScratchFile::putInPlace(const std::string& target) {
  // Widens mkostemp's 0600 to what a plain create would give: with umask 022, 0666 becomes 0644.
  // fchmod must come before the close.
  const bool written = ::fchmod(fd(handle_), 0666 & ~currentUmask()) == 0 && ::close(fd(handle_)) == 0;
  // Cleared even on failure so the destructor does not close the descriptor a second time.
  open_ = false;
  if (!written || ::rename(path_.c_str(), target.c_str()) != 0)
    throw SfxError("cannot write " + target + ": " + systemError());
  committed_ = true;
}

int runCommand(const std::string& folder, const std::vector<std::string>& argv) {
  if (argv.empty()) throw SfxError("the command line is empty");
  const std::string program = unpackedProgram(folder, argv[0]);
  // Execute rights wherever read rights are, as a freshly built program has.
  struct stat st {};
  // Each read bit shifted right by two is the matching execute bit: 0644 gives 0444 >> 2 = 0111,
  // so the mode becomes 0755.
  if (::stat(program.c_str(), &st) != 0 ||
      ::chmod(program.c_str(), (st.st_mode & 07777) | ((st.st_mode & (S_IRUSR | S_IRGRP | S_IROTH)) >> 2)) != 0)
    throw SfxError("cannot make " + program + " executable: " + systemError());

  std::vector<char*> args;
  for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  pid_t pid = 0;
  // By its full path: never a program of that name found elsewhere.
  const int rc = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn returns its error number instead of setting errno.
  if (rc != 0) throw SfxError("cannot run " + argv[0] + ": " + std::strerror(rc));
  // A request to end that came before the command was known is passed on now.
  runningCommand = pid;
  // Closes the gap between the spawn and the store to runningCommand, when passOn could not yet
  // forward.
  if (endingSignal != 0) ::kill(pid, endingSignal);

  int status = 0;
  // A forwarded signal interrupts waitpid with EINTR; the wait resumes until the command ends.
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      runningCommand = 0;
      throw SfxError("lost track of " + argv[0] + ": " + systemError());
    }
  }
  runningCommand = 0;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  // Reported the way shells do: a command killed by SIGKILL (9) gives 137.
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return 1;
}

}  // namespace tx::sfxstub
