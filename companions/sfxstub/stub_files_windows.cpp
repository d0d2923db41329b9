// The self-extractor's Windows face: files through the wide-character
// Win32 API, the program started with CreateProcessW by its full path.
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "byte_source.h"
#include "command.h"
#include "sfx_error.h"
#include "stub_files.h"
#include "wide_text.h"

namespace tx::sfxstub {

namespace {

HANDLE handleOf(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

std::string systemError(DWORD code = GetLastError()) {
  wchar_t* text = nullptr;
  const DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                      nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string message = length ? narrow(std::wstring(text, length)) : "error " + std::to_string(code);
  LocalFree(text);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == '.'))
    message.pop_back();
  return message;
}

// A name nobody else will pick: the process, the time and a counter.
std::wstring uniqueSuffix() {
  static unsigned counter = 0;
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  wchar_t text[64];
  wsprintfW(text, L"%lx%lx%x", GetCurrentProcessId(), static_cast<unsigned long>(now.QuadPart), ++counter);
  return text;
}

// Quotes one argument so that the program's start-up code splits it back
// out unchanged (backslashes double only before a quote).
std::wstring quotedArgument(const std::wstring& arg) {
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) return arg;
  std::wstring out = L"\"";
  std::size_t backslashes = 0;
  for (const wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    out += c;
  }
  out.append(backslashes * 2, L'\\');
  return out + L"\"";
}

constexpr const wchar_t* kPrivatePrefix = L"puzzle-";
constexpr const wchar_t* kOwnerMark = L"\\.owner";
constexpr std::uint64_t kUnmarkedGraceSeconds = 120;

std::uint64_t ticks(FILETIME time) { return (std::uint64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime; }

// Whether `folder` is a real folder whose owner has gone: its mark can be
// deleted (a running owner holds it open without delete sharing), or it has
// none and has not changed for a while.
bool ownerGone(const std::wstring& folder) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(folder.c_str(), GetFileExInfoStandard, &data)) return false;
  if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
    return false;
  if (DeleteFileW((folder + kOwnerMark).c_str())) return true;
  if (GetLastError() != ERROR_FILE_NOT_FOUND) return false;
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  return ticks(now) - ticks(data.ftLastWriteTime) > kUnmarkedGraceSeconds * 10'000'000;
}

void sweepStaleFolders(const std::string& parent) {
  WIN32_FIND_DATAW entry;
  const HANDLE search = FindFirstFileW((widePath(parent) + L"\\" + kPrivatePrefix + L"*").c_str(), &entry);
  if (search == INVALID_HANDLE_VALUE) return;
  std::vector<std::string> stale;
  do {
    const std::string path = parent + "\\" + narrow(entry.cFileName);
    if (ownerGone(widePath(path))) stale.push_back(path);
  } while (FindNextFileW(search, &entry));
  FindClose(search);
  for (const auto& path : stale) removeTree(path);
}

}  // namespace

FileSource::FileSource(const std::string& path)
    : handle_(reinterpret_cast<std::intptr_t>(CreateFileW(widePath(path).c_str(), GENERIC_READ,
                                                          FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                                          FILE_ATTRIBUTE_NORMAL, nullptr))) {
  if (handleOf(handle_) == INVALID_HANDLE_VALUE) throw SfxError("cannot open " + path + ": " + systemError());
  LARGE_INTEGER size;
  if (!GetFileSizeEx(handleOf(handle_), &size)) {
    const std::string why = systemError();
    CloseHandle(handleOf(handle_));
    throw SfxError("cannot read " + path + ": " + why);
  }
  size_ = static_cast<std::uint64_t>(size.QuadPart);
}

FileSource::~FileSource() { CloseHandle(handleOf(handle_)); }

bool FileSource::readAt(std::uint64_t offset, std::span<std::uint8_t> out) const {
  if (offset > size_ || out.size() > size_ - offset) return false;
  std::size_t done = 0;
  while (done < out.size()) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset + done);
    at.OffsetHigh = static_cast<DWORD>((offset + done) >> 32);
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(out.size() - done, 1u << 30));
    DWORD got = 0;
    if (!ReadFile(handleOf(handle_), out.data() + done, want, &got, &at)) {
      if (GetLastError() == ERROR_HANDLE_EOF) return false;
      throw SfxError("cannot read the self-extracting file: " + systemError());
    }
    if (got == 0) return false;  // the file shrank under us
    done += got;
  }
  return true;
}

EntryKind entryKind(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(widePath(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return EntryKind::Missing;
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return EntryKind::Other;  // a link or junction
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return EntryKind::Folder;
  if (attributes & FILE_ATTRIBUTE_DEVICE) return EntryKind::Other;
  return EntryKind::File;
}

void makeFolder(const std::string& path) {
  if (CreateDirectoryW(widePath(path).c_str(), nullptr)) return;
  const DWORD error = GetLastError();
  if (error == ERROR_ALREADY_EXISTS && entryKind(path) == EntryKind::Folder) return;
  throw SfxError("cannot create the folder " + path + ": " +
                 (error == ERROR_ALREADY_EXISTS ? std::string("a file or link of that name is in the way")
                                                : systemError(error)));
}

void makeFolders(const std::string& path) {
  const std::string full = absolutePath(path);
  // Every prefix that ends before a separator, after the drive or share.
  for (std::size_t at = full.find_first_of("/\\", 3); at != std::string::npos; at = full.find_first_of("/\\", at + 1))
    CreateDirectoryW(widePath(full.substr(0, at)).c_str(), nullptr);
  if (!CreateDirectoryW(widePath(full).c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
    throw SfxError("cannot create the folder " + path + ": " + systemError());
  const DWORD attributes = GetFileAttributesW(widePath(full).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
    throw SfxError("cannot create the folder " + path + ": a file of that name is in the way");
}

std::string absolutePath(const std::string& path) {
  const std::wstring wide = widePath(path.empty() ? "." : path);
  std::wstring full(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (length == 0) throw SfxError("cannot make " + path + " a full path: " + systemError());
    if (length < full.size()) {
      full.resize(length);
      break;
    }
    full.resize(length);
  }
  while (full.size() > 3 && (full.back() == L'\\' || full.back() == L'/')) full.pop_back();
  return narrow(full);
}

std::string temporaryFolder() {
  wchar_t folder[MAX_PATH + 2];
  const DWORD length = GetTempPathW(MAX_PATH + 2, folder);
  if (length == 0 || length > MAX_PATH + 1) throw SfxError("cannot find the temporary folder: " + systemError());
  return absolutePath(narrow(std::wstring(folder, length)));
}

std::string makePrivateFolder(const std::string& parent) {
  sweepStaleFolders(parent);
  // %TEMP% is the user's own; a new folder in it inherits that protection.
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string path = parent + "\\" + narrow(kPrivatePrefix) + narrow(uniqueSuffix());
    if (CreateDirectoryW(widePath(path).c_str(), nullptr)) return path;
    if (GetLastError() != ERROR_ALREADY_EXISTS) break;
  }
  throw SfxError("cannot create a folder in " + parent + ": " + systemError());
}

FolderMark::FolderMark(const std::string& folder) {
  const std::wstring mark = widePath(folder) + kOwnerMark;
  // Made and held open in one step, without delete sharing.
  const HANDLE file = CreateFileW(mark.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_HIDDEN, nullptr);
  if (file == INVALID_HANDLE_VALUE) throw SfxError("cannot write in " + folder + ": " + systemError());
  const std::string pid = std::to_string(GetCurrentProcessId()) + "\r\n";
  DWORD written = 0;
  WriteFile(file, pid.data(), static_cast<DWORD>(pid.size()), &written, nullptr);
  handle_ = reinterpret_cast<std::intptr_t>(file);
}

FolderMark::~FolderMark() { CloseHandle(handleOf(handle_)); }

// Windows sends a windowless program no request to end that it could act
// on; the job below ties the command to the run instead.
void catchTermination() {}
bool terminationRequested() { return false; }
void endIfRequested() {}

// A program that has just ended may hold its file for a moment longer, and
// a file deleted while still mapped only goes when it is let go.
template <typename Step>
void retried(Step step) {
  for (int attempt = 0; attempt < 40 && !step(); ++attempt) Sleep(50);
}

void removeTree(const std::string& path) {
  const std::wstring target = widePath(path);
  const DWORD attributes = GetFileAttributesW(target.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return;
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_NORMAL);
    retried([&] { return DeleteFileW(target.c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND; });
    return;
  }
  // A link to a folder is removed, never entered.
  if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    WIN32_FIND_DATAW entry;
    const HANDLE search = FindFirstFileW((target + L"\\*").c_str(), &entry);
    if (search != INVALID_HANDLE_VALUE) {
      do {
        const std::wstring name = entry.cFileName;
        if (name != L"." && name != L"..") removeTree(path + "\\" + narrow(name));
      } while (FindNextFileW(search, &entry));
      FindClose(search);
    }
  }
  retried([&] { return RemoveDirectoryW(target.c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND; });
}

ScratchFile::ScratchFile(const std::string& folder) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    path_ = folder + "\\.rozuri32-" + narrow(uniqueSuffix());
    const HANDLE file = CreateFileW(widePath(path_).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_HIDDEN, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      handle_ = reinterpret_cast<std::intptr_t>(file);
      open_ = true;
      return;
    }
    if (GetLastError() != ERROR_FILE_EXISTS) break;
  }
  throw SfxError("cannot write in " + folder + ": " + systemError());
}

ScratchFile::~ScratchFile() {
  close();
  if (!committed_) DeleteFileW(widePath(path_).c_str());
}

void ScratchFile::close() {
  if (open_) CloseHandle(handleOf(handle_));
  open_ = false;
}

void ScratchFile::write(std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
    DWORD done = 0;
    if (!WriteFile(handleOf(handle_), bytes.data(), want, &done, nullptr) || done == 0)
      throw SfxError("cannot write " + path_ + ": " + systemError());
    bytes = bytes.subspan(done);
  }
}

void ScratchFile::putInPlace(const std::string& target) {
  const bool closed = CloseHandle(handleOf(handle_));
  open_ = false;
  const std::wstring wideTarget = widePath(target);
  if (!closed || !MoveFileExW(widePath(path_).c_str(), wideTarget.c_str(), MOVEFILE_REPLACE_EXISTING))
    throw SfxError("cannot write " + target + ": " + systemError());
  SetFileAttributesW(wideTarget.c_str(), FILE_ATTRIBUTE_NORMAL);
  committed_ = true;
}

int runCommand(const std::string& folder, const std::vector<std::string>& argv) {
  if (argv.empty()) throw SfxError("the command line is empty");
  const std::wstring program = widePath(unpackedProgram(folder, argv[0]));
  std::wstring commandLine = quotedArgument(program);
  for (std::size_t i = 1; i < argv.size(); ++i) commandLine += L" " + quotedArgument(widen(argv[i]));

  // The puzzle runs in a job that ends with the last handle to it, which
  // only this run holds: when the run ends, a kill included, the puzzle
  // ends too and its folder can go. Without a job it simply runs. A program
  // that the puzzle starts to live on by itself (the maker it carries) may
  // leave the job.
  const HANDLE job = CreateJobObjectW(nullptr, nullptr);
  if (job) {
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE | JOB_OBJECT_LIMIT_BREAKAWAY_OK;
    SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
  }

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  // The application name is the full path, so nothing is searched for.
  if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr,
                      widePath(folder).c_str(), &startup, &process)) {
    const std::string why = systemError();
    if (job) CloseHandle(job);
    throw SfxError("cannot run " + argv[0] + ": " + why);
  }
  if (job) AssignProcessToJobObject(job, process.hProcess);
  ResumeThread(process.hThread);
  CloseHandle(process.hThread);
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 1;
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hProcess);
  if (job) CloseHandle(job);
  return static_cast<int>(status);
}

}  // namespace tx::sfxstub
