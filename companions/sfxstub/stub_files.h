#pragma once
// The file system as the self-extractor needs it, one face per system
// (stub_files_linux.cpp, stub_files_windows.cpp). Paths are UTF-8 with "/" or the
// system's own separator between their parts; the Windows face turns them
// into wide strings at every call.
#include <cstdint>
#include <span>
#include <string>

namespace tx::sfxstub {

#ifdef _WIN32
inline constexpr char kSeparator = '\\';
#else
inline constexpr char kSeparator = '/';
#endif

// `relative` (parts joined with "/") below `folder`, in the system's own form.
inline std::string joinPath(const std::string& folder, std::string relative) {
  for (char& c : relative)
    if (c == '/') c = kSeparator;
  return folder + kSeparator + relative;
}

enum class EntryKind { Missing, File, Folder, Other };

// What is at `path`, without following a link (a link is Other).
EntryKind entryKind(const std::string& path);

// Creates one folder. An existing real folder is fine; a file or a link in
// its place, or a failure to create it, throws SfxError.
void makeFolder(const std::string& path);

// Creates `path` and its missing parents (links on the way are followed:
// the path was chosen by whoever made the archive's block, not by a member).
void makeFolders(const std::string& path);

// `path` made absolute against the current folder.
std::string absolutePath(const std::string& path);

// The user's temporary folder, absolute.
std::string temporaryFolder();

// A new folder "puzzle-..." only the user can enter, under `parent`. The
// folders of that name that killed runs left there are removed first: every
// such folder carries the mark ".owner" with its owner's process id, which
// the owner holds locked (on Windows: open, so nobody can delete it) for as
// long as it runs, and which the system lets go however the owner ends. A
// folder without a mark counts as stale once it stood unchanged for a while.
std::string makePrivateFolder(const std::string& parent);

// The mark of the folder this run owns, held until it goes. On Linux the
// command the run starts shares the lock, so a puzzle still playing keeps
// its folder even when the stub itself was killed.
class FolderMark {
 public:
  explicit FolderMark(const std::string& folder);
  ~FolderMark();
  FolderMark(const FolderMark&) = delete;
  FolderMark& operator=(const FolderMark&) = delete;

 private:
  std::intptr_t handle_;
};

// From here on, a request to end the run (Linux: SIGTERM, SIGHUP, SIGINT)
// is passed on to the running command, which is waited for; the run then
// unwinds and cleans up, and ends as the request asked (endIfRequested). On
// Windows the command is tied to the run instead: when the run ends, however
// it ends, the command ends with it.
void catchTermination();
// Whether a request to end the run has come.
bool terminationRequested();
// Ends the run as the request asked, when one came; returns otherwise.
void endIfRequested();

// Removes `path` and everything in it, never following a link out of it.
// Best effort: what cannot be removed stays.
void removeTree(const std::string& path);

// A hidden scratch file in `folder`, removed unless it is put in place.
class ScratchFile {
 public:
  explicit ScratchFile(const std::string& folder);
  ~ScratchFile();
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;

  void write(std::span<const std::uint8_t> bytes);
  // Closes the file and renames it over `target`.
  void putInPlace(const std::string& target);

 private:
  void close();

  std::string path_;
  std::intptr_t handle_;
  bool open_ = false;
  bool committed_ = false;
};

}  // namespace tx::sfxstub
