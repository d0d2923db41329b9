// Unpacking: contents, member names that would leave the folder, the
// overwrite modes, and damaged data that must never be left in place.
#include <gtest/gtest.h>
#include <unistd.h>

#include <deque>
#include <filesystem>
#include <functional>

#include "extract.h"
#include "sfx_error.h"
#include "sfx_fixture.h"
#include "support/temp_dir.h"

namespace tx::sfxstub {
namespace {

namespace fs = std::filesystem;
using testing::BlockFields;
using testing::bytesOf;
using testing::FixtureMember;
using testing::sfxFile;
using tx::testing::readFile;
using tx::testing::TempDir;
using tx::testing::writeFile;

// Answers questions from a fixed queue, in order, and records every question asked; a question
// with no answer left throws, so a test that gives no answers fails if extraction asks anything.
class ScriptedPrompter final : public Prompter {
 public:
  explicit ScriptedPrompter(std::deque<bool> answers = {}) : answers_(std::move(answers)) {}
  bool confirm(const std::string& question) override {
    questions.push_back(question);
    if (answers_.empty()) throw std::logic_error("unexpected question: " + question);
    const bool answer = answers_.front();
    answers_.pop_front();
    return answer;
  }
  std::vector<std::string> questions;

 private:
  std::deque<bool> answers_;
};

// Reads the file's bytes, finds its layout and unpacks every member into `folder`; without a
// prompter an empty ScriptedPrompter is used, so any question then throws.
ExtractResult extractFile(const std::string& file, const std::string& folder,
                          OverwriteMode mode = OverwriteMode::Always, Prompter* prompter = nullptr) {
  ScriptedPrompter none;
  const auto bytes = bytesOf(file);
  const BufferSource source(bytes);
  return extractAll(source, readSfxLayout(source), folder, mode, prompter ? *prompter : none);
}

// Every file and folder under `folder`, relative to it with forward slashes, sorted so that
// comparisons do not hang on the order the directory is walked in.
std::vector<std::string> entriesOf(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    names.push_back(fs::relative(entry.path(), folder).generic_string());
  std::sort(names.begin(), names.end());
  return names;
}

// The fixed seed gives the same data on every run; the state wraps modulo 2^32 and each byte is
// one of seven letters from 'a' to 'g'.
std::string noisyData(std::size_t size) {
  std::string data;
  std::uint32_t x = 12345;
  while (data.size() < size) {
    x = x * 1103515245 + 12345;
    data += static_cast<char>('a' + (x >> 16) % 7);  // compressible, yet many blocks
  }
  return data;
}

// The third member field chooses deflated (true) or stored (false) data.
TEST(SfxExtract, UnpacksStoredDeflatedEmptyAndNestedMembers) {
  TempDir dir;
  const std::string big = noisyData(300000);
  const auto result = extractFile(sfxFile("prog", BlockFields{}, {{"puzzle.exe", big},
                                                                  {"sub/dir/x.txt", "stored", false},
                                                                  {"empty.txt", ""},
                                                                  {"./dot/y.txt", "y"},
                                                                  {"folder/", "", false}}),
                                  dir.path().string());
  // The 300,000 bytes of noisy data check that a member spanning many compressed blocks comes out
  // whole.
  EXPECT_EQ(readFile(dir.file("puzzle.exe")), big);
  EXPECT_EQ(readFile(dir.file("sub/dir/x.txt")), "stored");
  EXPECT_EQ(readFile(dir.file("dot/y.txt")), "y");
  EXPECT_TRUE(fs::is_regular_file(dir.file("empty.txt")));
  EXPECT_EQ(fs::file_size(dir.file("empty.txt")), 0u);
  EXPECT_TRUE(fs::is_directory(dir.file("folder")));
  // `written` lists files only, in archive order, under their cleaned names: "./dot/y.txt" becomes
  // "dot/y.txt" and "folder/" is missing, as it is a folder.
  EXPECT_EQ(result.written, (std::vector<std::string>{"puzzle.exe", "sub/dir/x.txt", "empty.txt", "dot/y.txt"}));
  EXPECT_EQ(entriesOf(dir.path()), (std::vector<std::string>{"dot", "dot/y.txt", "empty.txt", "folder", "puzzle.exe",
                                                             "sub", "sub/dir", "sub/dir/x.txt"}));
}

TEST(SfxExtract, MemberNamesStayInsideTheFolder) {
  // Each name is paired with the relative path it must become: backslashes turn into slashes, "."
  // and repeated slashes drop out, and dots inside a name stay.
  const std::pair<const char*, const char*> accepted[] = {
      {"puzzle.exe", "puzzle.exe"}, {"a/b/c.txt", "a/b/c.txt"}, {"a\\b\\c.txt", "a/b/c.txt"},
      {"./a//b/", "a/b"},           {"a..b/..c", "a..b/..c"},  {"console.txt", "console.txt"},
  };
  for (const auto& [name, path] : accepted) EXPECT_EQ(safeRelativePath(name), path) << name;

  // Empty names, absolute paths, any ".." that climbs above the folder, an embedded NUL and any
  // colon are refused.
  std::vector<std::string> refused = {"", "/", "./", "../evil", "a/../../evil", "a/..", "/etc/passwd",
                                      "\\evil", "a\\..\\..\\evil", std::string("a\0b", 3),
                                      // a drive, a drive-relative name and a stream on Windows
                                      "C:\\x", "C:x", "a:b.txt"};
#ifdef _WIN32
  // Windows trims trailing dots and blanks and opens devices by name.
  for (const char* name : {".. /evil", "a/... /x", "x./y", "NUL", "a/com1.txt", "Con .log"}) refused.push_back(name);
#endif
  for (const auto& name : refused) EXPECT_THROW(safeRelativePath(name), SfxError) << name;
}

// A bad name in the second member must stop the first, good member from being written as well, so
// names are checked before any file is made.
TEST(SfxExtract, AnEscapingNameStopsTheWholeArchiveBeforeAnythingIsWritten) {
  TempDir dir;
  const std::string inner = dir.file("inner");
  fs::create_directory(inner);
  for (const char* bad : {"../evil.txt", "x/../../evil.txt", "/tmp/evil.txt"}) {
    SCOPED_TRACE(bad);
    try {
      extractFile(sfxFile("prog", BlockFields{}, {{"puzzle.exe", "good"}, {bad, "evil"}}), inner);
      ADD_FAILURE() << "accepted";
    } catch (const SfxError& error) {
      EXPECT_NE(std::string(error.what()).find("refused member"), std::string::npos) << error.what();
    }
    // Only "inner" may exist in the temporary folder, which also covers "../evil.txt", which would
    // land beside "inner".
    EXPECT_EQ(entriesOf(dir.path()), std::vector<std::string>{"inner"});
  }
}

TEST(SfxExtract, ALinkOnTheWayIsNotFollowed) {
#ifdef _WIN32
  GTEST_SKIP() << "Wine makes no links";
#endif
  TempDir dir;
  fs::create_directory(dir.file("root"));
  fs::create_directory(dir.file("elsewhere"));
  // "root/sub" is a link to "elsewhere", so writing "sub/x.txt" through it would put the file
  // outside "root".
  fs::create_directory_symlink(dir.file("elsewhere"), dir.file("root/sub"));
  EXPECT_THROW(extractFile(sfxFile("prog", BlockFields{}, {{"sub/x.txt", "x"}}), dir.file("root")), SfxError);
  EXPECT_TRUE(fs::is_empty(dir.file("elsewhere")));
}

TEST(SfxExtract, ExistingFilesFollowTheOverwriteMode) {
  struct Case {
    const char* what;
    OverwriteMode mode;
    std::deque<bool> answers;
    const char* expected;
    std::size_t questions;
  };
  const Case cases[] = {
      {"always", OverwriteMode::Always, {}, "new", 0},
      {"never", OverwriteMode::Never, {}, "old", 0},
      {"prompt, yes", OverwriteMode::Prompt, {true}, "new", 1},
      {"prompt, no", OverwriteMode::Prompt, {false}, "old", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    writeFile(dir.file("data.txt"), std::string("old"));
    // A queue of answers for each case: Always and Never must ask nothing, and Prompt asks once
    // and takes the single answer given.
    ScriptedPrompter prompter(c.answers);
    const auto result = extractFile(sfxFile("prog", BlockFields{}, {{"data.txt", "new"}, {"fresh.txt", "f"}}),
                                    dir.path().string(), c.mode, &prompter);
    EXPECT_EQ(readFile(dir.file("data.txt")), c.expected);
    EXPECT_EQ(readFile(dir.file("fresh.txt")), "f");  // a file that did not exist is never asked about
    ASSERT_EQ(prompter.questions.size(), c.questions);
    if (c.questions) {
      // The question names the full path of the existing file and defaults to no.
      EXPECT_EQ(prompter.questions[0], "Replace the existing file " + dir.file("data.txt") + "? [y/N] ");
    }
    // `kept` lists exactly the members whose existing file was left as it was.
    const bool kept = std::string(c.expected) == "old";
    EXPECT_EQ(result.kept, kept ? std::vector<std::string>{"data.txt"} : std::vector<std::string>{});
  }
}

TEST(SfxExtract, AFolderInTheWayOfAFileIsAnError) {
  TempDir dir;
  // A folder already standing where the member's file should go cannot be replaced.
  fs::create_directory(dir.file("puzzle.exe"));
  EXPECT_THROW(extractFile(sfxFile("prog", BlockFields{}, {{"puzzle.exe", "x"}}), dir.path().string()), SfxError);
}

TEST(SfxExtract, DamagedDataIsRefusedAndNeverLeftBehind) {
  const std::string data = noisyData(5000);
  const std::string prefix = "prog";
  // The member's local header starts 22 bytes past the prefix in the file sfxFile builds; with
  // "prog" that is byte 26.
  const std::size_t localHeader = prefix.size() + 22;
  struct Case {
    const char* what;
    FixtureMember member;
    std::function<void(std::string&)> spoil;
    const char* message;
  };
  const auto none = [](std::string&) {};
  // The fourth field forces a wrong CRC and the fifth a stated size; a stored member with a stated
  // size of 9,000 holds 5,000 bytes, so its two sizes disagree.
  const Case cases[] = {
      {"CRC mismatch, deflated", {"puzzle.exe", data, true, 0x12345678u}, none, "CRC mismatch"},
      {"CRC mismatch, stored", {"puzzle.exe", data, false, 0x12345678u}, none, "CRC mismatch"},
      {"unpacks to more than stated", {"puzzle.exe", data, true, std::nullopt, 100u}, none, "more than its stated size"},
      {"unpacks to less than stated", {"puzzle.exe", data, true, std::nullopt, 9000u}, none, "less than its stated size"},
      {"stored sizes differ", {"puzzle.exe", data, false, std::nullopt, 9000u}, none, "two different sizes"},
      {"garbled deflate data", {"puzzle.exe", data}, [&](std::string& f) { f[localHeader + 40] = '\xff'; }, "compressed data of \"puzzle.exe\" is damaged"},
      {"deflate data cut short", {"puzzle.exe", data}, [](std::string& f) { f[f.rfind("PK\x01\x02") + 21] = 0; }, "ends early"},
      {"bad local signature", {"puzzle.exe", data}, [&](std::string& f) { f[localHeader] = 'X'; }, "local header"},
      {"local name past the archive", {"puzzle.exe", data}, [&](std::string& f) { f[localHeader + 27] = '\x7f'; }, "runs past the end"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    std::string file = sfxFile(prefix, BlockFields{}, {c.member});
    c.spoil(file);
    try {
      extractFile(file, dir.path().string());
      ADD_FAILURE() << "accepted";
    } catch (const SfxError& error) {
      EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
    }
    // After any refusal the folder must be empty: neither the member nor a scratch file for it may
    // stay.
    EXPECT_TRUE(fs::is_empty(dir.path())) << "a damaged member or its scratch file was left behind";
  }
}

TEST(SfxExtract, NoFlippedByteMakesItMisbehave) {
  // Each byte of block and archive turned over in turn: the result is either
  // a clean refusal or an extraction whose files all hold their real contents.
  const std::string program = noisyData(400);
  const std::string good = sfxFile("prog", BlockFields{}, {{"puzzle.exe", program}, {"d/e.txt", "e", false}});
  // Starting at 4 skips the four prefix bytes; every other byte is flipped in all its bits, one at
  // a time, each time into a fresh folder.
  for (std::size_t at = 4; at < good.size(); ++at) {
    SCOPED_TRACE(at);
    std::string file = good;
    file[at] = static_cast<char>(~file[at]);
    TempDir dir;
    try {
      // Any exception other than SfxError leaves the test and fails it; a success must leave only
      // files with one of the two real contents.
      const auto result = extractFile(file, dir.path().string());
      for (const auto& path : result.written) {
#ifdef _WIN32
        // A flipped byte in a name may leave UTF-8; the test cannot spell that name.
        if (std::any_of(path.begin(), path.end(), [](char c) { return c & 0x80; })) continue;
#endif
        const std::string contents = readFile(dir.file(path));
        EXPECT_TRUE(contents == program || contents == "e") << path;
      }
    } catch (const SfxError&) {
    }
    // rfind with position 0 finds only a name starting with ".rozuri32-", the scratch files'
    // prefix, and no such file may remain, whether the extraction succeeded or failed.
    for (const auto& entry : fs::recursive_directory_iterator(dir.path()))
      EXPECT_NE(entry.path().filename().string().rfind(".rozuri32-", 0), 0u) << "scratch file left: " << entry.path();
  }
}

}  // namespace
}  // namespace tx::sfxstub
