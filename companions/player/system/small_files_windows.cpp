// The player's small files on Windows, through the wide Win32 calls.
#include <cstdint>

#include "system/small_files.h"
#include "system/wide.h"

namespace tx::player {

namespace {

using win32::widen;

// Must run straight after the failing call, before another call resets GetLastError.
// FormatMessageA ends its text with a line break, which is trimmed; when it gives no text, the
// code alone is used, as in "system error 1234".
std::string systemReason() {
  const DWORD code = GetLastError();
  char text[256] = {};
  DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text,
                                sizeof text, nullptr);
  while (length > 0 && (text[length - 1] == '\r' || text[length - 1] == '\n' || text[length - 1] == ' ')) --length;
  return length > 0 ? std::string(text, length) : "system error " + std::to_string(code);
}

// Closes a handle when it goes.
class Handle {
 public:
  explicit Handle(HANDLE handle) : handle_(handle) {}
  ~Handle() { close(); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HANDLE get() const { return handle_; }
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
  // Marks the handle gone before closing it, so a second call or the destructor does nothing and
  // returns true; only a failed CloseHandle gives false.
  bool close() {
    const HANDLE handle = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    return handle == INVALID_HANDLE_VALUE || CloseHandle(handle);
  }

 private:
  HANDLE handle_;
};

// A name nobody else picks: the process, the time and a counter.
std::string uniqueSuffix() {
  // Grows on every call, so two names made within the same timer tick still differ.
  static unsigned counter = 0;
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  char text[64];
  wsprintfA(text, ".%lx%lx%x", GetCurrentProcessId(), static_cast<unsigned long>(now.QuadPart), ++counter);
  return text;
}

}  // namespace

// Gives nothing when the file cannot be opened, is not a disk file, has no readable size or is
// larger than `largest`; an empty file gives an empty string without reading. One ReadFile must
// deliver the whole size, else nothing.
std::optional<std::string> readSmallFile(const std::string& path, std::size_t largest) {
  const Handle file(CreateFileW(widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  LARGE_INTEGER size{};
  if (!file.valid() || GetFileType(file.get()) != FILE_TYPE_DISK || !GetFileSizeEx(file.get(), &size) ||
      static_cast<std::uint64_t>(size.QuadPart) > largest)
    return std::nullopt;
  std::string bytes(static_cast<std::size_t>(size.QuadPart), '\0');
  DWORD read = 0;
  if (!bytes.empty() && (!ReadFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) ||
                         read != bytes.size()))
    return std::nullopt;
  return bytes;
}

// Writes a new sibling file and moves it over `path`, so `path` holds either the old bytes or all
// of the new ones. Names are retried, up to 100, only while the chosen one already exists.
bool replaceWholeFile(const std::string& path, std::string_view bytes, std::string& why, FileAccess) {
  std::string temporary;
  HANDLE made = INVALID_HANDLE_VALUE;
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporary = path + uniqueSuffix();
    made = CreateFileW(widen(temporary).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (made != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) break;
  }
  Handle file(made);
  if (!file.valid()) {
    why = "cannot write beside " + path + ": " + systemReason();
    return false;
  }
  DWORD written = 0;
  const bool wrote = WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                     written == bytes.size();
  // The sibling is moved or deleted only after its handle is closed, and a failed close counts as
  // a failed write.
  const bool closed = file.close();
  if (!wrote || !closed) {
    why = "cannot write " + temporary + ": " + systemReason();
    DeleteFileW(widen(temporary).c_str());
    return false;
  }
  if (!MoveFileExW(widen(temporary).c_str(), widen(path).c_str(), MOVEFILE_REPLACE_EXISTING)) {
    why = "cannot replace " + path + ": " + systemReason();
    DeleteFileW(widen(temporary).c_str());
    return false;
  }
  return true;
}

bool removeFile(const std::string& path) { return DeleteFileW(widen(path).c_str()) != 0; }

// Any reparse point counts, symbolic links and junctions alike; a missing path gives false.
bool isLink(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(widen(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

void createFolders(const std::string& folder) {
  // Each prefix that ends before a separator, then the whole; those that
  // exist (or are a drive or a server) fail harmlessly.
  const auto isSeparator = [](char c) { return c == '\\' || c == '/'; };
  // For "C:\a\b" this creates "C:", then "C:\a", then "C:\a\b"; a trailing or doubled separator
  // adds no extra call.
  for (std::size_t at = 1; at <= folder.size(); ++at) {
    if (at < folder.size() && !isSeparator(folder[at])) continue;
    if (isSeparator(folder[at - 1])) continue;
    CreateDirectoryW(widen(folder.substr(0, at)).c_str(), nullptr);
  }
}

}  // namespace tx::player
