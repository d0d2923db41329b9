// The zip writer: new archives from plain paths, folders and wildcards,
// the settings that shape the members, the events, failures that must
// leave no partial archive, and the self-extractor mode with its prefix.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "deflate_support.h"
#include "formats/little_endian.h"
#include "platform/paths.h"
#include "writer_fixture.h"
#include "zip/zip_errors.h"

namespace tx::zip {
namespace {

using tx::testing::readFile;
using tx::testing::WriterTest;

// Copies the bytes into a string as they are. The iterator-pair constructor keeps embedded zero
// bytes, so binary and random inputs survive being passed to make() and compared as text.
std::string asText(const tx::testing::Bytes& b) { return std::string(b.begin(), b.end()); }

TEST_F(WriterTest, OneFileIsStoredUnderItsBareName) {
  const std::string text = asText(tx::testing::textBytes(20000));
  const std::string source = make("deep/folder/puzzle.exe", text);
  zip.SetZipName(dir.file("out.zip"));
  zip.FilesList = {source};
  // Zip returns the number of members written and consumes FilesList. The test expects the list to
  // be empty after a successful run.
  EXPECT_EQ(zip.Zip(), 1);
  EXPECT_TRUE(zip.FilesList.empty());

  const std::string archive = readFile(dir.file("out.zip"));
  // The local header signature at byte 0 shows that nothing is written ahead of the first member
  // in plain zip mode.
  EXPECT_EQ(archive.substr(0, 4), "PK\x03\x04");
  // A local header's fixed part is 30 bytes and the name follows it directly. The reader below
  // finds the name at local + 30 as well. Here that is the 10 characters of "puzzle.exe", without
  // the two folders of the source path.
  EXPECT_EQ(archive.substr(30, 10), "puzzle.exe");
  // The fields checked below have the same names as those of ZlibReading::Member: method, sizes,
  // offset, attributes, CRC and the decoded data.
  const auto reading = checkArchive(dir.file("out.zip"));
  ASSERT_EQ(reading.members.size(), 1u);
  const auto& m = reading.members[0];
  EXPECT_EQ(m.name, "puzzle.exe");
  EXPECT_EQ(m.method, 8);
  EXPECT_EQ(m.headerOffset, 0u);
  EXPECT_EQ(m.size, text.size());
  // The CRC is compared with zlib's CRC-32 of the original bytes, not with the value the archive
  // stores. A wrong checksum from the writer therefore fails here.
  EXPECT_EQ(m.crcOfData, tx::testing::zlibCrc(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size())));
  EXPECT_EQ(m.internalAttributes, 1);
  EXPECT_EQ(m.externalAttributes, 0x20u);
  // The component adopted the archive it wrote.
  ASSERT_EQ(zip.Count(), 1);
  EXPECT_EQ(zip.Member(0).FileName(), "puzzle.exe");
}

// Seven inputs cover empty, one byte, compressible text, binary, short and long random data and a
// long run of zeros. Each is zipped at every level so that each level's encoder is exercised.
TEST_F(WriterTest, EveryLevelWritesMembersThatBothReadersDecode) {
  const struct {
    const char* name;
    tx::testing::Bytes data;
  } inputs[] = {
      {"empty.bin", {}},
      {"one.txt", {'x'}},
      {"text.txt", tx::testing::textBytes(30000)},
      {"binary.dat", tx::testing::binaryBytes(70000)},
      {"noise-short.bin", tx::testing::randomBytes(3000)},
      {"noise-long.bin", tx::testing::randomBytes(80000)},
      {"zeros.bin", tx::testing::Bytes(200000, 0)},
  };
  // The same component is reused for all ten levels. FilesList has to be refilled on each pass
  // because Zip empties it.
  for (int level = 0; level <= 9; ++level) {
    SCOPED_TRACE("level " + std::to_string(level));
    // Each level gets its own archive, so a failure message names a file that can be inspected.
    const std::string archive = dir.file("level" + std::to_string(level) + ".zip");
    zip.SetZipName(archive);
    zip.PackLevel = level;
    for (const auto& input : inputs) zip.FilesList.push_back(make(input.name, asText(input.data)));
    EXPECT_EQ(zip.Zip(), 7);
    const auto reading = checkArchive(archive);
    ASSERT_EQ(reading.members.size(), 7u);
    for (const auto& input : inputs) {
      const auto* m = reading.find(input.name);
      ASSERT_NE(m, nullptr) << input.name;
      EXPECT_EQ(m->size, input.data.size());
      EXPECT_EQ(m->crcOfData, tx::testing::zlibCrc(input.data)) << input.name;
      // At level 0 every input must be stored, whatever it contains.
      if (level == 0) {
        EXPECT_EQ(m->method, 0);
      }
    }
    if (level > 0) {
      // At every level above 0, the empty file and 3000 bytes of random data are expected to fall
      // back to stored. Deflate cannot make them smaller.
      EXPECT_EQ(reading.find("empty.bin")->method, 0);
      EXPECT_EQ(reading.find("noise-short.bin")->method, 0);
      // Level 9 gathers up to 512 Ki symbols before it sends a block, so
      // it still may, and does, store 80 KB of noise whole.
      EXPECT_EQ(reading.find("noise-long.bin")->method, level == 9 ? 0 : 8);
      EXPECT_EQ(reading.find("text.txt")->method, 8);
    }
  }
}

// A listed file that does not exist is reported through OnNoSuchFile with its full path. Zip
// returns 0 but still writes an archive.
TEST_F(WriterTest, MissingFileGivesAnArchiveOfOneEndRecord) {
  std::vector<std::string> missing;
  zip.OnNoSuchFile = [&](TZADEva&, const std::string& name) { missing.push_back(name); };
  zip.SetZipName(dir.file("out.zip"));
  zip.FilesList = {dir.file("nowhere.txt")};
  EXPECT_EQ(zip.Zip(), 0);
  EXPECT_EQ(missing, std::vector<std::string>{dir.file("nowhere.txt")});
  const std::string archive = readFile(dir.file("out.zip"));
  // The archive is exactly the 4-byte end-record signature followed by 18 zero bytes, 22 bytes in
  // all. Zero entries, zero directory size and offset, and no comment: the smallest valid zip.
  EXPECT_EQ(archive, std::string("PK\x05\x06", 4) + std::string(18, '\0'));
  checkArchive(dir.file("out.zip"));
}

// Stored names are compared as the file system compares file names: names
// that differ only in case are two files on Linux, one on Windows.
TEST_F(WriterTest, DuplicateStoredNamesAreLeftOutAsTheFileSystemComparesThem) {
  // Two sources in different folders whose bare names differ only in case. Paths are not stored,
  // so both would be stored under a bare name.
  const std::string first = make("one/Readme.TXT", "first");
  const std::string second = make("two/readme.txt", "second");
  std::vector<int> reasons;
  // Each duplicate is expected to be reported with index -1.
  zip.OnSkippingFile = [&](TZADEva&, int reason, const std::string&, int index, bool&) {
    reasons.push_back(reason);
    EXPECT_EQ(index, -1);
  };
  zip.SetZipName(dir.file("out.zip"));
  // `first` is listed twice, so its second copy is always a duplicate. Worked case: where names
  // are case-sensitive, 3 inputs give 2 members and 1 skip. Where case is ignored, `second` also
  // collides, giving 1 member and 2 skips.
  zip.FilesList = {first, first, second};
  // The expected counts below branch on how this platform's file system compares names.
  const bool oneName = tx::paths::kFileNamesIgnoreCase;
  EXPECT_EQ(zip.Zip(), oneName ? 1 : 2);
  EXPECT_EQ(reasons, (oneName ? std::vector<int>{kSkipDuplicateName, kSkipDuplicateName}
                              : std::vector<int>{kSkipDuplicateName}));
  const auto reading = checkArchive(dir.file("out.zip"));
  ASSERT_EQ(reading.members.size(), oneName ? 1u : 2u);
  if (!oneName) {
    EXPECT_EQ(reading.members[1].data, "second");
  }
  // The first listed file wins its name, and its stored name keeps the case it had on disk.
  EXPECT_EQ(reading.members[0].name, "Readme.TXT");
  EXPECT_EQ(reading.members[0].data, "first");
}

TEST_F(WriterTest, PackLevelZeroAndNoCompressListStoreTheFile) {
  const std::string text(5000, 'a');
  const std::string packed = make("a.txt", text);
  const std::string plain = make("b.JPG", text);
  // The pattern is lower case and the file's extension is upper case. The test expects the match
  // on every platform, so the extension test ignores case.
  zip.NoCompressList = {"*.jpg"};
  zip.SetZipName(dir.file("out.zip"));
  zip.FilesList = {packed, plain};
  EXPECT_EQ(zip.Zip(), 2);
  auto reading = checkArchive(dir.file("out.zip"));
  EXPECT_EQ(reading.find("a.txt")->method, 8);
  const auto* stored = reading.find("b.JPG");
  EXPECT_EQ(stored->method, 0);
  // Stored data is copied unchanged: the compressed size equals the 5000 source bytes.
  EXPECT_EQ(stored->compressedSize, 5000u);
  EXPECT_EQ(stored->internalAttributes, 0);

  // The NoCompressList is still set, but a.txt does not match it. Level 0 alone must store it.
  zip.PackLevel = 0;
  zip.SetZipName(dir.file("stored.zip"));
  zip.FilesList = {packed};
  EXPECT_EQ(zip.Zip(), 1);
  reading = checkArchive(dir.file("stored.zip"));
  EXPECT_EQ(reading.members[0].method, 0);
  EXPECT_EQ(reading.members[0].compressedSize, 5000u);
  EXPECT_EQ(reading.members[0].internalAttributes, 0);
}

// A name of only spaces counts as no name. Zip writes nothing and, unlike a run that fails, leaves
// FilesList untouched.
TEST_F(WriterTest, BlankZipNameWritesNothing) {
  const std::string source = make("a.txt", "x");
  zip.SetZipName("   ");
  zip.FilesList = {source};
  EXPECT_EQ(zip.Zip(), 0);
  EXPECT_EQ(zip.FilesList.size(), 1u);
  EXPECT_FALSE(std::filesystem::exists(dir.file("   ")));
}

TEST_F(WriterTest, WildcardsFoldersAndPatterns) {
  make("src/a.txt", "a");
  make("src/b.TXT", "b");
  make("src/c.dat", "c");
  make("src/skip.txt", "s");
  make("src/sub/d.txt", "d");
  make("src/sub/e.dat", "e");
  make("other/f.txt", "f");
  const auto namesIn = [&](const std::string& archive) {
    std::vector<std::string> names;
    for (const auto& m : checkArchive(archive).members) names.push_back(m.name);
    return names;
  };
  using V = std::vector<std::string>;
  // The pattern has no separator, so it is matched against the file name alone. It removes
  // src/skip.txt wherever it lies.
  zip.ExcludeList = {"skip.*"};
  zip.SetStorePaths(true);
  zip.SetRelativePaths(true);  // also sets Recurse
  zip.SetRootDir(dir.folder());
  EXPECT_TRUE(zip.Recurse);

  zip.SetZipName(dir.file("all.zip"));
  // With Recurse on, the pattern also searches subfolders. Case is ignored in the extension.
  // Result: a.txt, b.TXT and sub/d.txt, minus skip.txt, make 3 members. Names are relative to the
  // root, with forward slashes.
  zip.FilesList = {dir.file("src/*.txt")};
  EXPECT_EQ(zip.Zip(), 3);
  // The member order is the order in which the search found the files.
  EXPECT_EQ(namesIn(dir.file("all.zip")), (V{"src/a.txt", "src/b.TXT", "src/sub/d.txt"}));

  zip.SetZipName(dir.file("flat.zip"));
  zip.FilesList = {"|" + dir.file("src/<a-c>.*"), dir.file("src/sub/e.dat")};  // "|": this folder only
  EXPECT_EQ(zip.Zip(), 4);
  // The explicitly named file is expected first, ahead of the three files the "|" pattern found.
  EXPECT_EQ(namesIn(dir.file("flat.zip")), (V{"src/sub/e.dat", "src/a.txt", "src/b.TXT", "src/c.dat"}));

  zip.ExcludeList = {"*/sub/*"};  // with a separator: matched against the whole path
  zip.AddDirEntriesOnRecurse = true;
  zip.SetZipName(dir.file("dirs.zip"));
  // `<!s>` excludes names beginning with s, and `t?t` matches any middle letter. The four members
  // are other/f.txt, src/a.txt and src/b.TXT, plus the folder entry "src/sub/" added by
  // AddDirEntriesOnRecurse. src/sub/d.txt is kept out by the exclude pattern.
  zip.FilesList = {dir.file("*/<!s>*.t?t")};  // wildcards in folder components too
  EXPECT_EQ(zip.Zip(), 4);
  EXPECT_EQ(namesIn(dir.file("dirs.zip")), (V{"other/f.txt", "src/a.txt", "src/b.TXT", "src/sub/"}));

  // Turning StorePaths off also clears the two settings that depend on it.
  zip.SetStorePaths(false);
  EXPECT_FALSE(zip.RelativePaths());
  EXPECT_FALSE(zip.StoreVolumes());
}

TEST_F(WriterTest, StoredNamesFollowThePathSettings) {
  // The root folder is held with a trailing separator added.
  zip.SetRootDir("/data/in");
  EXPECT_EQ(zip.RootDir(), "/data/in/");
  // Without StorePaths, only the last component survives, whatever the root is.
  EXPECT_EQ(zip.StoredNameOf("/data/in/x/y.txt"), "y.txt");
  zip.SetStorePaths(true);
  // The full path is kept, without its leading separator, and separators become backslashes.
  EXPECT_EQ(zip.StoredNameOf("/data/in/x/y.txt"), "data\\in\\x\\y.txt");
  zip.SetStoreVolumes(true);
  // With volumes stored, the leading separator is kept as well.
  EXPECT_EQ(zip.StoredNameOf("/data/in/x/y.txt"), "\\data\\in\\x\\y.txt");
  zip.SetStoreVolumes(false);
  zip.SetRelativePaths(true);
  // RelativePaths strips the root folder "/data/in/", leaving "x\y.txt". A file directly in the
  // root gets its bare name.
  EXPECT_EQ(zip.StoredNameOf("/data/in/x/y.txt"), "x\\y.txt");
  EXPECT_EQ(zip.StoredNameOf("/data/in/y.txt"), "y.txt");
  // The two-byte sequence after "na" is kept as it is. The three-byte sequence before ".txt" is
  // replaced by a single underscore.
  EXPECT_EQ(zip.StoredNameOf("/data/in/na\xC3\xAFve\xE2\x82\xAC.txt"), "na\xC3\xAFve_.txt");
#ifdef _WIN32
  // Windows paths, with either separator: the drive goes unless volumes are stored.
  zip.SetStorePaths(true);
  zip.SetRootDir("C:\\data\\in");
  // Mixed separators in the source are accepted when the root is removed.
  EXPECT_EQ(zip.StoredNameOf("C:\\data\\in/x\\y.txt"), "x\\y.txt");
  zip.SetRelativePaths(false);
  EXPECT_EQ(zip.StoredNameOf("C:\\data\\in\\x\\y.txt"), "data\\in\\x\\y.txt");
  zip.SetStoreVolumes(true);
  EXPECT_EQ(zip.StoredNameOf("C:\\data\\in\\x\\y.txt"), "C:\\data\\in\\x\\y.txt");
#endif
}

TEST_F(WriterTest, EventsReportProgressAndCanSkipOrStop) {
  const std::string a = make("a.txt", asText(tx::testing::textBytes(50000)));
  const std::string b = make("b.txt", "bbbb");
  std::vector<int> filePercents, totalPercents, completed;
  std::vector<std::string> ended;
  int infoFiles = 0;
  std::uint64_t infoBytes = 0;
  // The info event sees every listed file before any is skipped. Worked: 2 files totalling 50000 +
  // 4 = 50004 bytes.
  zip.OnStartZipInfo = [&](TZADEva&, int n, std::uint64_t bytes, TEndCentral&, bool&) {
    infoFiles = n;
    infoBytes = bytes;
  };
  // Setting skip for b keeps it out of the archive. It never reaches OnEndZip, so Zip returns 1.
  zip.OnStartZip = [&](TZADEva&, const std::string& name, TZipHeaderInfo&, bool& skip) { skip = name == b; };
  // For a's 50000 bytes, the compressed size must be smaller. The third value must be larger than
  // the compressed size.
  zip.OnEndZip = [&](TZADEva&, const std::string& name, std::uint64_t u, std::uint64_t c, std::uint64_t size) {
    ended.push_back(name);
    EXPECT_EQ(u, 50000u);
    EXPECT_LT(c, u);
    EXPECT_GT(size, c);
  };
  zip.OnFilePercentDone = [&](TZADEva&, int p) { filePercents.push_back(p); };
  zip.OnTotalPercentDone = [&](TZADEva&, int p) { totalPercents.push_back(p); };
  zip.OnZipComplete = [&](TZADEva&, int n) { completed.push_back(n); };
  zip.SetZipName(dir.file("out.zip"));
  zip.FilesList = {a, b};
  EXPECT_EQ(zip.Zip(), 1);
  EXPECT_EQ(infoFiles, 2);
  EXPECT_EQ(infoBytes, 50004u);
  EXPECT_EQ(ended, std::vector<std::string>{a});
  ASSERT_FALSE(filePercents.empty());
  EXPECT_EQ(filePercents.back(), 100);
  EXPECT_TRUE(std::is_sorted(filePercents.begin(), filePercents.end()));
  EXPECT_EQ(totalPercents.back(), 100);  // the skipped file left the total
  EXPECT_EQ(completed, std::vector<int>{1});
  // Message pumping must have happened during the run.
  EXPECT_GT(ui.messagePumps(), 0);
  checkArchive(dir.file("out.zip"));

  // Setting stop in the very first event must cancel with EUserCanceled. No archive file may
  // remain, and the list is still consumed.
  zip.OnStartZipInfo = [](TZADEva&, int, std::uint64_t, TEndCentral&, bool& stop) { stop = true; };
  zip.SetZipName(dir.file("stopped.zip"));
  zip.FilesList = {a};
  try {
    zip.Zip();
    FAIL() << "not stopped";
  } catch (const EUserCanceled& e) {
    EXPECT_STREQ(e.what(), "User canceled Zip operation");
  }
  EXPECT_FALSE(std::filesystem::exists(dir.file("stopped.zip")));
  EXPECT_TRUE(zip.FilesList.empty());
}

// A member of a megabyte or more is compressed on both cores: the archive
// still holds one standard member, and the events and message pumping
// happen on this thread, in order. A failed write leaves no archive.
TEST_F(WriterTest, ALargeMemberOnBothCoresIsOneOrdinaryMember) {
  // 900000 text bytes plus 700000 binary bytes give 1600000 bytes. That is above the megabyte at
  // which both cores are used.
  tx::testing::Bytes data = tx::testing::textBytes(900000, 51);
  const tx::testing::Bytes binary = tx::testing::binaryBytes(700000, 52);
  data.insert(data.end(), binary.begin(), binary.end());
  const std::string big = make("big.exe", asText(data));
  std::vector<int> filePercents;
  std::vector<std::uint64_t> ends;
  // The test thread's id is recorded so that every progress event can be checked to arrive on that
  // thread.
  const auto caller = std::this_thread::get_id();
  zip.OnFilePercentDone = [&](TZADEva&, int p) {
    EXPECT_EQ(std::this_thread::get_id(), caller);
    filePercents.push_back(p);
  };
  zip.OnEndZip = [&](TZADEva&, const std::string&, std::uint64_t, std::uint64_t c, std::uint64_t) { ends.push_back(c); };
  zip.SetZipName(dir.file("big.zip"));
  zip.FilesList = {big};
  EXPECT_EQ(zip.Zip(), 1);
  const auto reading = checkArchive(dir.file("big.zip"));
  ASSERT_EQ(reading.members.size(), 1u);
  EXPECT_EQ(reading.members[0].method, 8);
  EXPECT_EQ(reading.members[0].size, data.size());
  EXPECT_EQ(reading.members[0].crcOfData, tx::testing::zlibCrc(data));
  EXPECT_EQ(reading.members[0].internalAttributes, 1);
  ASSERT_EQ(ends.size(), 1u);
  // The compressed size reported by OnEndZip must equal the one in the central directory. Both
  // cores' output must be accounted for as one member.
  EXPECT_EQ(reading.members[0].compressedSize, ends[0]);
  EXPECT_TRUE(std::is_sorted(filePercents.begin(), filePercents.end()));
  EXPECT_EQ(filePercents.back(), 100);
  EXPECT_GT(ui.messagePumps(), 0);

  // A write failure partway through the large member must raise ENotEnoughRoom and delete the
  // partial file. Passing 0 afterwards lets later steps write normally.
  files.failWritesFrom(40);
  zip.SetZipName(dir.file("failed.zip"));
  zip.FilesList = {big};
  EXPECT_THROW(zip.Zip(), ENotEnoughRoom);
  EXPECT_FALSE(std::filesystem::exists(dir.file("failed.zip")));
  files.failWritesFrom(0);
}

// A file face that refuses to open one file for reading a number of times.
class LockedFiles : public tx::platform::SandboxFiles {
 public:
  using SandboxFiles::SandboxFiles;
  // The full path whose opens are refused. Any other path opens normally.
  std::string locked;
  // A countdown. While it is above zero, each open of the locked path throws and uses up one
  // refusal. Worked: 2 refusals make the first two opens fail and the third succeed.
  int refusals = 0;
  std::unique_ptr<tx::platform::FileHandle> open(const std::string& path, tx::platform::OpenMode mode) override {
    if (path == locked && refusals > 0) {
      --refusals;
      throw tx::platform::FileError("Cannot open file " + path, path);
    }
    return SandboxFiles::open(path, mode);
  }
};

TEST_F(WriterTest, UnreadableFileIsSkippedUnlessRetried) {
  // The test builds its own writer over these files with the fixture's ui, instead of using the
  // fixture's zip component.
  LockedFiles lockedFiles(dir.folder(), dir.folder() + "win");
  TZADEva writer(lockedFiles, ui);
  lockedFiles.locked = make("locked.txt", "secret");
  const std::string other = make("other.txt", "other");
  int attempts = 0;
  bool retryWanted = true;
  // Each refused open is reported as kSkipCannotOpen for the locked file. The retry flag decides
  // whether the open is tried again.
  writer.OnSkippingFile = [&](TZADEva&, int reason, const std::string& name, int, bool& retry) {
    EXPECT_EQ(reason, kSkipCannotOpen);
    EXPECT_EQ(name, lockedFiles.locked);
    ++attempts;
    retry = retryWanted;
  };
  // Retried until the open succeeds: the file is zipped.
  lockedFiles.refusals = 2;
  writer.SetZipName(dir.file("retried.zip"));
  writer.FilesList = {lockedFiles.locked, other};
  EXPECT_EQ(writer.Zip(), 2);
  // Two refusals give two events. The third open succeeds and the file is zipped with its
  // contents.
  EXPECT_EQ(attempts, 2);
  EXPECT_EQ(checkArchive(dir.file("retried.zip")).find("locked.txt")->data, "secret");
  // Not retried: left out, and no error.
  lockedFiles.refusals = 1;
  retryWanted = false;
  writer.SetZipName(dir.file("skipped.zip"));
  writer.FilesList = {lockedFiles.locked, other};
  EXPECT_EQ(writer.Zip(), 1);
  EXPECT_EQ(checkArchive(dir.file("skipped.zip")).members.size(), 1u);
}

TEST_F(WriterTest, FailedWritesLeaveNoPartialArchive) {
  const std::string big = make("big.bin", asText(tx::testing::binaryBytes(400000)));
  // Failures at the first, second, fifth and twentieth write each test a different stage of
  // writing. Each must raise an EZipError, leave no file and still consume the list.
  for (int failingWrite : {1, 2, 5, 20}) {
    SCOPED_TRACE("write " + std::to_string(failingWrite));
    files.failWritesFrom(failingWrite);
    zip.SetZipName(dir.file("out.zip"));
    zip.FilesList = {big};
    EXPECT_THROW(zip.Zip(), EZipError);
    EXPECT_FALSE(std::filesystem::exists(dir.file("out.zip")));
    EXPECT_TRUE(zip.FilesList.empty());
  }
  files.failWritesFrom(0);
  // The last write-out happens at close: a failing close is no success either.
  files.failClose(true);
  zip.SetZipName(dir.file("small.zip"));
  zip.FilesList = {make("small.txt", "tiny")};
  EXPECT_THROW(zip.Zip(), ENotEnoughRoom);
  EXPECT_FALSE(std::filesystem::exists(dir.file("small.zip")));
  files.failClose(false);
}

TEST_F(WriterTest, OutputThatCannotBeCreatedRaisesTheFileError) {
  zip.SetZipName(dir.file("no/such/folder/out.zip"));
  zip.FilesList = {make("a.txt", "a")};
  try {
    zip.Zip();
    FAIL();
  } catch (const tx::platform::FileError& e) {
    // The message names the full path of the output that could not be created.
    EXPECT_EQ(std::string(e.what()), "Cannot create file " + dir.file("no/such/folder/out.zip"));
  }
  // The list is consumed even though nothing was written.
  EXPECT_TRUE(zip.FilesList.empty());
}

TEST_F(WriterTest, DisposeDeletesTheSourcesUnlessSpared) {
  const std::string a = make("a.txt", "a");
  const std::string b = make("b.txt", "b");
  // Dispose deletes each source after it is zipped. OnDisposeFile can spare a file by setting
  // skip.
  zip.Dispose = true;
  zip.OnDisposeFile = [&](TZADEva&, const std::string& name, bool& skip) { skip = name == b; };
  zip.SetZipName(dir.file("out.zip"));
  zip.FilesList = {a, b};
  // Both files are still zipped. Sparing affects only the deletion.
  EXPECT_EQ(zip.Zip(), 2);
  EXPECT_FALSE(std::filesystem::exists(a));
  EXPECT_TRUE(std::filesystem::exists(b));
}

TEST_F(WriterTest, ZipNameDialogAndSettingTheSameName) {
  ui.queueFile(dir.file("picked.zip"));
  // A name ending in "?" opens the file dialog. The part before the "?" becomes its starting
  // folder.
  zip.SetZipName(dir.folder() + "?");
  EXPECT_EQ(zip.ZipName(), dir.file("picked.zip"));
  ASSERT_EQ(ui.dialogs().size(), 1u);
  EXPECT_EQ(ui.dialogs()[0].title, "Open a Zip File");
  EXPECT_EQ(ui.dialogs()[0].filter,
            "Zip Files (*.ZIP)|*.zip|SFX Files (*.EXE)|*.exe|Jar Files (*.JAR)|*.jar|All Files (*.*)|*.*");
  EXPECT_EQ(ui.dialogs()[0].initialFolder, dir.folder());

  // An empty answer from the dialog cancels. The name set before is kept.
  ui.queueFile(std::nullopt);
  try {
    zip.SetZipName("/no/such/place/?");
    FAIL();
  } catch (const EUserCanceled& e) {
    EXPECT_STREQ(e.what(), "User canceled setting zip file name.");
  }
  // For a folder that does not exist, the test expects the dialog to start at "/".
  EXPECT_EQ(ui.dialogs().back().initialFolder, "/");
  EXPECT_EQ(zip.ZipName(), dir.file("picked.zip"));
  // Names are only held: no file appears.
  zip.SetZipName(dir.file("held.zip"));
  zip.SetZipName(dir.file("held.exe"));
  EXPECT_FALSE(std::filesystem::exists(dir.file("held.zip")));
  EXPECT_FALSE(std::filesystem::exists(dir.file("picked.zip")));
}

TEST_F(WriterTest, RefusedCapabilitiesSayWhatIsMissing) {
  zip.SetZipName(dir.file("out.zip"));
  // A password cannot be honoured, so Zip refuses with ENotSupported before creating the output.
  zip.Password = "secret";
  zip.FilesList = {make("a.txt", "a")};
  EXPECT_THROW(zip.Zip(), ENotSupported);
  EXPECT_FALSE(std::filesystem::exists(dir.file("out.zip")));
  zip.Password.clear();
  zip.MultiZipInfo.MultiMode = TMultiMode::mmSpan;
  // The list is refilled because the refused run consumed it.
  zip.FilesList = {dir.file("a.txt")};
  EXPECT_THROW(zip.Zip(), ENotSupported);
  EXPECT_THROW(zip.Delete(), ENotSupported);
}

// ---- self-extractor mode ----

class SelfExtractorTest : public WriterTest {
 protected:
  // The length argument is needed because the literal contains a zero byte. The stub is 15 bytes
  // plus 3000 'S', 3015 bytes in all.
  std::string stub = std::string("MZ fake stub\0\x01\x02", 15) + std::string(3000, 'S');
  // 22 bytes, copied verbatim between the stub and the archive.
  std::vector<std::uint8_t> block = {0x4D, 0x50, 0x55, 0x4C, 0x00, 0x00, 0x0A, 0x00, 0x00, 0x00, 'p', 'u',
                                     'z',  'z',  'l',  'e',  '.',  'e',  'x',  'e',  0x16, 0x00};
};

TEST_F(SelfExtractorTest, StubBlockAndArchiveWithAbsoluteOffsets) {
  const std::string stubPath = make("RozURI32.bin", stub);
  const std::string program = asText(tx::testing::binaryBytes(120000));
  const std::string container = make("win/puzzle.exe", program);
  const std::string exe = dir.file("out/mypuzzle.exe");
  std::filesystem::create_directory(dir.file("out"));
  zip.SetZipName(tx::paths::changeExtension(exe, ".zip"));
  zip.FilesList = {container};
  zip.SetStorePaths(false);
  EXPECT_EQ(zip.MakeSelfExtractor(stubPath, exe, block), 1);

  const std::string written = readFile(exe);
  // With s = 3015 and l = 22, the archive starts at byte 3037.
  const std::size_t s = stub.size(), l = block.size();
  EXPECT_EQ(written.substr(0, s), stub);
  EXPECT_EQ(written.substr(s, l), std::string(block.begin(), block.end()));
  EXPECT_EQ(written.substr(s + l, 4), "PK\x03\x04");
  const auto reading = checkArchive(exe);
  ASSERT_EQ(reading.members.size(), 1u);
  EXPECT_EQ(reading.members[0].name, "puzzle.exe");
  // The local header offset is 3037. Offsets count from the start of the whole file, not from the
  // start of the archive.
  EXPECT_EQ(reading.members[0].headerOffset, s + l);
  EXPECT_EQ(reading.members[0].crcOfData, tx::testing::zlibCrc(tx::testing::binaryBytes(120000)));
  // The end record's directory offset is a position in the whole file.
  const std::size_t end = written.size() - 22;
  // Bytes 16 to 19 of the end record hold the central directory's offset. Read as an absolute
  // position, it must land on a central header signature.
  const auto le32 = [&](std::size_t at) { return formats::readLE32(formats::byteSpan(written), at); };
  EXPECT_EQ(written.substr(le32(end + 16), 4), "PK\x01\x02");

  EXPECT_TRUE(tempFiles().empty());  // tmpstub.exe is gone
  EXPECT_TRUE(zip.FilesList.empty());
  // The self-extractor flags are cleared after a successful build.
  EXPECT_FALSE(zip.MakingSFX);
  EXPECT_FALSE(zip.SFXPrefix);
  EXPECT_EQ(zip.ZipName(), exe);
  EXPECT_FALSE(std::filesystem::exists(dir.file("out/mypuzzle.zip")));
  EXPECT_EQ(zip.Count(), 0);  // the written file is not adopted
  // The source program is left unchanged. Dispose is not involved.
  EXPECT_EQ(readFile(container), program);
}

TEST_F(SelfExtractorTest, EmptyBlockPutsTheStubRightBeforeTheArchive) {
  const std::string stubPath = make("RozURI32.bin", stub);
  zip.FilesList = {make("puzzle.exe", "program")};
  // An empty block puts the archive at byte 3015, right after the stub.
  EXPECT_EQ(zip.MakeSelfExtractor(stubPath, dir.file("p.exe"), {}), 1);
  const std::string written = readFile(dir.file("p.exe"));
  EXPECT_EQ(written.substr(0, stub.size()), stub);
  EXPECT_EQ(written.substr(stub.size(), 4), "PK\x03\x04");
  checkArchive(dir.file("p.exe"));
  EXPECT_TRUE(tempFiles().empty());
}

TEST_F(SelfExtractorTest, AProgramThatCouldNotBeDeletedIsUpdatedBehindTheNewPrefix) {
  const std::string stubPath = make("RozURI32.bin", stub);
  const std::string exe = dir.file("p.exe");
  zip.FilesList = {make("puzzle.exe", "old program", 1600000000)};
  ASSERT_EQ(zip.MakeSelfExtractor(stubPath, exe, {}), 1);
  // The next build finds the old program still there: its member is
  // replaced in place, the archive never holds two members, and the new
  // stub and block are in front.
  zip.FilesList = {make("puzzle.exe", "new program, longer", 1700000000)};
  // The second build meets the exe written by the first. It must end up with one member holding
  // the new data, at the offset right after the new stub and block.
  EXPECT_EQ(zip.MakeSelfExtractor(stubPath, exe, block), 1);
  const std::string written = readFile(exe);
  EXPECT_EQ(written.substr(stub.size(), block.size()), std::string(block.begin(), block.end()));
  const auto reading = checkArchive(exe);
  ASSERT_EQ(reading.members.size(), 1u);
  EXPECT_EQ(reading.members[0].data, "new program, longer");
  EXPECT_EQ(reading.members[0].headerOffset, stub.size() + block.size());
  EXPECT_TRUE(tempFiles().empty());
}

TEST_F(SelfExtractorTest, FailuresLeaveNeitherOutputNorTemporaryStub) {
  const std::string stubPath = make("RozURI32.bin", stub);
  // Zip fails: the output folder does not exist.
  zip.FilesList = {make("puzzle.exe", "program")};
  // The output folder is missing, so FileError is raised. The temporary stub is still removed,
  // MakingSFX is cleared and the list is consumed.
  EXPECT_THROW(zip.MakeSelfExtractor(stubPath, dir.file("missing/p.exe"), block), tx::platform::FileError);
  EXPECT_TRUE(tempFiles().empty());
  EXPECT_FALSE(zip.MakingSFX);
  EXPECT_TRUE(zip.FilesList.empty());
  // The stub is missing: nothing is written.
  zip.FilesList = {dir.file("puzzle.exe")};
  // The stub cannot be read, so the exe is never created and no exe name is kept.
  EXPECT_THROW(zip.MakeSelfExtractor(dir.file("nostub.bin"), dir.file("p.exe"), block), tx::platform::FileError);
  EXPECT_FALSE(std::filesystem::exists(dir.file("p.exe")));
  EXPECT_TRUE(tempFiles().empty());
  EXPECT_TRUE(zip.SFXExeName.empty());
  // A full disk while the archive is written.
  zip.FilesList = {make("big.exe", asText(tx::testing::binaryBytes(300000)))};
  // A write failure while the archive is being written must remove the partial exe and the
  // temporary stub.
  files.failWritesFrom(5);
  EXPECT_THROW(zip.MakeSelfExtractor(stubPath, dir.file("p.exe"), block), EZipError);
  files.failWritesFrom(0);
  EXPECT_FALSE(std::filesystem::exists(dir.file("p.exe")));
  EXPECT_TRUE(tempFiles().empty());
  // Empty paths: nothing at all.
  EXPECT_EQ(zip.MakeSelfExtractor("", dir.file("p.exe"), block), 0);
  EXPECT_EQ(zip.MakeSelfExtractor(stubPath, "", block), 0);
}

// Messages get through during long work, but never more often than every
// kMessageInterval however small the blocks: each round costs a trip to
// the window system, which would otherwise outweigh the work itself.
TEST_F(WriterTest, MessagesGetThroughNoMoreOftenThanTheInterval) {
  using Clock = std::chrono::steady_clock;
  using std::chrono::duration_cast;
  using std::chrono::milliseconds;
  // 4000000 bytes stored at level 0 make a run long enough to measure.
  const std::string stored = make("big.exe", asText(tx::testing::binaryBytes(4000000, 53)));
  const auto interval = TZADEva::kMessageInterval;
  zip.PackLevel = 0;  // 16000-byte blocks: 250 of them
  {
    // Fast work: one round at the start, then one per interval at most.
    zip.SetZipName(dir.file("fast.zip"));
    zip.FilesList = {stored};
    const auto start = Clock::now();
    EXPECT_EQ(zip.Zip(), 1);
    const auto elapsed = Clock::now() - start;
    EXPECT_GE(ui.messagePumps(), 1);
    // The bound is one pump at the start plus one per whole interval elapsed. Worked: 3.5
    // intervals of work allow at most 1 + 3 = 4 pumps.
    EXPECT_LE(ui.messagePumps(), 1 + elapsed / interval) << duration_cast<milliseconds>(elapsed).count() << " ms";
  }
  {
    // Slow work (every block takes a millisecond or more): messages still get through all along.
    ui.clearRecords();
    // Sleeping in each progress event slows every block, so many intervals pass during the run.
    zip.OnFilePercentDone = [](TZADEva&, int) { std::this_thread::sleep_for(milliseconds(1)); };
    zip.SetZipName(dir.file("slow.zip"));
    zip.FilesList = {stored};
    const auto start = Clock::now();
    EXPECT_EQ(zip.Zip(), 1);
    const auto elapsed = Clock::now() - start;
    EXPECT_LE(ui.messagePumps(), 1 + elapsed / interval);
    // The lower bound is at least one pump per four intervals. This shows that pumping continued
    // throughout the run while leaving room for timing jitter.
    EXPECT_GE(ui.messagePumps(), elapsed / (4 * interval)) << duration_cast<milliseconds>(elapsed).count() << " ms";
  }
}

}  // namespace
}  // namespace tx::zip
