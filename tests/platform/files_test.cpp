#include "platform/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <thread>
#ifdef _WIN32
#include <windows.h>
#include <aclapi.h>

#include <algorithm>

#include "formats/wide_text.h"
#include "platform/paths.h"
#else
#include <unistd.h>
#endif

#include "platform/process.h"
#include "platform/termination.h"
#include "support/test_faces.h"
#include "support/temp_dir.h"

namespace tx::platform {
namespace {

using tx::testing::folderNames;
using tx::testing::readFile;
using tx::testing::TempDir;
using tx::testing::writeFile;

bool runningAsRoot() {
#ifdef _WIN32
  return false;
#else
  return ::geteuid() == 0;
#endif
}

TEST(NativeFiles, ExistsCopyDeleteAndAttributes) {
  TempDir dir;
  NativeFiles files;
  const auto a = dir.file("a.txt");
  writeFile(a, "hello");
  EXPECT_TRUE(files.fileExists(a));
  EXPECT_FALSE(files.fileExists(dir.file("missing")));
  EXPECT_FALSE(files.fileExists(dir.path().string()));  // a folder is not a file
  EXPECT_TRUE(files.directoryExists(dir.path().string()));
  EXPECT_EQ(files.fileSize(a), 5u);

  const auto b = dir.file("b.txt");
  EXPECT_TRUE(files.copyFile(a, b, false));
  writeFile(a, "changed");
  EXPECT_FALSE(files.copyFile(a, b, false));
  EXPECT_EQ(readFile(b), "hello");
  EXPECT_TRUE(files.copyFile(a, b, true));
  EXPECT_EQ(readFile(b), "changed");
  EXPECT_FALSE(files.copyFile(dir.file("missing"), b, true));

  EXPECT_EQ(files.attributes(a), attr::kArchive);
  std::filesystem::permissions(a, std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                                      std::filesystem::perms::others_read);
  if (!runningAsRoot()) {  // root may write anything
    EXPECT_EQ(files.attributes(a), attr::kArchive | attr::kReadOnly);
  }
  std::filesystem::permissions(a, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
  EXPECT_EQ(files.attributes(dir.path().string()), attr::kDirectory);
  EXPECT_FALSE(files.attributes(dir.file("missing")).has_value());

  EXPECT_TRUE(files.deleteFile(b));
  EXPECT_FALSE(files.deleteFile(b));
  EXPECT_FALSE(files.fileExists(b));
}

#ifndef _WIN32
// Symbolic links and permission bits are POSIX's; the Windows face has its own tests below.
TEST(NativeFiles, PrivateFoldersAndNewFilesNeverFollowWhatIsThere) {
  TempDir dir;
  NativeFiles files;
  const std::string folder = files.makePrivateFolder(dir.folder(), "DUD");
  EXPECT_EQ(folder.rfind(dir.folder() + "DUD", 0), 0u);
  EXPECT_EQ(folder.back(), '/');
  EXPECT_EQ(std::filesystem::status(folder).permissions(), std::filesystem::perms::owner_all);

  // Whatever already has the name is refused, a link above all, and its
  // target stays as it was.
  writeFile(dir.file("victim"), "precious");
  std::filesystem::create_symlink(dir.file("victim"), folder + "link");
  std::filesystem::create_symlink(dir.file("nowhere"), folder + "dangling");
  for (const char* name : {"link", "dangling"}) EXPECT_THROW(files.open(folder + name, OpenMode::CreateNew), FileError) << name;
  EXPECT_EQ(readFile(dir.file("victim")), "precious");
  EXPECT_FALSE(std::filesystem::exists(dir.file("nowhere")));

  auto handle = files.open(folder + "new", OpenMode::CreateNew);
  EXPECT_TRUE(handle->close());
  EXPECT_EQ(std::filesystem::status(folder + "new").permissions(),
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  EXPECT_THROW(files.open(folder + "new", OpenMode::CreateNew), FileError);

  // Links resolve to their targets; permissions travel with the file.
  EXPECT_EQ(files.resolveLinks(folder + "link"), std::filesystem::canonical(dir.file("victim")).string());
  EXPECT_EQ(files.resolveLinks(dir.file("missing")), dir.file("missing"));
  std::filesystem::permissions(dir.file("victim"), std::filesystem::perms(0750));
  EXPECT_TRUE(files.copyPermissions(dir.file("victim"), folder + "new"));
  EXPECT_EQ(std::filesystem::status(folder + "new").permissions(), std::filesystem::perms(0750));

  EXPECT_TRUE(files.removeFolder(folder));  // with what is in it; the link's target stays
  EXPECT_EQ(readFile(dir.file("victim")), "precious");
  EXPECT_FALSE(std::filesystem::exists(folder));
}
#endif

TEST(NativeFiles, HandlesReportFailuresAndTempNamesAreUnique) {
  TempDir dir;
  NativeFiles files;
  EXPECT_THROW(files.open(dir.file("no/such/folder/x"), OpenMode::CreateTruncate), FileError);
  EXPECT_THROW(files.open(dir.file("missing"), OpenMode::Read), FileError);
  EXPECT_THROW(files.open(dir.path().string(), OpenMode::Read), FileError);

  const auto first = files.makeTemporaryFile(dir.folder(), "DUD");
  const auto second = files.makeTemporaryFile(dir.folder(), "DUD");
  EXPECT_NE(first, second);
  EXPECT_EQ(first.rfind(dir.folder() + "DUD", 0), 0u);
  EXPECT_TRUE(files.fileExists(first));

  auto handle = files.open(first, OpenMode::ReadWrite);
  const std::uint8_t bytes[] = {1, 2, 3, 4};
  EXPECT_EQ(handle->write(bytes), 4u);
  EXPECT_EQ(handle->seek(1, SeekFrom::Begin), 1u);
  std::uint8_t back[8] = {};
  EXPECT_EQ(handle->read(back), 3u);
  EXPECT_EQ(back[0], 2);
  EXPECT_EQ(handle->size(), 4u);
  EXPECT_TRUE(handle->close());
}

// A claim on a name holds while its holder runs, also against another
// object of this process; it goes with removeFolder. A claim whose maker
// was killed before it could mark it (an empty folder) is taken over.
TEST(NativeFiles, AClaimOnANameHoldsWhileItsHolderRuns) {
  TempDir dir;
  NativeFiles first, second;
  {
    const NameClaim held(first, dir.folder(), "Cat");
    ASSERT_TRUE(held.held());
    EXPECT_EQ(folderNames(dir.folder()), std::vector<std::string>{".tx-making-Cat"});
    EXPECT_FALSE(NameClaim(second, dir.folder(), "Cat").held());
    EXPECT_FALSE(NameClaim(first, dir.folder(), "Cat").held());
    EXPECT_TRUE(NameClaim(second, dir.folder(), "Dog").held());
  }
  EXPECT_TRUE(folderNames(dir.folder()).empty());
  std::filesystem::create_directory(dir.file(".tx-making-Cat"));
  EXPECT_TRUE(NameClaim(second, dir.folder(), "Cat").held());
  EXPECT_TRUE(folderNames(dir.folder()).empty());
}

// The program's last step, its files removing the folders they hold, comes
// after the guard against ending signals has gone; so the guard takes the
// folders with it, and a signal then finds nothing to strand.
TEST(NativeFiles, TheTerminationGuardTakesTheFoldersStillHeldWithIt) {
  TempDir dir;
  NativeFiles files;
  std::string folder;
  {
    const CleanUpOnTermination guard(files);
    folder = files.makePrivateFolder(dir.folder(), "tx-sfx-");
    writeFile(folder + "puzzle.exe", "x");
  }
  EXPECT_FALSE(std::filesystem::exists(folder));
  EXPECT_THROW(files.makePrivateFolder(dir.folder(), "tx-sfx-"), FileError);
  EXPECT_TRUE(folderNames(dir.folder()).empty());
}

#ifndef _WIN32
// The Linux face's folders: symbolic links, mode bits and the XDG cache folder.
TEST(NativeFiles, PrivateFoldersAndNewFilesNeverReuseWhatIsThere) {
  TempDir dir;
  NativeFiles files;
  std::string inside;
  {
    const PrivateFolder folder(files, dir.folder(), "p-");
    inside = folder.path();
    EXPECT_EQ(inside.rfind(dir.folder() + "p-", 0), 0u);
    EXPECT_EQ(inside.back(), '/');
    struct stat st {};
    ASSERT_EQ(::stat(inside.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    const std::string target = dir.file("target");
    writeFile(target, "keep");
    std::filesystem::create_symlink(target, inside + "link");
    writeFile(inside + "taken", "old");
    for (const char* name : {"link", "taken"}) {
      SCOPED_TRACE(name);
      EXPECT_THROW(files.open(inside + name, OpenMode::CreateNew), FileError);
    }
    EXPECT_EQ(readFile(target), "keep");
    auto fresh = files.open(inside + "fresh", OpenMode::CreateNew);
    ASSERT_EQ(::stat((inside + "fresh").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
  }
  // The folder goes with everything in it; what its links named stays.
  EXPECT_FALSE(std::filesystem::exists(inside));
  EXPECT_EQ(folderNames(dir.folder()), std::vector<std::string>{"target"});
  EXPECT_THROW(PrivateFolder(files, dir.file("target"), "p-"), FileError);
}

TEST(NativeFiles, ProgramFolderAndWindowsDirectory) {
  NativeFiles files;
  const auto folder = files.programFolder();
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder.back(), '/');
  EXPECT_EQ(files.programFile().rfind(folder, 0), 0u);

  TempDir cache;
  const char* old = std::getenv("XDG_CACHE_HOME");
  const std::string saved = old ? old : "";
  ::setenv("XDG_CACHE_HOME", cache.path().c_str(), 1);
  // A private folder of this object's own under the cache folder, made once.
  const std::string stand = files.windowsDirectory();
  EXPECT_EQ(stand.rfind(cache.path().string() + "/tessellix/run-", 0), 0u) << stand;
  EXPECT_EQ(files.windowsDirectory(), stand);
  struct stat st {};
  ASSERT_EQ(::stat(stand.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(windowsdirfile(files, "/x/puzzle.exe"), stand + "/puzzle.exe");
  {
    // A second running program gets a folder of its own, gone with it.
    NativeFiles other;
    const std::string otherFolder = other.windowsDirectory();
    EXPECT_NE(otherFolder, stand);
    writeFile(otherFolder + "/puzzle.exe", "x");
  }
  EXPECT_EQ(folderNames(cache.folder() + "tessellix"), std::vector<std::string>{stand.substr(stand.rfind('/') + 1)});
  {
    // Without a cache folder to make it in, the folder names no place at all.
    TempDir plainFile;
    writeFile(plainFile.file("cache"), "");
    ::setenv("XDG_CACHE_HOME", plainFile.file("cache").c_str(), 1);
    NativeFiles homeless;
    EXPECT_FALSE(homeless.directoryExists(homeless.windowsDirectory()));
    EXPECT_FALSE(writeWholeFile(homeless, windowsdirfile(homeless, "puzzle.exe"), {}));
  }
  if (old) ::setenv("XDG_CACHE_HOME", saved.c_str(), 1);
  else ::unsetenv("XDG_CACHE_HOME");
}

// A signal that comes while a folder is being removed (its mark already
// dropped, its files half gone) must not end the program before that folder
// is gone too: the removal at the signal waits for it.
TEST(NativeFiles, TheRemovalAtASignalWaitsForOneUnderWay) {
  TempDir dir;
  NativeFiles files;
  const std::string folder = files.makePrivateFolder(dir.folder(), "tx-sfx-");
  constexpr int kFiles = 4000;  // enough for the removal to take a while
  for (int i = 0; i < kFiles; ++i) writeFile(folder + std::to_string(i), "x");
  const auto entries = [&] {
    std::error_code ec;
    return std::distance(std::filesystem::directory_iterator(folder, ec), std::filesystem::directory_iterator());
  };
  std::thread removal([&] { files.removeFolder(folder); });
  while (std::filesystem::exists(folder) && entries() > kFiles / 2) std::this_thread::yield();
  files.removeOwnFolders();
  EXPECT_FALSE(std::filesystem::exists(folder));
  removal.join();
}
#endif

TEST(SandboxFiles, FailsTheNthWriteAndTheClose) {
  TempDir dir;
  SandboxFiles files(dir.folder(), dir.path().string());
  auto handle = files.open(dir.file("out"), OpenMode::CreateTruncate);
  files.failWritesFrom(2);
  const std::uint8_t bytes[] = {9, 9};
  EXPECT_EQ(handle->write(bytes), 2u);
  EXPECT_EQ(handle->write(bytes), 0u);
  EXPECT_EQ(handle->write(bytes), 0u);
  files.failClose(true);
  EXPECT_FALSE(handle->close());
}

#ifndef _WIN32
// Linux programs (printf, sh) started by the Linux face.
TEST(Process, RunsWithAnArgumentVectorAndNoShell) {
  // The argument reaches the program as one word, with its shell characters intact.
  const auto result = runAndCapture({"printf", "%s", "a; rm -rf / $(x) & b"});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.output, "a; rm -rf / $(x) & b");
  EXPECT_EQ(runAndCapture({"no-such-program-tx"}).exitCode, -1);
  EXPECT_TRUE(findOnPath("sh").has_value());
  EXPECT_FALSE(spawnDetached("/no/such/program", {}));
}
#endif

#ifdef _WIN32
// The Windows face: folders end in "\", a private folder admits its user
// alone, and names travel as UTF-8 through the wide API.
TEST(NativeFiles, WindowsPrivateFoldersNewFilesAndRenames) {
  TempDir dir;
  NativeFiles files;
  std::string inside;
  {
    const PrivateFolder folder(files, dir.folder(), "p-");
    inside = folder.path();
    EXPECT_EQ(inside.rfind(dir.folder() + "p-", 0), 0u);
    EXPECT_EQ(inside.back(), '\\');
    // Its own access list, inheriting nothing: the user and the system.
    PACL acl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_EQ(GetNamedSecurityInfoW(wide::widePath(inside).c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                                    nullptr, nullptr, &acl, nullptr, &descriptor),
              static_cast<DWORD>(ERROR_SUCCESS));
    ASSERT_NE(acl, nullptr);
    EXPECT_EQ(acl->AceCount, 2);
    LocalFree(descriptor);

    writeFile(inside + "taken", "old");
    EXPECT_THROW(files.open(inside + "taken", OpenMode::CreateNew), FileError);
    EXPECT_EQ(readFile(inside + "taken"), "old");
    files.open(inside + "fresh", OpenMode::CreateNew)->close();
    EXPECT_TRUE(files.renameFile(inside + "fresh", inside + "taken"));  // over the old one
    EXPECT_EQ(readFile(inside + "taken"), "");
    const std::string unicode = inside + "p\xC3\xBCzzle \xE2\x98\x85.txt";  // "püzzle ★.txt"
    ASSERT_TRUE(writeWholeFile(files, unicode, std::vector<std::uint8_t>{1, 2}));
    EXPECT_EQ(files.fileSize(unicode), 2u);
    std::vector<std::string> names;
    for (const auto& entry : files.listDirectory(inside)) names.push_back(entry.name);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"p\xC3\xBCzzle \xE2\x98\x85.txt", "taken"}));
    std::filesystem::permissions(inside + "taken", std::filesystem::perms::owner_read);  // read-only
  }
  // Gone with everything in it, the read-only file too.
  EXPECT_FALSE(std::filesystem::exists(inside));
  EXPECT_TRUE(folderNames(dir.folder()).empty());
}

TEST(NativeFiles, WindowsProgramFolderAndLocalAppDataStandIn) {
  NativeFiles files;
  const auto folder = files.programFolder();
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder.back(), '\\');
  EXPECT_EQ(files.programFile().rfind(folder, 0), 0u);
  EXPECT_TRUE(files.fileExists(files.programFile()));

  TempDir local;
  const std::wstring saved = wide::environmentValue(L"LOCALAPPDATA");
  SetEnvironmentVariableW(L"LOCALAPPDATA", wide::widePath(local.path().string()).c_str());
  const std::string stand = files.windowsDirectory();
  EXPECT_EQ(stand.rfind(local.path().string() + "\\Tessellix\\run-", 0), 0u) << stand;
  EXPECT_EQ(files.windowsDirectory(), stand);
  EXPECT_TRUE(files.directoryExists(stand));
  EXPECT_EQ(windowsdirfile(files, "C:\\x\\puzzle.exe"), stand + "\\puzzle.exe");
  {
    NativeFiles other;
    const std::string otherFolder = other.windowsDirectory();
    EXPECT_NE(otherFolder, stand);
    writeFile(otherFolder + "\\puzzle.exe", "x");
  }
  EXPECT_EQ(folderNames(local.folder() + "Tessellix"), std::vector<std::string>{paths::fileNamePart(stand)});
  SetEnvironmentVariableW(L"LOCALAPPDATA", saved.empty() ? nullptr : saved.c_str());
}

// probe.exe (beside this test program) writes its arguments, each ended by
// "|", to the file TX_MARKER names and ends with status 3.
TEST(Process, WindowsArgumentsArriveAsTheyWereGiven) {
  TempDir dir;
  NativeFiles files;
  const std::string probe = files.programFolder() + "probe.exe";
  ASSERT_TRUE(files.fileExists(probe));
  SetEnvironmentVariableW(L"TX_MARKER", wide::widePath(dir.file("marker")).c_str());
  const std::vector<std::string> args{"plain", "two words", "", "say \"hi\"", "C:\\dir with space\\",
                                      "x\\\\\"y", "a&b|c>d", "\xC3\xBCml\xC3\xA4ut"};
  std::vector<std::string> argv{probe};
  argv.insert(argv.end(), args.begin(), args.end());
  EXPECT_EQ(runAndCapture(argv).exitCode, 3);
  std::string expected;
  for (const auto& arg : args) expected += arg + "|";
  const std::string marker = readFile(dir.file("marker"));
  EXPECT_EQ(marker.substr(marker.find('\n') + 1, expected.size()), expected);

  EXPECT_TRUE(findOnPath("cmd").has_value());
  EXPECT_EQ(runAndCapture({"no-such-program-tx"}).exitCode, -1);
  EXPECT_FALSE(spawnDetached("C:\\no\\such\\program.exe", {}));
  SetEnvironmentVariableW(L"TX_MARKER", nullptr);
}
#endif

}  // namespace
}  // namespace tx::platform
