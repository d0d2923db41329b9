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

// A new folder only the user can enter, under `parent`.
std::string makePrivateFolder(const std::string& parent);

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
