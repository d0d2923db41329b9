/*
 * Small file helpers on UTF-8 paths. Windows converts each path to wide and uses the wide C and
 * Win32 calls; other systems use C stdio and POSIX. `File` closes its stream when it goes out of
 * scope. `readSmallFile` accepts only regular files up to a size limit. `writeWholeFile` checks
 * both the write and the close. `renameOver` and `systemReason` report why a rename failed.
 */
#include "small_files.h"

#include <sys/stat.h>

#ifdef _WIN32
#include "win32/wide.h"
#else
#include <unistd.h>
#endif

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace tx::player {

namespace {

bool isSeparator(char c) {
#ifdef _WIN32
  // Windows accepts both slashes as separators.
  return c == '\\' || c == '/';
#else
  return c == '/';
#endif
}

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

#ifdef _WIN32
using win32::widen;

File open(const std::string& path, const wchar_t* mode) { return File(_wfopen(widen(path).c_str(), mode)); }

bool isRegularFile(std::FILE* file, std::size_t& size) {
  struct _stat64 status;
  // Folders and other non-regular files are refused, and the size is taken from the open file.
  if (_fstat64(_fileno(file), &status) != 0 || (status.st_mode & _S_IFMT) != _S_IFREG) return false;
  size = static_cast<std::size_t>(status.st_size);
  return true;
}

std::string systemReason() {
  const DWORD code = GetLastError();
  char text[256] = {};
  // Trailing CR, LF and spaces are trimmed from the system text; without any text, the numeric
  // code is used.
  DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text,
                                sizeof text, nullptr);
  while (length > 0 && (text[length - 1] == '\r' || text[length - 1] == '\n' || text[length - 1] == ' ')) --length;
  return length > 0 ? std::string(text, length) : "system error " + std::to_string(code);
}
#else
File open(const std::string& path, const char* mode) { return File(std::fopen(path.c_str(), mode)); }

bool isRegularFile(std::FILE* file, std::size_t& size) {
  struct stat status;
  if (fstat(fileno(file), &status) != 0 || !S_ISREG(status.st_mode)) return false;
  size = static_cast<std::size_t>(status.st_size);
  return true;
}

// Reads errno as it stands, so it must be called right after the call that failed.
std::string systemReason() { return std::strerror(errno); }
#endif

}  // namespace

std::string joinPath(const std::string& folder, std::string_view name, char separator) {
  std::string joined = folder;
  // Adds a separator only when `folder` is non-empty and does not already end in one. "a" and "b"
  // give "a/b", "a/" and "b" give "a/b", and "" and "b" give "b".
  if (!joined.empty() && joined.back() != separator && !isSeparator(joined.back())) joined += separator;
  joined += name;
  return joined;
}

std::string parentFolder(const std::string& path) {
  std::size_t end = path.size();
  while (end > 0 && !isSeparator(path[end - 1])) --end;
  while (end > 1 && isSeparator(path[end - 1])) --end;  // the root keeps its one separator
  return path.substr(0, end);
}

std::optional<std::string> readSmallFile(const std::string& path, std::size_t largest) {
#ifdef _WIN32
  const File file = open(path, L"rb");
#else
  // The "e" in the mode is a glibc extension that opens the file close-on-exec, so programs the
  // player starts do not inherit it.
  const File file = open(path, "rbe");
#endif
  std::size_t size = 0;
  // The size is checked before anything is allocated, so an oversized file costs no memory.
  if (!file || !isRegularFile(file.get(), size) || size > largest) return std::nullopt;
  std::string bytes(size, '\0');
  // A short read, for example from a file that shrank after the size check, counts as a failure.
  if (std::fread(bytes.data(), 1, size, file.get()) != size) return std::nullopt;
  return bytes;
}

bool writeWholeFile(const std::string& path, std::string_view bytes) {
#ifdef _WIN32
  std::FILE* file = _wfopen(widen(path).c_str(), L"wb");
#else
  std::FILE* file = std::fopen(path.c_str(), "wbe");
#endif
  if (!file) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // Closing flushes; a full disk may only show here.
  const bool closed = std::fclose(file) == 0;
  return written && closed;
}

bool renameOver(const std::string& from, const std::string& to, std::string& why) {
#ifdef _WIN32
  // MOVEFILE_REPLACE_EXISTING lets the move replace an existing target, as rename does on POSIX.
  if (MoveFileExW(widen(from).c_str(), widen(to).c_str(), MOVEFILE_REPLACE_EXISTING)) return true;
#else
  if (std::rename(from.c_str(), to.c_str()) == 0) return true;
#endif
  // `why` is written only on failure.
  why = systemReason();
  return false;
}

bool removeFile(const std::string& path) {
#ifdef _WIN32
  return DeleteFileW(widen(path).c_str()) != 0;
#else
  return unlink(path.c_str()) == 0;
#endif
}

void createFolders(const std::string& folder) {
  // Each prefix that ends before a separator, then the whole; those that
  // exist (or are a drive or a server) fail harmlessly.
  for (std::size_t at = 1; at <= folder.size(); ++at) {
    // Stops only where a separator follows, or at the end of the string. For "a/b/c" this tries
    // "a", then "a/b", then "a/b/c".
    if (at < folder.size() && !isSeparator(folder[at])) continue;
    // Skips prefixes that end in a separator, so "a//b" tries only "a" and "a//b", and a root
    // alone is never tried.
    if (isSeparator(folder[at - 1])) continue;
    const std::string prefix = folder.substr(0, at);
#ifdef _WIN32
    CreateDirectoryW(widen(prefix).c_str(), nullptr);
#else
    mkdir(prefix.c_str(), 0777);
#endif
  }
}

}  // namespace tx::player
