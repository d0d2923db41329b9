// "tessellix-cli zip": options reach the writer, the count is printed, bad
// usage and failures give their exit codes, and an updated self-extracting
// program still runs.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <sstream>

#include "zip/archive_check.h"
#include "sfxstub/sfx_fixture.h"
#include "support/temp_dir.h"
#include "main/zip_command.h"

namespace tx::zip {
namespace {

// Holds the exit code and everything the command wrote to each of its two streams, so that a test
// can check all three after one call.
struct CommandRun {
  int code;
  std::string out, err;
};

// Calls the zip command directly, with string streams in place of standard output and error; the
// arguments start at the archive, with no program or command name before them.
CommandRun run(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  const int code = runZipCommand(args, out, err);
  return {code, out.str(), err.str()};
}

TEST(ZipCommand, AddsFilesWithTheGivenOptions) {
  tx::testing::TempDir dir;
  tx::testing::writeFile(dir.file("a.txt"), std::string(4000, 'a'));
  tx::testing::writeFile(dir.file("b.jpg"), std::string(4000, 'b'));
  std::filesystem::create_directory(dir.file("sub"));
  tx::testing::writeFile(dir.file("sub/c.txt"), "c");
  tx::testing::writeFile(dir.file("sub/skip.txt"), "s");
  // Three files, not four, are expected: a.txt is named both directly and through *.txt but counts
  // once, --recurse lets *.txt also reach sub/c.txt, and --exclude skip* drops sub/skip.txt.
  const CommandRun r = run({dir.file("out.zip"), dir.file("a.txt"), dir.file("b.jpg"), dir.file("*.txt"), "--recurse",
                     "--level", "9", "--store", "*.jpg", "--exclude", "skip*", "--paths"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "3 files added to " + dir.file("out.zip") + "\n");
  ASSERT_TRUE(tx::testing::unzipTestPasses(dir.file("out.zip")));
  const auto reading = tx::testing::readWithPython(dir.file("out.zip"));
  ASSERT_EQ(reading.members.size(), 3u);
  const std::string folder = dir.folder().substr(1);  // stored without the leading "/"
  EXPECT_EQ(reading.members[0].name, folder + "a.txt");
  // In the zip general purpose flags, bits 1 and 2 holding the value 2 mark deflate at maximum
  // compression.
  EXPECT_EQ(reading.members[0].flags, 2);  // level 9
  EXPECT_EQ(reading.members[1].method, 0);  // --store
  EXPECT_EQ(reading.members[2].name, folder + "sub/c.txt");

  // An update that replaces even older files.
  const CommandRun again = run({dir.file("out.zip"), dir.file("a.txt"), "--action", "replace", "--paths"});
  ASSERT_EQ(again.code, 0) << again.err;
  // A count of one prints "file" rather than "files".
  EXPECT_EQ(again.out, "1 file added to " + dir.file("out.zip") + "\n");
}

// Exit code 2 marks bad usage and exit code 1 a failure while running; each case gives the text
// its message must contain.
TEST(ZipCommand, BadUsageAndFailures) {
  const struct {
    std::vector<std::string> args;
    int code;
    const char* message;
  } cases[] = {
      {{}, 2, "an archive and at least one file are needed"},
      {{"out.zip"}, 2, "an archive and at least one file are needed"},
      {{"out.zip", "a", "--level", "12"}, 2, "--level takes 0 to 9"},
      {{"out.zip", "a", "--level"}, 2, "--level needs a value"},
      {{"out.zip", "a", "--action", "delete"}, 2, "--action takes update, replace or freshen"},
      {{"out.zip", "a", "--fast"}, 2, "unknown option --fast"},
      {{"/no/such/folder/out.zip", "/etc/hostname"}, 1, "Cannot create file /no/such/folder/out.zip"},
  };
  for (const auto& c : cases) {
    const CommandRun r = run(c.args);
    EXPECT_EQ(r.code, c.code) << c.message;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    // Only usage errors also print the usage line; the failure to create the archive does not.
    if (c.code == 2) {
      EXPECT_NE(r.err.find("usage: tessellix-cli zip ARCHIVE FILE..."), std::string::npos);
    }
  }
  // The help text goes to standard output and exits 0, unlike the usage errors.
  const CommandRun help = run({"--help"});
  EXPECT_EQ(help.code, 0);
  EXPECT_NE(help.out.find("--action"), std::string::npos);
}

// Patterns and paths that name no file: exit 1, and no archive is made or
// touched. Names differing only in case are two files where the file
// system says so; a file left out for a taken name is named, and fails.
TEST(ZipCommand, NothingMatchedAndNamesLeftOut) {
  tx::testing::TempDir dir;
  tx::testing::writeFile(dir.file("old.zip"), "not touched");
  // The same unmatched arguments against an archive that does not exist and one that does: neither
  // run may write anything to standard output.
  for (const std::string& archive : {dir.file("new.zip"), dir.file("old.zip")}) {
    const CommandRun r = run({archive, dir.file("*.none"), dir.file("missing.txt")});
    EXPECT_EQ(r.code, 1) << archive;
    EXPECT_NE(r.err.find("No file matches"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
  EXPECT_FALSE(std::filesystem::exists(dir.file("new.zip")));
  EXPECT_EQ(tx::testing::readFile(dir.file("old.zip")), "not touched");

  std::filesystem::create_directories(dir.file("one"));
  std::filesystem::create_directories(dir.file("two"));
  tx::testing::writeFile(dir.file("one/xt_CONNMARK.h"), "upper");
  tx::testing::writeFile(dir.file("one/xt_connmark.h"), "lower");
  tx::testing::writeFile(dir.file("two/xt_connmark.h"), "other folder");
  // No --paths, so members are stored under their bare names: the two names in one/ differ only in
  // case and both go in, while two/xt_connmark.h clashes with the one from one/.
  const CommandRun r = run({dir.file("case.zip"), dir.file("one/*"), dir.file("two/*")});
  // The clash still makes the run exit 1, even though the archive is written with the other two
  // members.
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, "2 files added to " + dir.file("case.zip") + "\n");
  EXPECT_EQ(r.err, "tessellix-cli zip: left out " + dir.file("two/xt_connmark.h") +
                       ": the name xt_connmark.h is taken by another file\n");
  const auto reading = tx::testing::readWithPython(dir.file("case.zip"));
  ASSERT_EQ(reading.members.size(), 2u);
  EXPECT_EQ(reading.members[0].name, "xt_CONNMARK.h");
  EXPECT_EQ(reading.members[1].name, "xt_connmark.h");
}

#ifdef TX_SFXSTUB_PATH
TEST(ZipCommand, AnUpdatedSelfExtractingProgramStillRuns) {
  tx::testing::TempDir dir;
  std::filesystem::create_directory(dir.file("tmp"));
  const std::string program = dir.file("Cat.exe");
  const std::string marker = dir.file("marker");
  // The puzzle program shows that the added file was unpacked beside it.
  const std::string script = "#!/bin/sh\ncd \"$(dirname \"$0\")\" && cat new.txt > '" + marker + "'\n";
  using tx::sfxstub::testing::sfxFile;
  // Builds a self-extracting program from the stub binary, holding one member, puzzle.exe, which
  // is the shell script above.
  const std::string made = sfxFile(tx::testing::readFile(TX_SFXSTUB_PATH), {}, {{"puzzle.exe", script}});
  tx::testing::writeFile(program, made);
  ::chmod(program.c_str(), 0755);
  // The offset of the first local file header signature, so the bytes before it are the stub and
  // its block.
  const std::uint64_t prefixSize = made.find("PK\x03\x04");

  tx::testing::writeFile(dir.file("new.txt"), "added later");
  const CommandRun r = run({program, dir.file("new.txt")});
  ASSERT_EQ(r.code, 0) << r.err;
  const std::string updated = tx::testing::readFile(program);
  EXPECT_EQ(updated.substr(0, prefixSize), made.substr(0, prefixSize));  // the stub and its block
  struct stat st {};
  ASSERT_EQ(::stat(program.c_str(), &st), 0);
  // Rewriting the program must keep its permission bits, or it could no longer be run.
  EXPECT_EQ(st.st_mode & 07777, 0755u);
  std::string listing;
  EXPECT_TRUE(tx::testing::unzipTestPasses(program, &listing)) << listing;

  // TMPDIR points into the test folder so the program unpacks there; exit 0 and the marker's text
  // show that the added new.txt was unpacked next to puzzle.exe.
  const auto ran = tx::platform::runAndCapture({"env", "TMPDIR=" + dir.file("tmp"), program});
  EXPECT_EQ(ran.exitCode, 0) << ran.output;
  EXPECT_EQ(tx::testing::readFile(marker), "added later");
}
#endif

}  // namespace
}  // namespace tx::zip
