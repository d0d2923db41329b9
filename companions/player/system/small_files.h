#pragma once
// The few file operations the player's kept games need, on UTF-8 paths.
// std::filesystem would do, but on Windows it drags the C++ library's whole
// locale machinery into every puzzle; these go straight to the wide Win32
// calls there (small_files_windows.cpp) and to POSIX elsewhere
// (small_files_linux.cpp).
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tx::player {

#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
#else
inline constexpr char kPathSeparator = '/';
#endif

// `folder` and `name` with one separator between them.
std::string joinPath(const std::string& folder, std::string_view name, char separator = kPathSeparator);
// Everything before the last separator; empty when there is none.
std::string parentFolder(const std::string& path);

// The whole of a regular file; nullopt when there is none, it is something
// else (a folder, a FIFO: opening never waits), it is larger than `largest`
// bytes or cannot be read.
std::optional<std::string> readSmallFile(const std::string& path, std::size_t largest);
// Who may read the file, and whether it is a program to run (on Windows
// every file is the user's and runs by its name, so this only serves POSIX).
enum class FileAccess { OwnerOnly, Everyone, Program };

// Puts `bytes` at `path` whole: written to a new file of a unique name in the
// same folder, created exclusively, then renamed over `path`. Two writers at
// once never share a file, and a reader sees the old text or a new one,
// never a mix. False with the reason in `why`; no temporary file is left.
bool replaceWholeFile(const std::string& path, std::string_view bytes, std::string& why,
                      FileAccess access = FileAccess::OwnerOnly);
// False when there was nothing to remove or it could not be removed.
bool removeFile(const std::string& path);
// Whether a symbolic link (on Windows any reparse point: a junction too)
// stands at `path` itself.
bool isLink(const std::string& path);
// The folder and any missing parents; folders that exist already are fine.
void createFolders(const std::string& folder);

}  // namespace tx::player
