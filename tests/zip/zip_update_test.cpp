// Updating an existing archive: members carried over, replaced or added,
// the update actions, damaged and empty archives, a dropped or kept prefix,
// names, permissions and links kept, links planted in the way never
// followed, and a delivery that never loses the old archive.
#include <gtest/gtest.h>
#include <sys/stat.h>
#ifdef __linux__
#include <sys/syscall.h>
#include <unistd.h>
#endif

#include <atomic>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <thread>

#include "deflate_support.h"
#include "writer_fixture.h"
#include "platform/owner_lock.h"
#include "platform/paths.h"
#include "zip/zip_errors.h"

namespace tx::zip {
namespace {

using tx::testing::readFile;
using tx::testing::WriterTest;

constexpr std::time_t kOld = 1600000000;
constexpr std::time_t kNew = 1700000000;

class UpdateTest : public WriterTest {
 protected:
  // An archive of a.txt, b.txt and c.txt, all old, written by a component
  // that is then forgotten (so the next one reads the directory).
  void writeBaseArchive() {
    a = make("a.txt", "alpha " + std::string(3000, 'a'), kOld);
    b = make("b.txt", "bravo " + std::string(3000, 'b'), kOld);
    c = make("c.txt", "charlie " + std::string(3000, 'c'), kOld);
    TZADEva first(files, ui);
    first.SetZipName(archive());
    first.FilesList = {a, b, c};
    ASSERT_EQ(first.Zip(), 3);
    before = readFile(archive());
  }
  std::string archive() const { return dir.file("base.zip"); }
  // The bytes of a member's local header and data, from an archive.
  static std::string memberBytes(const std::string& zipBytes, const tx::testing::ReadMember& m) {
    return zipBytes.substr(m.headerOffset + 30, m.name.size() + m.compressedSize);
  }

  std::string a, b, c, before;
};

TEST_F(UpdateTest, NewerFilesReplaceOlderStayUnlistedAreCopied) {
  writeBaseArchive();
  make("b.txt", "bravo, newer", kNew);  // newer: replaces its member
  setTime(a, kOld - 100);                 // older than its member: stays
  const std::string d = make("d.txt", "delta", kNew);
  std::vector<std::pair<int, int>> updates;
  zip.OnUpdate = [&](TZADEva&, int action, int index) { updates.push_back({action, index}); };
  zip.SetZipName(archive());
  zip.FilesList = {a, b, d};
  EXPECT_EQ(zip.Zip(), 2);
  EXPECT_EQ(updates, (std::vector<std::pair<int, int>>{{kUpdateKeeping, 0}, {kUpdateReplacing, 1}}));

  const auto reading = checkArchive(archive());
  ASSERT_EQ(reading.members.size(), 4u);
  EXPECT_EQ(reading.members[0].name, "a.txt");
  EXPECT_EQ(reading.members[1].name, "b.txt");  // the new data takes the old place
  EXPECT_EQ(reading.members[2].name, "c.txt");
  EXPECT_EQ(reading.members[3].name, "d.txt");
  EXPECT_EQ(reading.members[0].data, "alpha " + std::string(3000, 'a'));
  EXPECT_EQ(reading.members[1].data, "bravo, newer");
  EXPECT_EQ(reading.members[2].data, "charlie " + std::string(3000, 'c'));
  EXPECT_EQ(reading.members[3].data, "delta");
  // Carried-over members are copied byte for byte, at their new offsets.
  EXPECT_EQ(reading.members[0].headerOffset, 0u);
  const std::string now = readFile(archive());
  const auto oldBase = [&] {
    // The base archive as the first component wrote it.
    tx::testing::writeFile(dir.file("before.zip"), before);
    return tx::testing::readWithPython(dir.file("before.zip"));
  }();
  EXPECT_EQ(memberBytes(now, reading.members[2]), memberBytes(before, oldBase.members[2]));
  EXPECT_NE(reading.members[2].headerOffset, oldBase.members[2].headerOffset);
  EXPECT_TRUE(tempFiles().empty());  // the DUD file is gone
  EXPECT_EQ(zip.Count(), 4);  // the updated archive is the current one
}

TEST_F(UpdateTest, ReplaceTakesEvenOlderFilesAndFreshenAddsNothingNew) {
  writeBaseArchive();
  make("a.txt", "older but wanted", kOld - 1000);
  const std::string d = make("d.txt", "delta", kNew);
  zip.ZipAction = TZipAction::zaReplace;
  zip.SetZipName(archive());
  zip.FilesList = {a};
  EXPECT_EQ(zip.Zip(), 1);
  EXPECT_EQ(checkArchive(archive()).members[0].data, "older but wanted");

  // Freshen, on a fresh component: only members of the archive are renewed.
  make("c.txt", "charlie, newer", kNew);
  TZADEva fresh(files, ui);
  fresh.TempPath = zip.TempPath;
  fresh.ZipAction = TZipAction::zaFreshen;
  fresh.SetZipName(archive());
  fresh.FilesList = {c, d};
  EXPECT_EQ(fresh.Zip(), 1);
  const auto reading = checkArchive(archive());
  ASSERT_EQ(reading.members.size(), 3u);
  EXPECT_EQ(reading.find("c.txt")->data, "charlie, newer");
  EXPECT_EQ(reading.find("d.txt"), nullptr);
}

TEST_F(UpdateTest, FileWithoutEndRecordIsLeftAsItWas) {
  const std::string junk = std::string(5000, 'j');
  tx::testing::writeFile(archive(), junk);
  zip.SetZipName(archive());
  zip.FilesList = {make("a.txt", "a")};
  try {
    zip.Zip();
    FAIL();
  } catch (const EIncompleteZip& e) {
    EXPECT_STREQ(e.what(), "Incomplete Zip File");
  }
  EXPECT_EQ(readFile(archive()), junk);
  EXPECT_TRUE(tempFiles().empty());
  EXPECT_TRUE(zip.FilesList.empty());

  zip.IncompleteZipMode = TIncompleteZipMode::izAssumeNotAZip;
  zip.FilesList = {dir.file("a.txt")};
  EXPECT_THROW(zip.Zip(), ENotAZipFile);
  TIncompleteZipMode seen = TIncompleteZipMode::izAssumeMulti;
  zip.OnInCompleteZip = [&](TZERIzAru&, TIncompleteZipMode& mode) {
    seen = mode;
    mode = TIncompleteZipMode::izAssumeMulti;
  };
  zip.FilesList = {dir.file("a.txt")};
  EXPECT_THROW(zip.Zip(), EIncompleteZip);
  EXPECT_EQ(seen, TIncompleteZipMode::izAssumeNotAZip);
  EXPECT_EQ(readFile(archive()), junk);
  EXPECT_TRUE(tempFiles().empty());
}

TEST_F(UpdateTest, DamagedDirectoryIsRebuiltOnlyWhenAllowed) {
  writeBaseArchive();
  // Point the end record's directory offset somewhere wrong.
  std::string damaged = before;
  damaged[damaged.size() - 22 + 16] ^= 0x01;
  tx::testing::writeFile(archive(), damaged);
  zip.SetZipName(archive());
  zip.FilesList = {make("d.txt", "delta")};
  EXPECT_THROW(zip.Zip(), EBadZipFile);
  EXPECT_EQ(readFile(archive()), damaged);

  zip.IncompleteZipMode = TIncompleteZipMode::izAssumeBad;
  zip.FilesList = {dir.file("d.txt")};
  EXPECT_EQ(zip.Zip(), 1);
  const auto reading = checkArchive(archive());
  ASSERT_EQ(reading.members.size(), 4u);
  EXPECT_EQ(reading.find("b.txt")->data, "bravo " + std::string(3000, 'b'));
}

// A rebuild walks from one local header to the next by its sizes. A member
// whose data runs past the end cannot be carried whole: the archive is
// refused as it is. (A zip64 size that brought the walk back round to the
// header looped without end, adding members until memory ran out.)
TEST_F(UpdateTest, ARebuildRefusesAMemberThatRunsPastTheEnd) {
  const std::string name = "a.txt";
  const std::uint64_t headerSize = 30 + name.size() + 20;
  const std::uint64_t wrapping = ~std::uint64_t{0} - headerSize + 1;  // + headerSize is 2^64
  std::string damaged = "PK\x03\x04";
  const auto le = [&damaged](std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) damaged += static_cast<char>(value >> (8 * i));
  };
  le(45, 2), le(0, 2), le(0, 2), le(0, 4), le(0, 4), le(0xFFFFFFFF, 4), le(0xFFFFFFFF, 4);
  le(name.size(), 2), le(20, 2);
  damaged += name;
  le(1, 2), le(16, 2), le(wrapping, 8), le(wrapping, 8);
  damaged += "tail";
  tx::testing::writeFile(archive(), damaged);
  zip.SetZipName(archive());
  zip.IncompleteZipMode = TIncompleteZipMode::izAssumeBad;
  zip.FilesList = {make("d.txt", "delta")};
  EXPECT_THROW(zip.Zip(), EDirectoryNotWhole);
  EXPECT_EQ(readFile(archive()), damaged);
  EXPECT_TRUE(tempFiles().empty());
}

// A member whose local header gives its sizes in a zip64 field, while the
// central record gives them in 32 bits. When the two disagree, the bytes
// copied (the central size) and the header copied with them (the local
// size) would no longer match: the archive is refused as it is. (The
// update copied 4 of the 12 bytes the local header claims and said "1 file
// added".)
TEST_F(UpdateTest, LocalZip64SizesMustAgreeWithTheDirectory) {
  const std::string data = "data";
  const std::uint32_t crc = 0xADF3F363;  // CRC-32 of "data"
  struct Case {
    const char* what;
    std::uint64_t localUncompressed, localCompressed;
    bool accepted;
  };
  for (const Case& c : {Case{"both agree", 4, 4, true}, Case{"both say 12", 12, 12, false},
                        Case{"the uncompressed size says 12", 12, 4, false},
                        Case{"the compressed size says 12", 4, 12, false}}) {
    SCOPED_TRACE(c.what);
    std::string bytes;
    const auto le = [&bytes](std::uint64_t value, int count) {
      for (int i = 0; i < count; ++i) bytes += static_cast<char>(value >> (8 * i));
    };
    le(0x04034B50, 4), le(45, 2), le(0, 2), le(0, 2), le(0x5A216000, 4), le(crc, 4);
    le(0xFFFFFFFF, 4), le(0xFFFFFFFF, 4), le(5, 2), le(20, 2);
    bytes += "x.txt";
    le(1, 2), le(16, 2), le(c.localUncompressed, 8), le(c.localCompressed, 8);
    bytes += data;
    const std::size_t central = bytes.size();
    le(0x02014B50, 4), le(45, 2), le(45, 2), le(0, 2), le(0, 2), le(0x5A216000, 4), le(crc, 4);
    le(data.size(), 4), le(data.size(), 4), le(5, 2), le(0, 2), le(0, 2), le(0, 2), le(0, 2), le(0x20, 4), le(0, 4);
    bytes += "x.txt";
    const std::size_t centralSize = bytes.size() - central;
    le(0x06054B50, 4), le(0, 2), le(0, 2), le(1, 2), le(1, 2), le(centralSize, 4), le(central, 4), le(0, 2);
    tx::testing::writeFile(archive(), bytes);

    zip.SetZipName(dir.file("other.zip"));
    zip.SetZipName(archive());
    zip.FilesList = {make("d.txt", "delta")};
    if (c.accepted) {
      EXPECT_EQ(zip.Zip(), 1);
      const auto reading = checkArchive(archive());
      ASSERT_EQ(reading.members.size(), 2u);
      EXPECT_EQ(reading.find("x.txt")->data, data);
    } else {
      try {
        zip.Zip();
        ADD_FAILURE() << "the update was accepted";
      } catch (const EDirectoryNotWhole& e) {
        EXPECT_NE(std::string(e.what()).find("\"x.txt\""), std::string::npos) << e.what();
      }
      EXPECT_EQ(readFile(archive()), bytes);
    }
    EXPECT_TRUE(tempFiles().empty());
  }
}

TEST_F(UpdateTest, EmptyExistingFileCountsAsArchiveWithoutMembers) {
  tx::testing::writeFile(archive(), std::string());
  zip.SetZipName(archive());
  zip.FilesList = {make("a.txt", "alpha")};
  EXPECT_EQ(zip.Zip(), 1);
  const auto reading = checkArchive(archive());
  ASSERT_EQ(reading.members.size(), 1u);
  EXPECT_EQ(reading.members[0].data, "alpha");
}

TEST_F(UpdateTest, OldPrefixIsDropped) {
  const std::string stubPath = make("stub.bin", std::string(2000, 'S'));
  zip.FilesList = {make("a.txt", "alpha", kOld)};
  ASSERT_EQ(zip.MakeSelfExtractor(stubPath, archive(), {}), 1);
  ASSERT_EQ(readFile(archive()).substr(0, 4), "SSSS");

  zip.SetZipName(dir.file("other.zip"));
  zip.SetZipName(archive());
  zip.FilesList = {make("b.txt", "bravo")};
  EXPECT_EQ(zip.Zip(), 1);
  const std::string now = readFile(archive());
  EXPECT_EQ(now.substr(0, 4), "PK\x03\x04");
  const auto reading = checkArchive(archive());
  ASSERT_EQ(reading.members.size(), 2u);
  EXPECT_EQ(reading.members[0].data, "alpha");
  EXPECT_EQ(reading.members[0].headerOffset, 0u);
}

TEST_F(UpdateTest, CommentIsKeptThroughUpdates) {
  writeBaseArchive();
  zip.SetZipName(archive());
  zip.FilesList = {make("d.txt", "delta")};
  zip.Zip();
  zip.SetZipComment("puzzle archive");
  // A changed comment is written before the name changes.
  zip.SetZipName(dir.file("elsewhere.zip"));
  EXPECT_EQ(checkArchive(archive()).comment, "puzzle archive");

  // The archive's comment is read from the file and carried into the
  // updated archive, also when its directory was never read before.
  zip.SetZipName(archive());
  zip.FilesList = {make("e.txt", "echo")};
  EXPECT_EQ(zip.Zip(), 1);
  const auto reading = checkArchive(archive());
  EXPECT_EQ(reading.comment, "puzzle archive");
  EXPECT_EQ(reading.members.size(), 5u);
}

// An end record whose comment length runs past the end of the file: the
// comment is the bytes that follow the record. (Its length was taken back
// from the end of the file, so the record itself went into the new
// archive's comment, and that copy ended the next reading at the old
// directory.)
TEST_F(UpdateTest, ACommentLongerThanTheFileHoldsKeepsTheBytesThatAreThere) {
  writeBaseArchive();
  zip.SetZipName(archive());
  zip.SetZipComment("ok");
  zip.SetZipName(dir.file("elsewhere.zip"));
  std::string damaged = readFile(archive());
  ASSERT_EQ(damaged.substr(damaged.size() - 24, 4), "PK\x05\x06");
  for (const std::uint16_t claimed : {std::uint16_t{40}, std::uint16_t{0x6200}}) {
    SCOPED_TRACE(claimed);
    damaged[damaged.size() - 4] = static_cast<char>(claimed & 0xFF);
    damaged[damaged.size() - 3] = static_cast<char>(claimed >> 8);
    tx::testing::writeFile(archive(), damaged);
    zip.SetZipName(archive());
    zip.FilesList = {make("d.txt", "delta")};
    EXPECT_EQ(zip.Zip(), 1);
    const auto reading = checkArchive(archive());
    EXPECT_EQ(reading.comment, "ok");
    EXPECT_EQ(reading.members.size(), 4u);
    zip.SetZipName(dir.file("elsewhere.zip"));
  }
}

// A file face whose delivery step fails: writes to the file that is
// prepared in a private folder next to the archive come up short, or the
// final rename fails.
class FailingDelivery : public tx::platform::SandboxFiles {
 public:
  using SandboxFiles::SandboxFiles;
  bool failRename = false;
  bool failBesideWrites = false;
  bool renameFile(const std::string& from, const std::string& to) override {
    return failRename ? false : SandboxFiles::renameFile(from, to);
  }
  std::unique_ptr<tx::platform::FileHandle> open(const std::string& path, tx::platform::OpenMode mode) override {
    const bool beside = path.find(".DUD") != std::string::npos;
    if (beside && failBesideWrites) failWritesFrom(1);
    auto handle = SandboxFiles::open(path, mode);
    return handle;
  }
};

TEST_F(UpdateTest, DeliveryThatFailsNeverLosesTheOldArchive) {
  writeBaseArchive();
  FailingDelivery failing(dir.folder(), dir.folder() + "win");
  for (const bool rename : {true, false}) {
    SCOPED_TRACE(rename ? "rename fails" : "copy fails");
    failing.failRename = rename;
    failing.failBesideWrites = !rename;
    failing.failWritesFrom(0);
    TZADEva updater(failing, ui);
    updater.TempPath = dir.file("tmp");
    updater.SetZipName(archive());
    updater.FilesList = {make("d.txt", "delta")};
    EXPECT_THROW(updater.Zip(), EDeliveryFailed);
    failing.failWritesFrom(0);
    EXPECT_EQ(readFile(archive()), before);  // the old archive is whole
    ASSERT_FALSE(ui.boxes().empty());
    EXPECT_EQ(ui.boxes().back().caption, "Error");
    EXPECT_EQ(ui.boxes().back().text.rfind("Could not copy from " + dir.file("tmp") + tx::paths::kNativeSeparator + "DUD", 0),
              0u);
    // No half-made file beside the archive; the finished result waits in
    // its private folder in the temporary folder, where the message says.
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
      EXPECT_EQ(e.path().filename().string().rfind(".DUD", 0), std::string::npos) << e.path();
    ASSERT_EQ(tempFiles().size(), 1u);
    const std::string kept = dir.file("tmp") + tx::paths::kNativeSeparator + tempFiles()[0] + tx::paths::kNativeSeparator + "base.zip";
    EXPECT_NE(ui.boxes().back().text.find(kept + " -> " + archive()), std::string::npos) << ui.boxes().back().text;
    EXPECT_EQ(checkArchive(kept).members.size(), 4u);
    std::filesystem::remove_all(dir.file("tmp/" + tempFiles()[0]));
  }
}

TEST_F(UpdateTest, FullDiskDuringUpdateKeepsTheOldArchive) {
  writeBaseArchive();
  zip.SetZipName(archive());
  zip.FilesList = {make("big.bin", std::string(250000, 'x'))};
  files.failWritesFrom(3);
  EXPECT_THROW(zip.Zip(), EZipError);
  files.failWritesFrom(0);
  EXPECT_EQ(readFile(archive()), before);
  EXPECT_TRUE(tempFiles().empty());
}

#ifndef _WIN32
// POSIX modes, symbolic links and Python's zipfile: Linux only.
mode_t permissionsOf(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

TEST_F(UpdateTest, NamesPermissionsAndLinksAreKept) {
  // A name with a colon, from another zip writer.
  const std::string named = dir.file("named.zip");
  const auto made = tx::platform::runAndCapture(
      {"python3", "-c", "import sys, zipfile\nwith zipfile.ZipFile(sys.argv[1], 'w') as z: z.writestr('a:b.txt', 'x')",
       named});
  ASSERT_EQ(made.exitCode, 0) << made.output;
  ::chmod(named.c_str(), 0600);
  // A link to an archive of ours, which is executable.
  writeBaseArchive();
  ::chmod(archive().c_str(), 0750);
  const std::string link = dir.file("link.zip");
  std::filesystem::create_symlink("base.zip", link);

  for (const std::string& target : {named, link}) {
    SCOPED_TRACE(target);
    TZADEva updater(files, ui);
    updater.TempPath = dir.file("tmp");
    updater.SetZipName(target);
    updater.FilesList = {make("d.txt", "delta")};
    ASSERT_EQ(updater.Zip(), 1);
    EXPECT_TRUE(tempFiles().empty());
  }
  const auto reading = checkArchive(named);
  ASSERT_EQ(reading.members.size(), 2u);
  EXPECT_EQ(reading.members[0].name, "a:b.txt");
  EXPECT_EQ(reading.members[0].data, "x");
  EXPECT_EQ(permissionsOf(named), 0600u);

  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(std::filesystem::read_symlink(link), "base.zip");
  EXPECT_EQ(checkArchive(archive()).members.size(), 4u);
  EXPECT_EQ(permissionsOf(archive()), 0750u);
  for (const auto& e : std::filesystem::directory_iterator(dir.path()))
    EXPECT_EQ(e.path().filename().string().rfind(".DUD", 0), std::string::npos) << e.path();
}
#endif

TEST_F(UpdateTest, KeptPrefixStaysInFrontWithItsOffsets) {
  const std::string stubPath = make("stub.bin", std::string(2000, 'S'));
  zip.FilesList = {make("a.txt", "alpha", kOld)};
  ASSERT_EQ(zip.MakeSelfExtractor(stubPath, archive(), std::vector<std::uint8_t>{'B', 'L', 'K'}), 1);
  const std::string prefix = readFile(archive()).substr(0, 2003);

  TZADEva updater(files, ui);
  updater.TempPath = dir.file("tmp");
  updater.KeepPrefix = true;
  updater.SetZipName(archive());
  updater.FilesList = {make("b.txt", "bravo")};
  EXPECT_EQ(updater.Zip(), 1);
  EXPECT_EQ(readFile(archive()).substr(0, 2003), prefix);
  const auto reading = checkArchive(archive());
  ASSERT_EQ(reading.members.size(), 2u);
  EXPECT_EQ(reading.members[0].headerOffset, 2003u);
  EXPECT_EQ(reading.members[0].data, "alpha");
  EXPECT_EQ(reading.members[1].data, "bravo");
}

// A file face that plants a link to a victim file under the name that the
// update is about to create: in its private folder in the temporary
// folder, or in the one beside the archive.
#ifndef _WIN32
// Planted symbolic links are a POSIX attack; making one on Windows takes a privilege users lack.
class PlantingFiles : public tx::platform::SandboxFiles {
 public:
  using SandboxFiles::SandboxFiles;
  std::string victim;
  bool plantInPrivateFolder = false;
  bool plantBeside = false;
  std::vector<std::string> planted;

  std::string makePrivateFolder(const std::string& parent, const std::string& prefix) override {
    const std::string folder = SandboxFiles::makePrivateFolder(parent, prefix);
    if (plantInPrivateFolder && planted.empty()) plant(folder + "base.zip");
    return folder;
  }
  std::unique_ptr<tx::platform::FileHandle> open(const std::string& path, tx::platform::OpenMode mode) override {
    if (plantBeside && mode == tx::platform::OpenMode::CreateNew && path.find("/.DUD") != std::string::npos &&
        planted.empty())
      plant(path);
    return SandboxFiles::open(path, mode);
  }

 private:
  void plant(const std::string& at) {
    std::filesystem::create_symlink(victim, at);
    planted.push_back(at);
  }
};

TEST_F(UpdateTest, PlantedLinksAreNeverFollowed) {
  const std::string victim = make("victim.txt", "precious");
  for (const bool inPrivateFolder : {true, false}) {
    SCOPED_TRACE(inPrivateFolder ? "in the private folder" : "beside the archive");
    std::filesystem::remove(archive());
    writeBaseArchive();
    PlantingFiles planting(dir.folder(), dir.folder() + "win");
    planting.victim = victim;
    planting.plantInPrivateFolder = inPrivateFolder;
    planting.plantBeside = !inPrivateFolder;
    TZADEva updater(planting, ui);
    updater.TempPath = dir.file("tmp");
    updater.SetZipName(archive());
    updater.FilesList = {make("d.txt", "delta")};
    if (inPrivateFolder) {
      // The temporary file cannot be made: the update is refused.
      EXPECT_THROW(updater.Zip(), tx::platform::FileError);
      EXPECT_EQ(readFile(archive()), before);
    } else {
      // Another name is taken beside the archive.
      EXPECT_EQ(updater.Zip(), 1);
      EXPECT_EQ(checkArchive(archive()).members.size(), 4u);
    }
    EXPECT_EQ(readFile(victim), "precious");
    ASSERT_EQ(planting.planted.size(), 1u);
    // Each private folder goes with everything in it: the link, never its target.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(planting.planted[0])));
    for (const std::string& left : tempFiles()) std::filesystem::remove_all(dir.file("tmp/" + left));
  }
}
#endif

// What killed updates left is swept by the next update, and only that:
// the folders an update makes carry its mark. The user's own files and
// folders that merely look like them stay, whatever process id their
// names hold and however old they are. (The sweep took
// ".DUD4000000-notes.txt" beside the archive and "DUD4000001-keep", with
// its contents, in the temporary folder, for leftovers of ended updates.)
TEST_F(UpdateTest, TheSweepTakesOnlyWhatUpdatesMarkedAsTheirs) {
  namespace fs = std::filesystem;
  writeBaseArchive();
  const auto age = [](const std::string& path) {
    fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::hours(1));
  };
  const std::vector<std::string> users = {make(".DUD4000000-notes.txt", "notes"), make(".DUDfolder/notes.txt", "notes"),
                                          make("tmp/DUD4000001-keep/notes.txt", "notes"),
                                          make("tmp/DUDkept-abc123/base.zip", "a result kept before")};
  for (const std::string& path : users) {
    age(path);
#ifndef _WIN32
    age(tx::paths::folderPart(path));  // std::filesystem sets no folder's time on Windows
#endif
  }
  // Folders of killed updates, their marks held by nobody, and one of an
  // update that runs, its mark held.
  std::vector<std::string> stale;
  for (const char* folder : {"tmp/DUDabc123", ".DUDxyz789"}) {
    stale.push_back(make(std::string(folder) + "/base.zip", "half an archive"));
    tx::testing::writeFile(dir.file(std::string(folder) + "/" + tx::platform::kOwnerMark), "4000002\n");
  }
  const std::string running = make("tmp/DUDrun456/base.zip", "being built");
  const tx::platform::OwnerLock held(tx::paths::folderPart(running));

  zip.SetZipName(archive());
  zip.FilesList = {make("d.txt", "delta")};
  EXPECT_EQ(zip.Zip(), 1);
  EXPECT_EQ(checkArchive(archive()).members.size(), 4u);
  for (const std::string& path : users) EXPECT_TRUE(fs::exists(path)) << path;
  EXPECT_EQ(readFile(dir.file("tmp/DUD4000001-keep/notes.txt")), "notes");
  for (const std::string& path : stale) EXPECT_FALSE(fs::exists(tx::paths::folderPart(path))) << path;
  EXPECT_EQ(readFile(running), "being built");
}

// The files of a second updater: they tell when it asks for the archive's
// lock, and keep a copy of the archive as it lies once the lock is granted.
class LockWatchingFiles : public tx::platform::SandboxFiles {
 public:
  LockWatchingFiles(std::string programFolder, std::string windowsDirectory, std::string seenCopy)
      : SandboxFiles(std::move(programFolder), std::move(windowsDirectory)), seenCopy_(std::move(seenCopy)) {}
  std::unique_ptr<tx::platform::FileLock> lockFile(const std::string& path) override {
#ifdef __linux__
    thread = static_cast<int>(::syscall(SYS_gettid));
#endif
    if (!asked_.exchange(true)) asking.set_value();
    auto lock = SandboxFiles::lockFile(path);
    std::filesystem::copy_file(path, seenCopy_, std::filesystem::copy_options::overwrite_existing);
    holding = true;
    return lock;
  }

  // Returns once the asking thread holds the lock or sleeps in the kernel
  // waiting for it. The thread that let it ask is often the one the system
  // runs next, so its request may not have reached the lock yet.
  void waitUntilWaitingOrHolding() {
    asking.get_future().wait();
#ifdef __linux__
    const std::string stat = "/proc/self/task/" + std::to_string(thread.load()) + "/stat";
    while (!holding) {
      std::ifstream in(stat);
      std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      const auto state = text.rfind(") ");  // the name may hold spaces and brackets
      if (state != std::string::npos && text[state + 2] == 'S') return;
      std::this_thread::yield();
    }
#endif
  }

  std::promise<void> asking;
  std::atomic<int> thread{0};
  std::atomic<bool> holding{false};

 private:
  std::atomic<bool> asked_{false};
  std::string seenCopy_;
};

// Two updates of one archive at once take turns on the archive's lock: the
// second starts while the first is inside its update and asks for the lock,
// which it gets only once the first has delivered its archive; then it
// reads that archive. Neither file is lost.
TEST_F(UpdateTest, TwoUpdatesAtOnceKeepBothFiles) {
  writeBaseArchive();
  const std::string d = make("d.txt", "delta", kNew);
  const std::string e = make("e.txt", "echo", kNew);
  const std::string seen = dir.file("seen.zip");
  LockWatchingFiles otherFiles(dir.folder(), dir.folder() + "win2", seen);
  tx::platform::ScriptedUi otherUi;
  TZADEva other(otherFiles, otherUi);
  other.TempPath = dir.file("tmp");
  other.SetZipName(archive());
  other.FilesList = {e};
  std::thread second;
  int secondAdded = -1;
  zip.OnStartZip = [&](TZADEva&, const std::string&, TZipHeaderInfo&, bool&) {
    if (second.joinable()) return;
    second = std::thread([&] { secondAdded = other.Zip(); });
    // The first goes on once the second waits for the lock it holds.
    otherFiles.waitUntilWaitingOrHolding();
  };
  zip.SetZipName(archive());
  zip.FilesList = {d};
  EXPECT_EQ(zip.Zip(), 1);
  second.join();
  EXPECT_EQ(secondAdded, 1);
  // What the second found under the lock was the first's archive, whole.
  const auto found = checkArchive(seen);
  EXPECT_EQ(found.members.size(), 4u);
  EXPECT_NE(found.find("d.txt"), nullptr) << "the second update got the lock while the first held it";
  const auto reading = checkArchive(archive());
  ASSERT_EQ(reading.members.size(), 5u);
  EXPECT_NE(reading.find("d.txt"), nullptr);
  EXPECT_NE(reading.find("e.txt"), nullptr);
}

}  // namespace
}  // namespace tx::zip
