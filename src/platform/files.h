#pragma once
// The file services the program takes from its platform: tests, copies and
// deletions, sizes and times, temporary names, the program folder, the
// Windows-directory stand-in, and raw file handles for byte-level work.
//
// `Files` is an interface whose real face is `NativeFiles`, built for Linux
// or for Windows. Tests derive from `NativeFiles` to move the
// program folder or the Windows directory into a sandbox, or to make writes
// fail (see SandboxFiles in the test faces).
#include <cstdint>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace tx::platform {

class OwnerLock;

// An operating-system error on a named file.
class FileError : public std::runtime_error {
 public:
  FileError(const std::string& what, std::string path) : std::runtime_error(what), path_(std::move(path)) {}
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

enum class OpenMode {
  Read,            // existing file, reading only
  ReadWrite,       // existing file, reading and writing
  CreateTruncate,  // create or empty the file, reading and writing
  CreateNew,       // create a new file readable by its owner alone; fails when
                   // anything stands at the path, a symbolic link included
};

enum class SeekFrom { Begin, Current, End };

// An exclusive lock on a file among the programs that ask for one (others
// may still read and write): held until the object goes.
class FileLock {
 public:
  virtual ~FileLock() = default;
};

// An open file. Reads and writes move one shared position. Failures of the
// operating system are reported, never hidden: `read` throws FileError,
// `write` returns fewer bytes than asked, `close` returns false.
class FileHandle {
 public:
  virtual ~FileHandle() = default;
  virtual std::size_t read(std::span<std::uint8_t> buffer) = 0;
  virtual std::size_t write(std::span<const std::uint8_t> data) = 0;
  // Returns the new position; throws FileError when the seek fails.
  virtual std::uint64_t seek(std::int64_t offset, SeekFrom from) = 0;
  virtual std::uint64_t position() = 0;
  virtual std::uint64_t size() = 0;
  // Forces written data to the disk (fsync). False on failure.
  virtual bool sync() = 0;
  // Closes the handle; false when the operating system reports an error.
  // Calling it twice is harmless.
  virtual bool close() = 0;
};

// File attribute bits as the zip format stores them.
namespace attr {
inline constexpr std::uint32_t kReadOnly = 0x01;
inline constexpr std::uint32_t kDirectory = 0x10;
inline constexpr std::uint32_t kArchive = 0x20;
}  // namespace attr

struct DirectoryEntry {
  std::string name;  // file name only
  bool isDirectory = false;
};

class Files {
 public:
  virtual ~Files() = default;

  // A regular file (or a link to one) exists at the path. Folders do not count.
  virtual bool fileExists(const std::string& path) = 0;
  virtual bool directoryExists(const std::string& path) = 0;
  // Copies a file; with `replace` false an existing target makes it fail.
  virtual bool copyFile(const std::string& from, const std::string& to, bool replace) = 0;
  virtual bool deleteFile(const std::string& path) = 0;
  // Renames (moves) a file, replacing the target atomically on one file system.
  virtual bool renameFile(const std::string& from, const std::string& to) = 0;
  virtual std::optional<std::uint64_t> fileSize(const std::string& path) = 0;
  // Last-write time in seconds since the epoch.
  virtual std::optional<std::time_t> lastWriteTime(const std::string& path) = 0;
  // 0x20 for a file, plus 0x01 when it may not be written; 0x10 for a folder.
  virtual std::optional<std::uint32_t> attributes(const std::string& path) = 0;
  // Gives the file's owner, group and others the execute bits their read bits allow.
  virtual bool makeExecutable(const std::string& path) = 0;
  virtual std::vector<DirectoryEntry> listDirectory(const std::string& folder) = 0;

  // The user's temporary folder, ending in a separator ("/"; on Windows "\").
  virtual std::string temporaryFolder() = 0;
  // Creates a new empty file "<folder><prefix>XXXXXX" with a unique name and
  // returns its path; throws FileError when it cannot.
  virtual std::string makeTemporaryFile(const std::string& folder, const std::string& prefix) = 0;
  // Creates a new folder "<folder><prefix>XXXXXX" that only its owner may
  // enter and returns its path, ending in a separator; an empty `folder` is the
  // current folder. Throws FileError when it cannot. For the folders of
  // scratch work (files.cpp names them) the real face marks the folder as
  // this program's until removeFolder, and first removes the folders of that
  // kind in that place whose owners were killed (owner_lock.h).
  virtual std::string makePrivateFolder(const std::string& folder, const std::string& prefix) = 0;
  // Removes a folder with everything in it (links are removed, never followed).
  virtual bool removeFolder(const std::string& folder) = 0;
  // Claims `name` in `folder` for this program: makes the folder
  // ".tx-making-<name>" there, marked as this program's (owner_lock.h), and
  // returns it (ending in a separator) until removeFolder lets it go. Empty
  // when another program that runs holds the claim; one whose owner has
  // gone is taken over. Throws FileError when no folder can be made there.
  virtual std::string claimName(const std::string& folder, const std::string& name) = 0;
  // The path with every symbolic link in it followed; the path itself when
  // nothing exists there.
  virtual std::string resolveLinks(const std::string& path) = 0;
  // Gives `to` the permission bits of `from` (the execute bits included).
  virtual bool copyPermissions(const std::string& from, const std::string& to) = 0;
  // The folder of the running program file, ending in a separator.
  virtual std::string programFolder() = 0;
  // The running program's own file.
  virtual std::string programFile() = 0;
  // The stand-in for the Windows directory: a private folder of this
  // running program, made when first asked for; no trailing "/".
  virtual std::string windowsDirectory() = 0;
  // The folder of the user's settings for this program, not made here and
  // without a separator at the end: $XDG_CONFIG_HOME/tessellix on Linux
  // (~/.config/tessellix when that is unset or not a full path),
  // %APPDATA%\Tessellix on Windows. Empty when no such folder can be named.
  virtual std::string settingsFolder() = 0;
  // Makes the folder and any folder missing above it; true when it exists
  // afterwards.
  virtual bool makeFolders(const std::string& folder) = 0;

  // Opens a file; throws FileError ("Cannot open file <path>" or
  // "Cannot create file <path>") when the operating system refuses.
  virtual std::unique_ptr<FileHandle> open(const std::string& path, OpenMode mode) = 0;

  // Waits for the exclusive lock of the existing file at `path`. The lock
  // is on the file the path names when it is granted: when another holder
  // renamed a new file over the path meanwhile, that new file is locked
  // (on Linux a lock on the file, on Windows one on its full path, which
  // leaves the file free to be replaced). Throws FileError when the file
  // cannot be opened or locked.
  virtual std::unique_ptr<FileLock> lockFile(const std::string& path) = 0;
};

// The real face of the system the program is built for: on Linux over POSIX
// and std::filesystem (files_linux.cpp), on Windows over the wide Win32 API
// (files_windows.cpp), where paths are UTF-8 here and UTF-16 at every call
// and either separator is taken.
//
// Its Windows-directory stand-in is a private folder of this object (and so
// of this running program), removed with the object: under the user's cache
// folder on Linux, under %LOCALAPPDATA%\Tessellix on Windows (the Windows
// directory itself takes no writes from a user who is no administrator).
// Windows files have no permission bits: makeExecutable and copyPermissions
// there succeed on any existing file without changing it.
class NativeFiles : public Files {
 public:
  NativeFiles() = default;
  ~NativeFiles() override;
  NativeFiles(const NativeFiles&) = delete;
  NativeFiles& operator=(const NativeFiles&) = delete;

  bool fileExists(const std::string& path) override;
  bool directoryExists(const std::string& path) override;
  bool copyFile(const std::string& from, const std::string& to, bool replace) override;
  bool deleteFile(const std::string& path) override;
  bool renameFile(const std::string& from, const std::string& to) override;
  std::optional<std::uint64_t> fileSize(const std::string& path) override;
  std::optional<std::time_t> lastWriteTime(const std::string& path) override;
  std::optional<std::uint32_t> attributes(const std::string& path) override;
  bool makeExecutable(const std::string& path) override;
  std::vector<DirectoryEntry> listDirectory(const std::string& folder) override;
  std::string temporaryFolder() override;
  std::string makeTemporaryFile(const std::string& folder, const std::string& prefix) override;
  std::string makePrivateFolder(const std::string& folder, const std::string& prefix) override;
  bool removeFolder(const std::string& folder) override;
  std::string claimName(const std::string& folder, const std::string& name) override;
  std::string resolveLinks(const std::string& path) override;
  bool copyPermissions(const std::string& from, const std::string& to) override;
  std::string programFolder() override;
  std::string programFile() override;
  std::string windowsDirectory() override;
  std::string settingsFolder() override;
  bool makeFolders(const std::string& folder) override;
  std::unique_ptr<FileHandle> open(const std::string& path, OpenMode mode) override;
  std::unique_ptr<FileLock> lockFile(const std::string& path) override;

  // Removes the stale folders that killed runs left in the shared places:
  // the run folders in the data folder, and the self-extractor's stub
  // folders in the temporary folder. For a program's start.
  void sweepStaleFolders();
  // Removes every private folder this object made and still holds: for the
  // moment a termination signal ends the program.
  void removeOwnFolders();

 private:
  // Removes the folders in `parent` named `prefix`... whose owner has gone.
  void sweepStaleFolders(const std::string& parent, const std::string& prefix);
  // Removes the folder, its mark first; with removingMutex_ held.
  bool removeHeldFolder(const std::string& folder);
  // makePrivateFolder without a mark, one per system.
  std::string makeUnmarkedFolder(const std::string& folder, const std::string& prefix);
  // Makes a private folder at exactly `path`: false when something stands
  // there already; throws FileError on any other failure. One per system.
  bool makeFolderNamed(const std::string& path);
  // Marks a folder just made as this program's; removes it when it cannot.
  void markAsOwn(const std::string& folder);
  // removeHeldFolder once the mark is gone, one per system.
  bool removeUnmarkedFolder(const std::string& folder);

  // The folder the program keeps its own working files in, shared by all
  // its runs and made when missing: the user's cache folder on Linux,
  // %LOCALAPPDATA% on Windows. No separator at the end.
  std::string dataFolder();

  std::string windowsDirectory_;
  std::mutex makingMutex_;    // held while a marked folder is made and marked
  std::mutex removingMutex_;  // held while a folder is removed, its mark first
  bool ending_ = false;       // removeOwnFolders has begun: no more folders
  std::mutex marksMutex_;
  std::map<std::string, std::shared_ptr<OwnerLock>> marks_;  // by folder, without a final separator
};

// A claim on a name (see Files::claimName) for the length of one
// operation; held() is false when another program holds it.
class NameClaim {
 public:
  NameClaim(Files& files, const std::string& folder, const std::string& name)
      : files_(files), path_(files.claimName(folder, name)) {}
  ~NameClaim() {
    if (!path_.empty()) files_.removeFolder(path_);
  }
  NameClaim(const NameClaim&) = delete;
  NameClaim& operator=(const NameClaim&) = delete;
  bool held() const { return !path_.empty(); }

 private:
  Files& files_;
  std::string path_;
};

// A private folder (see Files::makePrivateFolder) for the length of one
// operation: removed with everything in it when the object goes.
class PrivateFolder {
 public:
  PrivateFolder(Files& files, const std::string& folder, const std::string& prefix)
      : files_(files), path_(files.makePrivateFolder(folder, prefix)) {}
  ~PrivateFolder() { files_.removeFolder(path_); }
  PrivateFolder(const PrivateFolder&) = delete;
  PrivateFolder& operator=(const PrivateFolder&) = delete;
  // The folder, ending in a separator.
  const std::string& path() const { return path_; }

 private:
  Files& files_;
  std::string path_;
};

// The id of this running program's process.
int currentProcessId();
// True while the process with this id runs (or cannot be told apart from a
// running one); false once it has ended.
bool processRuns(int processId);

// While a guard lives, its path is removed should the program be ended by
// a signal that can be caught (SIGTERM, SIGINT, SIGHUP; on Windows Ctrl+C,
// Ctrl+Break and closing the console): files first, then folders (which
// must be empty by then, so each file in them needs a guard too). The
// program then ends as the signal would have ended it.
class RemovedOnKill {
 public:
  RemovedOnKill(const std::string& path, bool folder);
  ~RemovedOnKill();
  RemovedOnKill(const RemovedOnKill&) = delete;
  RemovedOnKill& operator=(const RemovedOnKill&) = delete;

 private:
  int slot_;
};

// Reads a whole file; throws FileError when it cannot be opened or read.
std::vector<std::uint8_t> readWholeFile(Files& files, const std::string& path);

// Creates (or empties) the file and writes the bytes; false when the file
// could not be created, a write came up short or closing reported an error
// (the partly written file is then deleted).
bool writeWholeFile(Files& files, const std::string& path, std::span<const std::uint8_t> bytes);

// The Windows directory, "/" and the file-name part of `name`: where the
// intermediate puzzle program lives.
std::string windowsdirfile(Files& files, const std::string& name);

}  // namespace tx::platform
