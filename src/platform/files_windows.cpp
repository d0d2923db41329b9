// The Windows face of the file services, over the wide Win32 API. Paths come
// in as UTF-8 with either separator and go to every call as UTF-16; folders
// this face hands out end in "\".
#include <windows.h>
#include <sddl.h>
#include <shlobj.h>

#include <memory>
#include <random>

#include "formats/wide_text.h"
#include "platform/files.h"
#include "platform/owner_lock.h"
#include "platform/paths.h"
#include "platform/windows_error.h"

namespace tx::platform {

namespace {

using wide::narrow;
using wide::widePath;

// Adds the native separator unless the last character is already one, so "C:\tmp" becomes
// "C:\tmp\" and "C:\tmp\" stays as it is; an empty folder becomes the separator alone.
std::string withTrailingSeparator(std::string folder) {
  if (folder.empty() || paths::kNativeSeparators.find(folder.back()) == std::string_view::npos)
    folder += paths::kNativeSeparator;
  return folder;
}

std::optional<WIN32_FILE_ATTRIBUTE_DATA> attributeData(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  // An empty path is reported as absent without asking Windows; any failure of the call, such as a
  // missing path, also gives nothing.
  if (path.empty() || !GetFileAttributesExW(widePath(path).c_str(), GetFileExInfoStandard, &data)) return std::nullopt;
  return data;
}

bool isFolder(const WIN32_FILE_ATTRIBUTE_DATA& data) { return data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY; }

// Closes a Win32 handle when it goes.
struct HandleCloser {
  void operator()(HANDLE handle) const {
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  }
};
using UniqueHandle = std::unique_ptr<void, HandleCloser>;

// A security descriptor that lets only the running user (and the system)
// in, for private folders and exclusively created files: what mode 0700 and
// 0600 are on Linux.
class PrivateSecurity {
 public:
  // On any failure below, the descriptor stays null and attributes() gives nothing, so each caller
  // decides whether to fall back or refuse.
  PrivateSecurity() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return;
    const UniqueHandle tokenOwner(token);
    DWORD size = 0;
    // The first call only asks for the size of the TOKEN_USER record; the second fills a buffer of
    // that size.
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<unsigned char> buffer(size);
    wchar_t* sid = nullptr;
    if (size == 0 || !GetTokenInformation(token, TokenUser, buffer.data(), size, &size) ||
        !ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &sid))
      return;
    // In SDDL, "P" protects the list from entries inherited from the parent, and OICI passes both
    // grants of full access (to the user's SID and to SY) down to files and folders made inside.
    const std::wstring sddl = L"D:P(A;OICI;FA;;;" + std::wstring(sid) + L")(A;OICI;FA;;;SY)";
    LocalFree(sid);
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &descriptor_, nullptr))
      descriptor_ = nullptr;
    // Set only once the descriptor is built; bInheritHandle stays FALSE.
    attributes_ = {sizeof(SECURITY_ATTRIBUTES), descriptor_, FALSE};
  }
  ~PrivateSecurity() { LocalFree(descriptor_); }
  PrivateSecurity(const PrivateSecurity&) = delete;
  PrivateSecurity& operator=(const PrivateSecurity&) = delete;

  // Nothing when the descriptor could not be built: the caller then fails
  // rather than make a folder others may enter.
  SECURITY_ATTRIBUTES* attributes() { return descriptor_ ? &attributes_ : nullptr; }

 private:
  PSECURITY_DESCRIPTOR descriptor_ = nullptr;
  SECURITY_ATTRIBUTES attributes_{};
};

// Six letters and digits for a unique name, as mkstemp's "XXXXXX".
std::string randomSuffix() {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  static std::mt19937 generator{std::random_device{}() ^ GetCurrentProcessId() ^ GetTickCount()};
  // kLetters holds 36 characters plus the terminating zero, so sizeof is 37 and the picks run from
  // 0 to 35.
  std::uniform_int_distribution<int> pick(0, sizeof kLetters - 2);
  std::string suffix(6, ' ');
  for (char& c : suffix) c = kLetters[pick(generator)];
  return suffix;
}

// Tries `create` on fresh names "<stem>XXXXXX" until one is made; the name,
// or nothing when every try met an existing file or another failure.
template <typename Create>
std::optional<std::string> createUnique(const std::string& stem, Create create) {
  // At most 100 names are tried.
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string path = stem + randomSuffix();
    if (create(widePath(path))) return path;
    // Only a name clash is worth another try; any other error, such as a missing folder or denied
    // access, ends the search at once.
    if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS) return std::nullopt;
  }
  return std::nullopt;
}

class Win32FileHandle final : public FileHandle {
 public:
  Win32FileHandle(HANDLE handle, std::string path) : handle_(handle), path_(std::move(path)) {}
  ~Win32FileHandle() override { close(); }

  // Reads until the buffer is full or the end of the file is reached, so a short count means end
  // of file; a failed read throws.
  std::size_t read(std::span<std::uint8_t> buffer) override {
    std::size_t done = 0;
    while (done < buffer.size()) {
      // A single ReadFile takes a DWORD count, so the read goes in pieces of at most 1 GiB; a 3
      // GiB buffer takes three calls.
      const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(buffer.size() - done, 1u << 30));
      DWORD got = 0;
      if (!ReadFile(handle_, buffer.data() + done, wanted, &got, nullptr))
        throw FileError("Read error on " + path_ + ": " + lastErrorText(), path_);
      if (got == 0) break;
      done += got;
    }
    return done;
  }

  // Unlike read, a failed or zero-byte write does not throw; it stops and returns the bytes
  // written so far, which the caller compares with the size.
  std::size_t write(std::span<const std::uint8_t> data) override {
    std::size_t done = 0;
    while (done < data.size()) {
      const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(data.size() - done, 1u << 30));
      DWORD put = 0;
      if (!WriteFile(handle_, data.data() + done, wanted, &put, nullptr) || put == 0) break;
      done += put;
    }
    return done;
  }

  std::uint64_t seek(std::int64_t offset, SeekFrom from) override {
    const DWORD method = from == SeekFrom::Begin ? FILE_BEGIN : from == SeekFrom::Current ? FILE_CURRENT : FILE_END;
    LARGE_INTEGER distance{}, position{};
    distance.QuadPart = offset;
    // The result is the new position counted from the start of the file, whatever the origin of
    // the move.
    if (!SetFilePointerEx(handle_, distance, &position, method)) throw FileError("Seek error on " + path_, path_);
    return static_cast<std::uint64_t>(position.QuadPart);
  }

  std::uint64_t position() override { return seek(0, SeekFrom::Current); }

  std::uint64_t size() override {
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(handle_, &size)) throw FileError("Cannot read the size of " + path_, path_);
    return static_cast<std::uint64_t>(size.QuadPart);
  }

  bool sync() override { return handle_ != INVALID_HANDLE_VALUE && FlushFileBuffers(handle_); }

  // Can be called more than once: after the first call the handle is marked invalid and later
  // calls, including the destructor's, just return true.
  bool close() override {
    if (handle_ == INVALID_HANDLE_VALUE) return true;
    const bool closed = CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
    return closed;
  }

 private:
  HANDLE handle_;
  std::string path_;
};

// Removes one folder's contents and then the folder. A link or junction is
// removed as itself; what it points to is never entered.
bool removeTree(const std::wstring& folder) {
  WIN32_FIND_DATAW found{};
  const HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
  bool removed = true;
  if (search != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = found.cFileName;
      if (name == L"." || name == L"..") continue;
      const std::wstring path = folder + L"\\" + name;
      // Read-only entries are made writable first, as otherwise they could not be deleted.
      if (found.dwFileAttributes & FILE_ATTRIBUTE_READONLY)
        SetFileAttributesW(path.c_str(), found.dwFileAttributes & ~FILE_ATTRIBUTE_READONLY);
      const bool folderEntry = found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY;
      const bool link = found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT;
      // Each call comes before "&& removed" so that an earlier failure never skips it: every entry
      // is still tried, and the result is false if any one failed.
      if (folderEntry && !link) removed = removeTree(path) && removed;
      else if (folderEntry) removed = RemoveDirectoryW(path.c_str()) && removed;
      else removed = DeleteFileW(path.c_str()) && removed;
    } while (FindNextFileW(search, &found));
    FindClose(search);
  }
  // RemoveDirectoryW removes only an empty folder, so this fails if any entry was left behind.
  return RemoveDirectoryW(folder.c_str()) && removed;
}

std::string withoutTrailingSeparator(std::string folder) {
  // Strips trailing separators but never the last character and never a ':', so "C:\tmp\\" becomes
  // "C:\tmp" and "\" stays "\".
  while (folder.size() > 1 && paths::kNativeSeparators.find(folder.back()) != std::string_view::npos &&
         folder.back() != ':')
    folder.pop_back();
  return folder;
}

}  // namespace

bool NativeFiles::fileExists(const std::string& path) {
  const auto data = attributeData(path);
  return data && !isFolder(*data);
}

bool NativeFiles::directoryExists(const std::string& path) {
  const auto data = attributeData(path);
  return data && isFolder(*data);
}

// A missing source or a source that is a folder fails before any copy; when replace is false an
// existing target makes the copy fail.
bool NativeFiles::copyFile(const std::string& from, const std::string& to, bool replace) {
  if (!fileExists(from)) return false;
  return CopyFileW(widePath(from).c_str(), widePath(to).c_str(), replace ? FALSE : TRUE);
}

bool NativeFiles::deleteFile(const std::string& path) {
  // Refuses folders so that only files are ever deleted here.
  if (path.empty() || directoryExists(path)) return false;
  return DeleteFileW(widePath(path).c_str());
}

bool NativeFiles::renameFile(const std::string& from, const std::string& to) {
  // An existing target is replaced.
  return MoveFileExW(widePath(from).c_str(), widePath(to).c_str(), MOVEFILE_REPLACE_EXISTING);
}

std::optional<std::uint64_t> NativeFiles::fileSize(const std::string& path) {
  const auto data = attributeData(path);
  if (!data || isFolder(*data)) return std::nullopt;
  // The size comes in two 32-bit halves: a high word of 1 and a low word of 5 give 4294967301
  // bytes.
  return (static_cast<std::uint64_t>(data->nFileSizeHigh) << 32) | data->nFileSizeLow;
}

std::optional<std::time_t> NativeFiles::lastWriteTime(const std::string& path) {
  const auto data = attributeData(path);
  if (!data) return std::nullopt;
  // FILETIME counts 100-nanosecond steps from 1601; time_t seconds from 1970.
  constexpr std::uint64_t kStepsFrom1601To1970 = 116444736000000000ULL;
  const std::uint64_t steps =
      (static_cast<std::uint64_t>(data->ftLastWriteTime.dwHighDateTime) << 32) | data->ftLastWriteTime.dwLowDateTime;
  // The 1601 steps are taken off and the rest is divided into seconds: 116444736050000000 steps
  // give 5 seconds after 1970; times before 1970 come out negative.
  return static_cast<std::time_t>((static_cast<std::int64_t>(steps) - static_cast<std::int64_t>(kStepsFrom1601To1970)) /
                                  10000000);
}

std::optional<std::uint32_t> NativeFiles::attributes(const std::string& path) {
  const auto data = attributeData(path);
  if (!data) return std::nullopt;
  // Folders carry kDirectory alone; files always carry kArchive, with kReadOnly added when the
  // read-only attribute is set.
  if (isFolder(*data)) return attr::kDirectory;
  return attr::kArchive | ((data->dwFileAttributes & FILE_ATTRIBUTE_READONLY) ? attr::kReadOnly : 0u);
}

// Nothing is changed; the answer only says whether the path is an existing file.
bool NativeFiles::makeExecutable(const std::string& path) { return fileExists(path); }

std::vector<DirectoryEntry> NativeFiles::listDirectory(const std::string& folder) {
  std::vector<DirectoryEntry> entries;
  WIN32_FIND_DATAW found{};
  // An empty folder means the current one; the pattern asks for every entry in it.
  const std::wstring pattern = widePath(withTrailingSeparator(folder.empty() ? "." : folder)) + L"*";
  const HANDLE search = FindFirstFileW(pattern.c_str(), &found);
  // A folder that cannot be searched gives the same empty list as an empty folder.
  if (search == INVALID_HANDLE_VALUE) return entries;
  do {
    const std::wstring name = found.cFileName;
    if (name != L"." && name != L"..")
      entries.push_back({narrow(name), (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0});
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return entries;
}

std::string NativeFiles::temporaryFolder() {
  wchar_t folder[MAX_PATH + 1];
  const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
  // A length above MAX_PATH is the size the path would need, so the buffer was too small; then, as
  // on failure, the current folder is used.
  if (length == 0 || length > MAX_PATH) return withTrailingSeparator(".");
  return withTrailingSeparator(narrow(std::wstring_view(folder, length)));
}

std::string NativeFiles::makeTemporaryFile(const std::string& folder, const std::string& prefix) {
  // Unlike makeUnmarkedFolder, a missing descriptor does not stop this: the file is then made with
  // default security.
  PrivateSecurity security;
  const auto made = createUnique(withTrailingSeparator(folder) + prefix, [&](const std::wstring& path) {
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, security.attributes(), CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    // The file is left empty and closed; only its name is returned.
    CloseHandle(file);
    return true;
  });
  if (!made) throw FileError("Cannot create a temporary file in " + folder, folder);
  return *made;
}

std::string NativeFiles::makeUnmarkedFolder(const std::string& folder, const std::string& prefix) {
  PrivateSecurity security;
  // Refuses outright rather than make a folder with default security.
  if (!security.attributes()) throw FileError("Cannot create a private folder in " + folder, folder);
  const std::string stem = (folder.empty() ? std::string(".\\") : withTrailingSeparator(folder)) + prefix;
  const auto made = createUnique(stem, [&](const std::wstring& path) {
    return CreateDirectoryW(path.c_str(), security.attributes()) != 0;
  });
  if (!made) throw FileError("Cannot create a private folder in " + folder, folder);
  // The folder is returned with a trailing separator.
  return *made + paths::kNativeSeparator;
}

bool NativeFiles::makeFolderNamed(const std::string& path) {
  PrivateSecurity security;
  // Returns true only when the folder was made here; an existing folder gives false, and any other
  // failure throws.
  if (security.attributes() && CreateDirectoryW(widePath(path).c_str(), security.attributes())) return true;
  if (GetLastError() == ERROR_ALREADY_EXISTS) return false;
  throw FileError("Cannot create folder " + path, path);
}

bool NativeFiles::removeUnmarkedFolder(const std::string& folder) {
  const std::string path = withoutTrailingSeparator(folder);
  // A folder that is already gone counts as removed.
  if (!directoryExists(path)) return true;
  return removeTree(widePath(path));
}

std::string NativeFiles::resolveLinks(const std::string& path) {
  // No access is asked for, and FILE_FLAG_BACKUP_SEMANTICS lets folders be opened as well as
  // files.
  const UniqueHandle file(CreateFileW(widePath(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (file.get() == INVALID_HANDLE_VALUE) return path;
  wchar_t resolved[32768];
  const DWORD length = GetFinalPathNameByHandleW(file.get(), resolved, 32768, FILE_NAME_NORMALIZED);
  // On any failure, or when the answer fills the whole buffer, the path comes back as it was
  // given.
  if (length == 0 || length >= 32768) return path;
  std::wstring_view text(resolved, length);
  // The answer comes as "\\?\C:\..." (or "\\?\UNC\server\..."): back to the usual form.
  if (text.starts_with(L"\\\\?\\UNC\\")) return "\\\\" + narrow(text.substr(8));
  if (text.starts_with(L"\\\\?\\")) text.remove_prefix(4);
  return narrow(text);
}

bool NativeFiles::copyPermissions(const std::string& from, const std::string& to) {
  // Nothing is copied; the answer only says whether both paths are existing files.
  return fileExists(from) && fileExists(to);
}

std::string NativeFiles::programFile() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return {};
    // A length equal to the buffer size means the name was cut off, so the buffer is doubled (260,
    // 520, 1040, ...) and the call repeated.
    if (length < path.size()) return narrow(std::wstring_view(path.data(), length));
    path.resize(path.size() * 2);
  }
}

std::string NativeFiles::programFolder() { return paths::folderPart(programFile()); }

NativeFiles::~NativeFiles() {
  // Removes the folder only when one was recorded.
  if (!windowsDirectory_.empty()) removeFolder(windowsDirectory_);
}

std::string NativeFiles::dataFolder() {
  wchar_t base[MAX_PATH + 1];
  const DWORD length = GetEnvironmentVariableW(L"LOCALAPPDATA", base, MAX_PATH + 1);
  const std::string localAppData =
      length > 0 && length <= MAX_PATH ? narrow(std::wstring_view(base, length)) : withoutTrailingSeparator(temporaryFolder());
  const std::string folder = withTrailingSeparator(localAppData) + "Tessellix";
  // The result is not checked: a folder that already exists is the common case.
  CreateDirectoryW(widePath(folder).c_str(), nullptr);
  return folder;
}

std::string NativeFiles::settingsFolder() {
  wchar_t base[MAX_PATH + 1];
  const DWORD length = GetEnvironmentVariableW(L"APPDATA", base, MAX_PATH + 1);
  // Gives an empty string when APPDATA is unset or too long; the folder is not created here.
  if (length == 0 || length > MAX_PATH) return {};
  return withTrailingSeparator(narrow(std::wstring_view(base, length))) + "Tessellix";
}

bool NativeFiles::makeFolders(const std::string& folder) {
  const std::string path = withoutTrailingSeparator(folder);
  // An empty path gives false, an existing folder true.
  if (path.empty() || directoryExists(path)) return !path.empty();
  // The folder above first; a drive's root ("C:") always exists.
  const std::string parent = withoutTrailingSeparator(paths::folderPart(path));
  // Parents are made first, down from the topmost missing one: for "C:\a\b\" the path "C:\a" is
  // made before "C:\a\b", and the recursion stops at "C:".
  if (!parent.empty() && parent != path && parent.back() != ':' && !makeFolders(parent)) return false;
  // A folder made by someone else between the check and the call still counts as success.
  return CreateDirectoryW(widePath(path).c_str(), nullptr) != 0 || directoryExists(path);
}

std::unique_ptr<FileHandle> NativeFiles::open(const std::string& path, OpenMode mode) {
  // ReadWrite and both create modes open for reading and writing; only Read narrows this.
  DWORD access = GENERIC_READ | GENERIC_WRITE;
  DWORD disposition = OPEN_EXISTING;
  switch (mode) {
    case OpenMode::Read: access = GENERIC_READ; break;
    case OpenMode::ReadWrite: break;
    case OpenMode::CreateTruncate: disposition = CREATE_ALWAYS; break;
    case OpenMode::CreateNew: disposition = CREATE_NEW; break;
  }
  PrivateSecurity security;
  // Only a file that must be new gets the private descriptor; without one, as for every other
  // mode, default security applies.
  SECURITY_ATTRIBUTES* attributes = mode == OpenMode::CreateNew ? security.attributes() : nullptr;
  // Others may read, write, rename and delete the file while it is open,
  // as they may on Linux.
  const HANDLE handle =
      directoryExists(path) ? INVALID_HANDLE_VALUE
                            : CreateFileW(widePath(path).c_str(), access,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, attributes,
                                          disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const bool creating = mode == OpenMode::CreateTruncate || mode == OpenMode::CreateNew;
    const char* verb = creating ? "Cannot create file " : "Cannot open file ";
    throw FileError(verb + path, path);
  }
  return std::make_unique<Win32FileHandle>(handle, path);
}

namespace {

// The lock is a named mutex of the session, named after the file's full
// path as Windows compares it (case-blind). An open handle on the file
// itself would keep the update from renaming its result over the file,
// and a mutex whose holder dies passes on as "abandoned", never stuck.
class MutexLock : public FileLock {
 public:
  explicit MutexLock(HANDLE mutex) : mutex_(mutex) {}
  ~MutexLock() override {
    // A mutex belongs to the thread that waited on it, so the lock must be released on the thread
    // that took it.
    ReleaseMutex(mutex_);
    CloseHandle(mutex_);
  }

 private:
  HANDLE mutex_;
};

std::wstring lockName(const std::string& path) {
  wchar_t full[32768];
  const std::wstring wide = widePath(path);
  const DWORD length = GetFullPathNameW(wide.c_str(), 32768, full, nullptr);
  // If the full path cannot be found, the path as given is hashed instead, so two spellings of one
  // file may then get different locks.
  std::wstring text = length > 0 && length < 32768 ? std::wstring(full, length) : wide;
  // Upper-casing makes "a.txt" and "A.TXT" hash to the same name.
  CharUpperBuffW(text.data(), static_cast<DWORD>(text.size()));
  std::uint64_t hash = 14695981039346656037ull;  // FNV-1a over the UTF-16 text
  for (const wchar_t c : text) hash = (hash ^ static_cast<std::uint16_t>(c)) * 1099511628211ull;
  wchar_t name[64];
  // The "Local\" prefix keeps the mutex within the current session.
  swprintf(name, 64, L"Local\\tessellix-file-lock-%016llx", static_cast<unsigned long long>(hash));
  return name;
}

}  // namespace

std::unique_ptr<FileLock> NativeFiles::lockFile(const std::string& path) {
  if (!fileExists(path)) throw FileError("Cannot open file " + path, path);
  // CreateMutexW opens the existing mutex when another process already made one of this name, so
  // all callers wait on the same object.
  const HANDLE mutex = CreateMutexW(nullptr, FALSE, lockName(path).c_str());
  if (!mutex) throw FileError("Cannot lock file " + path, path);
  // Blocks until the lock is free; an abandoned mutex is still owned by this thread on return, so
  // it is taken like a free one.
  const DWORD waited = WaitForSingleObject(mutex, INFINITE);
  if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) {
    CloseHandle(mutex);
    throw FileError("Cannot lock file " + path, path);
  }
  return std::make_unique<MutexLock>(mutex);
}

int currentProcessId() { return static_cast<int>(GetCurrentProcessId()); }

bool processRuns(int processId) {
  // Ids of zero or less are treated as running.
  if (processId <= 0) return true;
  const HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(processId));
  // A process that exists but may not be opened is counted as running; any other failure counts as
  // not running.
  if (!process) return GetLastError() == ERROR_ACCESS_DENIED;
  DWORD code = 0;
  const bool runs = GetExitCodeProcess(process, &code) && code == STILL_ACTIVE;
  CloseHandle(process);
  return runs;
}

namespace {

// The console's control handler runs on a thread of its own: the list of
// paths is guarded by a critical section.
struct KillList {
  CRITICAL_SECTION lock;
  // Paths are kept without a trailing separator; an emptied path marks a released slot.
  std::vector<std::pair<std::wstring, bool>> paths;  // path, is a folder
  KillList() { InitializeCriticalSection(&lock); }
};

KillList& killList() {
  static KillList list;
  return list;
}

BOOL WINAPI removeOnKill(DWORD) {
  KillList& list = killList();
  EnterCriticalSection(&list.lock);
  // Files go in the first pass and folders in the second, as RemoveDirectoryW only removes a
  // folder that is already empty.
  for (const bool folders : {false, true})
    for (const auto& [path, folder] : list.paths)
      if (!path.empty() && folder == folders) folders ? RemoveDirectoryW(path.c_str()) : DeleteFileW(path.c_str());
  LeaveCriticalSection(&list.lock);
  // Returning FALSE passes the event on to the next handler.
  return FALSE;  // the default handler then ends the program
}

}  // namespace

RemovedOnKill::RemovedOnKill(const std::string& path, bool folder) : slot_(-1) {
  // The function-local static installs the handler once, on the first object made.
  static const bool installed = SetConsoleCtrlHandler(removeOnKill, TRUE);
  (void)installed;
  KillList& list = killList();
  EnterCriticalSection(&list.lock);
  list.paths.emplace_back(widePath(withoutTrailingSeparator(path)), folder);
  // The slot is the entry's index; entries are never erased, only cleared, so every slot stays
  // valid.
  slot_ = static_cast<int>(list.paths.size()) - 1;
  LeaveCriticalSection(&list.lock);
}

RemovedOnKill::~RemovedOnKill() {
  KillList& list = killList();
  EnterCriticalSection(&list.lock);
  // The path is cleared instead of erased so that other objects' slots keep pointing at their own
  // entries.
  if (slot_ >= 0 && slot_ < static_cast<int>(list.paths.size())) list.paths[static_cast<std::size_t>(slot_)].first.clear();
  LeaveCriticalSection(&list.lock);
}

}  // namespace tx::platform
