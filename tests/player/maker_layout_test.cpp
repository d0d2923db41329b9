// "Make your own puzzle": the carried maker laid out in a folder of the
// user's own (every file, what the puzzle lacks, a newer maker kept, a
// lay-out cut short), the version order, the key, and the detached start.
// The lay-out runs under Wine too, with the Windows folder's files.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <thread>

#include "puzzle/container.h"
#include "system/detached_start.h"
#include "puzzle/maker_layout.h"
#include "puzzle_files.h"
#include "play/session.h"
#include "system/small_files.h"
#include "support/temp_dir.h"

namespace tx::player {
namespace {

using testing::MemberFile;
using tx::testing::TempDir;

// Programs of this system; they hold every byte value, the high ones too.
const std::string kPlayer = std::string(kMakerProgramMagic) + "\x02\x01 the player's own bytes \xff\x80";
// The player and the maker both begin with kMakerProgramMagic, so the lay-out takes both as this
// system's programs. Their bytes differ after it, so a file holding the wrong one can be seen.
const std::string kMaker = std::string(kMakerProgramMagic) + "\x02\x01 the maker \xe9\xfe";
#ifdef _WIN32
// Lacks kMakerProgramMagic at its start. Put in the maker's place, it makes the lay-out report
// OtherSystem.
const std::string kOtherSystemsProgram = "\x7f" "ELF a Linux program";
#else
const std::string kOtherSystemsProgram = "MZ a Windows program";
#endif

// Every member a puzzle may carry, by file name, under the maker's folders.
std::vector<MemberFile> everyMember() {
  // Index 3 is the maker program; the other-system test replaces its bytes by that position. The
  // stub is carried under a lower-case name, and it is laid out under a mixed-case one.
  return {{"/home/me/Cat.html", "<html>page</html>"},      {"/home/me/Cat.jpg", "picture"},
          {"/usr/lib/tessellix/puzzle.class", "applet"},  {"/usr/lib/tessellix/linux/tx.exe", kMaker},
          {"/usr/lib/tessellix/linux/rozuri32.bin", "stub"}, {"/usr/lib/tessellix/puzinstruct.html", "help"},
          {"/usr/lib/tessellix/example.jpg", "example"},  {"/usr/lib/tessellix/puzzle.js", "script"}};
}

// Drops every member whose name ends in "/" followed by one of names. Matching the whole last part
// of the path means "tx.exe" matches only a file called exactly that.
std::vector<MemberFile> without(std::vector<MemberFile> members, const std::vector<std::string>& names) {
  std::erase_if(members, [&](const MemberFile& m) {
    for (const std::string& name : names)
      if (m.name.ends_with("/" + name)) return true;
    return false;
  });
  return members;
}

// Gives nullopt when the file cannot be opened, so a test can tell an absent file from an empty
// one. Binary mode keeps a "\r\n" in a stamp as it was written.
std::optional<std::string> readText(const std::string& path) {
  std::ifstream in(tx::testing::pathOfUtf8(path), std::ios::binary);
  if (!in) return std::nullopt;
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The folder as it should be after laying out everything `everyMember` carries.
#ifdef _WIN32
const std::map<std::string, std::string> kWholeFolder = {
    {"tx.exe", kMaker},         {"runtime.dll", kPlayer},     {"RozURI32.bin", "stub"},
    {"puzzle.class", "applet"}, {"puzzle.js", "script"},      {"puzinstruct.html", "help"},
    {"example.jpg", "example"}, {"maker.version", "0.1\n"}};
// In byte order, capital letters first, to compare with what folderNames gives for the top of the
// folder.
const std::vector<std::string> kTopNames = {"RozURI32.bin", "example.jpg", "maker.version", "puzinstruct.html",
                                            "puzzle.class", "puzzle.js",   "runtime.dll",   "tx.exe"};
const char* const kPlayerFile = "runtime.dll";
const char* const kStubFile = "RozURI32.bin";
#else
// On this system the maker lies both at the top and in linux/. The stub lies in linux/ under both
// spellings of its name.
const std::map<std::string, std::string> kWholeFolder = {
    {"tx.exe", kMaker},           {"linux/tx.exe", kMaker},         {"linux/runtime.dll", kPlayer},
    {"linux/RozURI32.bin", "stub"}, {"linux/rozuri32.bin", "stub"}, {"puzzle.class", "applet"},
    {"puzzle.js", "script"},      {"puzinstruct.html", "help"},     {"example.jpg", "example"},
    {"maker.version", "0.1\n"}};
const std::vector<std::string> kTopNames = {"example.jpg", "linux",     "maker.version", "puzinstruct.html",
                                            "puzzle.class", "puzzle.js", "tx.exe"};
const char* const kPlayerFile = "linux/runtime.dll";
const char* const kStubFile = "linux/RozURI32.bin";
#endif

// Each test gets its own temporary folder. The maker folder sits at data/tessellix/maker inside it
// and does not exist until the first lay-out.
class MakerLayoutTest : public ::testing::Test {
 protected:
  // A file of the maker's folder as the lay-out names it.
  std::string in(const std::string& name) const { return joinPath(folder, name); }
  // Rewrites temp/Cat on every call as kPlayer followed by members. A test can therefore lay out
  // again into the same folder with other members or another version.
  MakerLayout layOut(const std::vector<MemberFile>& members, std::string_view version = "0.1") {
    const std::string puzzle = temp.file("Cat");
    tx::testing::writeFile(puzzle, testing::puzzleProgram(kPlayer, members));
    const Container container(puzzle);
    return layOutMaker(container, folder, version);
  }
  TempDir temp;
  std::string folder = joinPath(joinPath(temp.file("data"), "tessellix"), "maker");
};

TEST_F(MakerLayoutTest, EveryCarriedFileLandsWhereTheMakerLooksItUp) {
  const MakerLayout layout = layOut(everyMember());
  ASSERT_EQ(layout.outcome, MakerLayout::Outcome::LaidOut) << layout.problem;
  EXPECT_EQ(layout.program, in("tx.exe"));
  EXPECT_TRUE(layout.missing.empty());
  EXPECT_EQ(layout.written, static_cast<int>(kWholeFolder.size()) - 1);
  for (const auto& [name, bytes] : kWholeFolder) EXPECT_EQ(readText(in(name)), bytes) << name;
  // Nothing is left beside the targets.
  EXPECT_EQ(tx::testing::folderNames(folder), kTopNames);
#ifndef _WIN32
  // RozURI32.bin and rozuri32.bin are two files here, because the file system tells names apart by
  // case.
  EXPECT_EQ(tx::testing::folderNames(in("linux")),
            (std::vector<std::string>{"RozURI32.bin", "rozuri32.bin", "runtime.dll", "tx.exe"}));
  // access with X_OK checks that the execute permission was set on each program.
  for (const char* program : {"tx.exe", "linux/tx.exe", "linux/runtime.dll"})
    EXPECT_EQ(::access(in(program).c_str(), X_OK), 0) << program << " does not run";
#endif

  // Again: nothing differs, nothing is written. A damaged file is mended.
  EXPECT_EQ(layOut(everyMember()).written, 0);
  // Overwriting the player library with other bytes makes exactly one file differ, so the next
  // lay-out rewrites only that file.
  tx::testing::writeFile(in(kPlayerFile), std::string("cut"));
  const MakerLayout mended = layOut(everyMember());
  EXPECT_EQ(mended.outcome, MakerLayout::Outcome::LaidOut);
  EXPECT_EQ(mended.written, 1);
  EXPECT_EQ(readText(in(kPlayerFile)), kPlayer);
}

TEST_F(MakerLayoutTest, WhatThePuzzleDoesNotCarryIsNamedOnlyWhenTheMakerNeedsIt) {
  // Of the three members taken away, only the two the maker needs are named missing. example.jpg
  // is simply not written.
  const MakerLayout layout = layOut(without(everyMember(), {"puzzle.class", "puzzle.js", "example.jpg"}));
  ASSERT_EQ(layout.outcome, MakerLayout::Outcome::LaidOut) << layout.problem;
  EXPECT_EQ(layout.missing, (std::vector<std::string>{in("puzzle.class"), in("puzzle.js")}));
  EXPECT_FALSE(std::filesystem::exists(tx::testing::pathOfUtf8(in("example.jpg"))));
  EXPECT_EQ(readText(in(kStubFile)), "stub");
  // The missing path appears inside the text shown to the user, with two spaces before the second
  // sentence.
  EXPECT_EQ(fileNotFoundText(layout.missing[0]),
            "File: " + in("puzzle.class") + ", cannot be found.  This puzzle does not carry it.");
}

TEST_F(MakerLayoutTest, NoMakerOrAnotherSystemsMakerLaysOutNothing) {
  // Without a maker the outcome is NotCarried, and only the maker's path is named missing. With a
  // maker of the other system the outcome is OtherSystem. In neither case is the folder created.
  const MakerLayout none = layOut(without(everyMember(), {"tx.exe"}));
  EXPECT_EQ(none.outcome, MakerLayout::Outcome::NotCarried);
  EXPECT_EQ(none.missing, std::vector<std::string>{in("tx.exe")});
  std::vector<MemberFile> other = everyMember();
  other[3].bytes = kOtherSystemsProgram;
  EXPECT_EQ(layOut(other).outcome, MakerLayout::Outcome::OtherSystem);
  EXPECT_FALSE(std::filesystem::exists(tx::testing::pathOfUtf8(folder)));
}

TEST_F(MakerLayoutTest, ANewerMakerIsKeptAnOlderOrUnstampedOneReplaced) {
  struct Case {
    std::optional<std::string> stamp;
    bool kept;
  };
  const Case cases[] = {
      {"0.2\n", true}, {"0.10", true}, {"1", true},           {"0.1.0.1\r\n", true},
      {"0.1\n", false}, {"0.0.9\n", false}, {"0.01", false}, {"newest", false},
      {"", false},      {std::nullopt, false},
  };
  for (const Case& c : cases) {
    // Each case starts from a folder holding only a tx.exe of other bytes and, when the case has
    // one, that stamp.
    std::filesystem::remove_all(tx::testing::pathOfUtf8(folder));
    std::filesystem::create_directories(tx::testing::pathOfUtf8(folder));
    tx::testing::writeFile(in("tx.exe"), std::string("the maker already there"));
    if (c.stamp) tx::testing::writeFile(in("maker.version"), *c.stamp);
    const MakerLayout layout = layOut(everyMember(), "0.1");
    SCOPED_TRACE(c.stamp.value_or("no stamp"));
    EXPECT_EQ(layout.program, in("tx.exe"));
    if (c.kept) {
      EXPECT_EQ(layout.outcome, MakerLayout::Outcome::NewerKept);
      EXPECT_EQ(readText(in("tx.exe")), "the maker already there");
      // A kept maker leaves the stamp byte for byte as it was, "\r\n" included.
      EXPECT_EQ(readText(in("maker.version")), c.stamp);
      EXPECT_EQ(layout.written, 0);
    } else {
      EXPECT_EQ(layout.outcome, MakerLayout::Outcome::LaidOut);
      EXPECT_EQ(readText(in("tx.exe")), kMaker);
      EXPECT_EQ(readText(in("maker.version")), "0.1\n");
    }
  }
}

TEST_F(MakerLayoutTest, ALayOutCutShortLeavesNoStampSoTheNextOneStartsAgain) {
  // A whole folder stamped 0.0.5, which the later lay-out of 0.1 counts as older and so must
  // rewrite.
  ASSERT_EQ(layOut(everyMember(), "0.0.5").outcome, MakerLayout::Outcome::LaidOut);
  // A folder where the applet goes: the newer lay-out fails part way.
  const std::filesystem::path applet = tx::testing::pathOfUtf8(in("puzzle.class"));
  // Putting a folder where the applet file goes makes writing puzzle.class fail. The file inside
  // the folder keeps the lay-out from removing it.
  std::filesystem::remove(applet);
  std::filesystem::create_directory(applet);
  tx::testing::writeFile(in("puzzle.class/inside"), std::string("keeps the folder from going"));
  const MakerLayout failed = layOut(everyMember(), "0.1");
  EXPECT_EQ(failed.outcome, MakerLayout::Outcome::Failed);
  EXPECT_NE(failed.problem.find("puzzle.class"), std::string::npos) << failed.problem;
  // No stamp is left after a failure, so the next lay-out takes the half-written folder as out of
  // date.
  EXPECT_FALSE(std::filesystem::exists(tx::testing::pathOfUtf8(in("maker.version"))));

  // With the obstacle gone, the same version lays out again and every file comes out right.
  std::filesystem::remove_all(applet);
  const MakerLayout again = layOut(everyMember(), "0.1");
  ASSERT_EQ(again.outcome, MakerLayout::Outcome::LaidOut) << again.problem;
  for (const auto& [name, bytes] : kWholeFolder) EXPECT_EQ(readText(in(name)), bytes) << name;
}

#ifndef _WIN32
// A folder of the lay-out that is a link to another folder is never
// written through: the lay-out is refused, and the user's files where the
// link leads stay as they were. (With maker/linux a link, the user's
// runtime.dll there was overwritten and the maker's files put beside it;
// with maker a link, all of them went through it.)
TEST_F(MakerLayoutTest, AFolderThatIsALinkIsRefusedNotWrittenThrough) {
  namespace fs = std::filesystem;
  // The empty string makes maker itself the link; "linux" makes maker/linux the link.
  for (const char* linked : {"", "linux"}) {
    SCOPED_TRACE(*linked ? "maker/linux a link" : "maker a link");
    fs::remove_all(temp.file("data"));
    fs::remove_all(temp.file("elsewhere"));
    const std::string link = *linked ? in(linked) : folder;
    fs::create_directories(fs::path(link).parent_path());
    fs::create_directory(temp.file("elsewhere"));
    tx::testing::writeFile(temp.file("elsewhere/runtime.dll"), std::string("the user's"));
    // A stamp newer than 0.1 lies behind the link, yet the outcome must be Failed rather than
    // NewerKept: the link is refused before anything there is read.
    tx::testing::writeFile(temp.file("elsewhere/maker.version"), std::string("9.9\n"));
    fs::create_directory_symlink(temp.file("elsewhere"), link);

    const MakerLayout layout = layOut(everyMember());
    EXPECT_EQ(layout.outcome, MakerLayout::Outcome::Failed);
    // The message names the link's own path, whichever of the two folders it is.
    EXPECT_EQ(layout.problem, link + " is a link to another folder, which is left as it is");
    EXPECT_TRUE(layout.program.empty());
    EXPECT_EQ(tx::testing::folderNames(temp.file("elsewhere")), (std::vector<std::string>{"maker.version", "runtime.dll"}));
    EXPECT_EQ(readText(temp.file("elsewhere/runtime.dll")), "the user's");
    EXPECT_TRUE(fs::is_symlink(link));
  }
}
#endif

TEST(MakerVersions, ComparePartByPartAsNumbers) {
  struct Case {
    const char* a;
    const char* b;
    int order;
  };
  // A part that is absent counts as 0, so 0.1 equals 0.1.0. Each part compares as a number, so
  // 0.10 comes after 0.9 and 2.0 before 10.0.
  const Case cases[] = {{"0.10", "0.9", 1}, {"0.1", "0.1.0", 0}, {"0.1", "0.1.1", -1},
                        {"2.0", "10.0", -1}, {"1.2.3", "1.2.3", 0}, {"1", "0.99", 1}};
  for (const Case& c : cases) {
    EXPECT_EQ(compareVersions(c.a, c.b), c.order) << c.a << " vs " << c.b;
    // Swapping the two versions must give the opposite order, and 0 stays 0.
    EXPECT_EQ(compareVersions(c.b, c.a), -c.order) << c.b << " vs " << c.a;
  }
}

// takeMakerWanted reports the request once and clears it. Both 'm' and 'M' raise it; another key
// leaves it unset.
TEST(MakeYourOwnKey, AsksTheHostOnceInEveryPhase) {
  SessionSetup setup;
  setup.picture = Image(120, 80);
  setup.columns = 3;
  setup.rows = 2;
  setup.clock = [] { return 0.0; };
  Session session(std::move(setup));
  EXPECT_FALSE(session.takeMakerWanted());
  for (int key : {'m', 'M'}) {
    session.key(key, true);
    EXPECT_TRUE(session.takeMakerWanted());
    EXPECT_FALSE(session.takeMakerWanted());
  }
  session.key('x', true);
  EXPECT_FALSE(session.takeMakerWanted());
}

#ifndef _WIN32
// The started program writes where it runs and who its parent is; it is
// not the player's child, and it runs on after the call returns.
TEST(DetachedStart, RunsTheProgramInItsFolderOutsideThePlayersFamily) {
  TempDir temp;
  const std::string script = temp.file("maker.sh");
  const std::string out = temp.file("out.txt");
  // The script prints its working folder, its parent's process id and the sixth field of its /proc
  // stat line, which is its session id. It writes to out.txt.new and then renames the file, so the
  // poll never reads half a line.
  tx::testing::writeFile(script, "#!/bin/sh\necho \"$(pwd) $PPID $(cut -d' ' -f6 /proc/$$/stat)\" > " + out + ".new\nmv " + out +
                                     ".new " + out + "\n");
  ::chmod(script.c_str(), 0755);
  std::string why;
  ASSERT_TRUE(startDetached(script, temp.path().string(), why)) << why;
  std::optional<std::string> seen;
  // Polls every 10 ms, at most 500 times, which is about five seconds, until the file can be
  // opened.
  for (int i = 0; i < 500 && !(seen = readText(out)); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(seen) << "the program did not run";
  std::istringstream fields(*seen);
  std::string where;
  long parent = 0, session = 0;
  fields >> where >> parent >> session;
  EXPECT_EQ(where, temp.path().string());
  // Neither this process as parent nor this process's session: the program was started outside
  // both.
  EXPECT_NE(parent, static_cast<long>(::getpid()));
  EXPECT_NE(session, static_cast<long>(::getsid(0)));

  // A program that does not exist makes startDetached return false and leaves the system's reason
  // in why.
  EXPECT_FALSE(startDetached(temp.file("none"), temp.path().string(), why));
  EXPECT_NE(why.find("No such file"), std::string::npos) << why;
}

#endif

}  // namespace
}  // namespace tx::player
