// The real RozURI32.bin with a block and an archive appended, run as a
// puzzle program is run: it unpacks, starts puzzle.exe and passes on its
// exit status; damage gives one line on stderr and a failing status.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>

#include "formats/damaged_puzzle.h"
#include "sfx_fixture.h"
#include "support/temp_dir.h"

namespace tx::sfxstub {
namespace {

namespace fs = std::filesystem;
using testing::BlockFields;
using testing::FixtureMember;
using tx::testing::readFile;
using tx::testing::TempDir;
using tx::testing::writeFile;

// Writes its folder, its arguments and what lies beside it to the file that
// $TX_MARKER names (outside the folder, which is gone once the stub ends),
// then ends with status 3.
const std::string kPuzzleScript =
    "#!/bin/sh\n{ pwd; printf '%s|' \"$@\"; echo; ls -A; } > \"$TX_MARKER\"\nexit 3\n";

const std::string& stubBytes() {
  static const std::string bytes = readFile(TX_SFXSTUB_PATH);
  return bytes;
}

struct Outcome {
  int status = -1;
  std::string err;
};

class SfxStubRun : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_GT(stubBytes().size(), 1000u) << "the stub was not built at " << TX_SFXSTUB_PATH;
    fs::create_directory(tmp());
    tmpdir_ = tmp();
  }
  std::string tmp() const { return dir_.file("tmp"); }
  std::string program() const { return dir_.file("Cat.exe"); }
  std::string marker() const { return dir_.file("marker"); }
  std::vector<std::string> environment() const {
    return {"TMPDIR=" + tmpdir_, "PATH=" + path_, "TX_MARKER=" + marker()};
  }
  // What the stub is started from (its working folder).
  std::string startFolder() const { return dir_.folder(); }

  void make(const std::string& bytes) const {
    writeFile(program(), bytes);
    ::chmod(program().c_str(), 0755);
  }
  void make(const BlockFields& block, const std::vector<FixtureMember>& members) const {
    make(testing::sfxFile(stubBytes(), block, members));
  }

  // Runs the made program with no terminal: standard input is /dev/null.
  Outcome run(const std::vector<std::string>& args = {}) const {
    const pid_t pid = start(args);
    Outcome result;
    if (pid <= 0) return result;
    return waitFor(pid);
  }

  Outcome waitFor(pid_t pid) const {
    Outcome result;
    int status = 0;
    ::waitpid(pid, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
    result.err = readFile(dir_.file("stderr.txt"));
    return result;
  }

  // Starts the made program and returns its process id (0 when it could not start).
  pid_t start(const std::vector<std::string>& args = {}) const {
    const std::string errFile = dir_.file("stderr.txt");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addchdir_np(&actions, startFolder().c_str());
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<std::string> argv{program()};
    argv.insert(argv.end(), args.begin(), args.end());
    const auto env = environment();
    auto cargv = pointers(argv);
    auto cenv = pointers(env);
    pid_t pid = 0;
    const int rc = ::posix_spawn(&pid, program().c_str(), &actions, nullptr, cargv.data(), cenv.data());
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : 0;
  }

  // Runs the made program on a terminal and answers every question with `answer`.
  Outcome runOnTerminal(const std::string& answer) const {
    const auto env = environment();
    auto cenv = pointers(env);
    std::vector<std::string> argv{program()};
    auto cargv = pointers(argv);
    int master = -1;
    const pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
    if (pid == 0) {
      ::execve(program().c_str(), cargv.data(), cenv.data());
      ::_exit(127);
    }
    Outcome result;
    if (pid < 0) return result;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    std::size_t answered = 0;
    for (;;) {
      pollfd p{master, POLLIN, 0};
      if (std::chrono::steady_clock::now() > deadline || ::poll(&p, 1, 1000) < 0) break;
      if (!(p.revents & (POLLIN | POLLHUP))) continue;
      char buffer[512];
      const ssize_t n = ::read(master, buffer, sizeof buffer);
      if (n <= 0) break;  // the terminal closed with the program
      result.err.append(buffer, static_cast<std::size_t>(n));
      for (std::size_t at = 0; (at = result.err.find("[y/N]", at)) != std::string::npos; at += 5)
        if (at >= answered) {
          (void)!::write(master, answer.data(), answer.size());
          answered = at + 5;
        }
    }
    ::kill(pid, SIGKILL);  // no effect once it has ended
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(master);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
    return result;
  }

  // The private folders the stub made under the temporary folder.
  std::vector<fs::path> madeFolders() const {
    std::vector<fs::path> folders;
    for (const auto& entry : fs::directory_iterator(tmp())) folders.push_back(entry.path());
    return folders;
  }

  static std::vector<char*> pointers(const std::vector<std::string>& strings) {
    std::vector<char*> out;
    for (const auto& s : strings) out.push_back(const_cast<char*>(s.c_str()));
    out.push_back(nullptr);
    return out;
  }

  TempDir dir_;
  std::string tmpdir_;
  std::string path_ = "/usr/bin:/bin";
};

TEST_F(SfxStubRun, UnpacksIntoAPrivateFolderRunsPuzzleExeAndRemovesTheFolderAfterwards) {
  // The puzzle also records its folder's rights and a copy of its members.
  const std::string script = "#!/bin/sh\nstat -c %a . > \"$TX_MARKER.mode\"\n"
                             "mkdir -p \"$TX_MARKER.copy\" && cp example.jpg puzzle.exe \"$TX_MARKER.copy/\"\n" + kPuzzleScript.substr(10);
  make(BlockFields{}, {{"puzzle.exe", script}, {"example.jpg", std::string(5000, 'j')}});
  const Outcome outcome = run({"extra", "two words"});
  EXPECT_EQ(outcome.status, 3);
  EXPECT_EQ(outcome.err, "");
  const std::string report = readFile(marker());
  const std::string folder = report.substr(0, report.find('\n'));
  EXPECT_EQ(fs::path(folder).parent_path(), fs::path(tmp()));
  // The owner's mark lies beside the members.
  EXPECT_EQ(report, folder + "\nextra|two words|\n.owner\nexample.jpg\npuzzle.exe\n");
  EXPECT_EQ(readFile(marker() + ".mode"), "700\n");
  EXPECT_EQ(readFile(marker() + ".copy/example.jpg"), std::string(5000, 'j'));
  EXPECT_EQ(readFile(marker() + ".copy/puzzle.exe"), script);
  EXPECT_TRUE(madeFolders().empty()) << "the private folder was left behind";
}

TEST_F(SfxStubRun, ARelativeTmpdirIsTakenFromTheStartingFolder) {
  tmpdir_ = "tmp";
  make(BlockFields{}, {{"puzzle.exe", kPuzzleScript}});
  EXPECT_EQ(run().status, 3);
  const std::string report = readFile(marker());
  EXPECT_EQ(fs::path(report.substr(0, report.find('\n'))).parent_path(), fs::path(tmp()));
  EXPECT_TRUE(madeFolders().empty());
}

TEST_F(SfxStubRun, OnlyTheUnpackedProgramIsEverRun) {
  // A program named as the command line's lies on PATH; the archive lacks it.
  fs::create_directory(dir_.file("bin"));
  writeFile(dir_.file("bin/puzzle.exe"), "#!/bin/sh\ntouch \"$TX_MARKER\"\n");
  ::chmod(dir_.file("bin/puzzle.exe").c_str(), 0755);
  path_ = dir_.file("bin") + ":/usr/bin:/bin";
  make(BlockFields{}, {{"Puzzle.exe.old", kPuzzleScript}});
  const Outcome outcome = run();
  EXPECT_EQ(outcome.status, 1);
  EXPECT_NE(outcome.err.find("cannot run \"puzzle.exe\""), std::string::npos) << outcome.err;
  EXPECT_FALSE(fs::exists(marker()));
  EXPECT_TRUE(madeFolders().empty());
}

TEST_F(SfxStubRun, ReadsAnArchiveAppendedByAnotherZipWriter) {
  writeFile(dir_.file("puzzle.exe"), kPuzzleScript);
  make(stubBytes() + testing::sfxBlock(BlockFields{}));
  // Python's zipfile appends to a file that is not yet an archive and counts
  // its offsets from the start of that file.
  writeFile(dir_.file("append.py"), std::string("import sys, zipfile\n"
                                                "with zipfile.ZipFile(sys.argv[1], 'a', zipfile.ZIP_DEFLATED) as z:\n"
                                                "    z.write(sys.argv[2], 'puzzle.exe')\n"));
  const std::string command = "python3 " + dir_.file("append.py") + " " + program() + " " + dir_.file("puzzle.exe");
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(run().status, 3);
  EXPECT_TRUE(fs::exists(marker()));
  EXPECT_TRUE(madeFolders().empty());
}

TEST_F(SfxStubRun, DefaultPathAndTheOverwriteModes) {
  struct Case {
    const char* what;
    std::uint8_t flags;
    const char* expected;
  };
  const Case cases[] = {
      {"always", 0x4C, "new"},
      {"never", 0x54, "old"},
      {"prompt without a terminal keeps the file", 0x44, "old"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string out = dir_.file(std::string("out-") + std::to_string(c.flags) + "/nested");
    fs::create_directories(out);
    writeFile(out + "/data.txt", std::string("old"));
    BlockFields block;
    block.flags = c.flags;
    block.defaultPath = out;
    make(block, {{"puzzle.exe", kPuzzleScript}, {"data.txt", "new"}});
    EXPECT_EQ(run().status, 3);
    EXPECT_EQ(readFile(out + "/data.txt"), c.expected);
    EXPECT_EQ(readFile(marker()).substr(0, out.size() + 3), out + "\n|\n");
    EXPECT_TRUE(fs::exists(out + "/puzzle.exe")) << "a folder the block names is no private folder: it stays";
    EXPECT_TRUE(madeFolders().empty());
  }
}

TEST_F(SfxStubRun, AMissingDefaultPathIsCreated) {
  BlockFields block;
  block.defaultPath = dir_.file("new/deeper");
  make(block, {{"puzzle.exe", kPuzzleScript}});
  EXPECT_EQ(run().status, 3);
  EXPECT_TRUE(fs::exists(dir_.file("new/deeper/puzzle.exe")));
}

TEST_F(SfxStubRun, WithoutAutoExtractItAsksOnTheTerminal) {
  BlockFields block;
  block.flags = 0x0C;
  block.infoText = "A puzzle for you";
  make(block, {{"puzzle.exe", kPuzzleScript}});

  const Outcome noTerminal = run();
  EXPECT_EQ(noTerminal.status, 1);
  EXPECT_EQ(noTerminal.err, "A puzzle for you\nRozURI32: nothing extracted\n");
  EXPECT_TRUE(madeFolders().empty());

  const Outcome no = runOnTerminal("n\n");
  EXPECT_EQ(no.status, 1);
  EXPECT_NE(no.err.find("Extract 1 file to a new folder in " + tmp() + "? [y/N]"), std::string::npos) << no.err;
  EXPECT_TRUE(madeFolders().empty());

  const Outcome yes = runOnTerminal("y\n");
  EXPECT_EQ(yes.status, 3) << yes.err;
  EXPECT_TRUE(fs::exists(marker()));
  EXPECT_TRUE(madeFolders().empty());
}

TEST_F(SfxStubRun, APromptedReplacementIsAskedOnTheTerminal) {
  const std::string out = dir_.file("out");
  fs::create_directories(out);
  writeFile(out + "/data.txt", std::string("old"));
  BlockFields block;
  block.flags = 0x44;  // prompt, auto extract
  block.defaultPath = out;
  make(block, {{"puzzle.exe", kPuzzleScript}, {"data.txt", "new"}});
  const Outcome yes = runOnTerminal("y\n");
  EXPECT_EQ(yes.status, 3) << yes.err;
  EXPECT_NE(yes.err.find("Replace the existing file " + out + "/data.txt? [y/N]"), std::string::npos) << yes.err;
  EXPECT_EQ(readFile(out + "/data.txt"), "new");
}

TEST_F(SfxStubRun, ADamagedProgramSaysSoInPlainWordsWithTheDetailAndRunsNothing) {
  const std::string good = testing::sfxFile(stubBytes(), BlockFields{}, {{"puzzle.exe", kPuzzleScript}});
  struct Case {
    const char* what;
    std::function<std::string()> bytes;
    const char* message;  // empty: any message
    bool damaged = true;  // the file itself: explained in plain words first
  };
  const Case cases[] = {
      {"CRC mismatch", [] { return testing::sfxFile(stubBytes(), BlockFields{}, {{"puzzle.exe", kPuzzleScript, true, 0xDEADBEEFu}}); }, "CRC mismatch"},
      {"truncated", [&] { return good.substr(0, good.size() - 30); }, "end record is missing"},
      {"cut inside the data", [&] { return good.substr(0, stubBytes().size() + 40); }, ""},
      {"no archive", [] { return stubBytes() + testing::sfxBlock(BlockFields{}); }, "end record is missing"},
      {"the stub alone", [] { return stubBytes(); }, ""},
      {"no block", [] { return stubBytes() + testing::zipArchive({{"puzzle.exe", kPuzzleScript}}, stubBytes().size()); }, ""},
      {"a member named ../", [] { return testing::sfxFile(stubBytes(), BlockFields{}, {{"puzzle.exe", kPuzzleScript}, {"../escape.txt", "x"}}); }, "refused member \"../escape.txt\"", false},
      {"an absolute member", [] { return testing::sfxFile(stubBytes(), BlockFields{}, {{"/tmp/escape.txt", "x"}, {"puzzle.exe", kPuzzleScript}}); }, "refused member", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    make(c.bytes());
    const Outcome outcome = run();
    EXPECT_EQ(outcome.status, 1);
    const std::string plainWords = "RozURI32: " + std::string(formats::kDamagedPuzzleText) + "\nRozURI32: ";
    EXPECT_EQ(outcome.err.rfind(c.damaged ? plainWords : "RozURI32: ", 0), 0u) << outcome.err;
    EXPECT_NE(outcome.err.find(c.message), std::string::npos) << outcome.err;
    EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), c.damaged ? 2 : 1) << outcome.err;
    EXPECT_FALSE(fs::exists(dir_.file("escape.txt")));
    EXPECT_FALSE(fs::exists(marker()));
    EXPECT_TRUE(madeFolders().empty()) << "the private folder was left behind";
  }
}

// A puzzle that says it runs (its process id in $TX_MARKER) and plays until
// a signal ends it, which it names in $TX_MARKER.signal.
const std::string kPlayingPuzzle =
    "#!/bin/sh\n"
    "ended() { echo \"$1\" > \"$TX_MARKER.signal\"; exit 0; }\n"
    "trap 'ended TERM' TERM; trap 'ended HUP' HUP; trap 'ended INT' INT\n"
    "echo $$ > \"$TX_MARKER.new\" && mv \"$TX_MARKER.new\" \"$TX_MARKER\"\n"
    "while :; do sleep 0.05; done\n";

// Waits until the playing puzzle has said that it runs; its process id.
pid_t puzzleOnceRunning(const std::string& marker) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    const std::string pid = readFile(marker);
    if (!pid.empty()) return static_cast<pid_t>(std::stol(pid));
    ::usleep(10'000);
  }
  return 0;
}

// Alive and not a zombie: an orphan's zombie waits for whoever adopts it.
bool processRuns(pid_t pid) {
  const std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
  const auto close = stat.rfind(')');
  return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z';
}

TEST_F(SfxStubRun, AnEndingSignalIsPassedToThePuzzleWhichIsWaitedForAndTheFolderGoes) {
  const std::pair<int, const char*> signals[] = {{SIGTERM, "TERM"}, {SIGHUP, "HUP"}, {SIGINT, "INT"}};
  for (const auto& [signal, name] : signals) {
    SCOPED_TRACE(name);
    fs::remove(marker());
    make(BlockFields{}, {{"puzzle.exe", kPlayingPuzzle}});
    const pid_t stub = start();
    const pid_t puzzle = puzzleOnceRunning(marker());
    ASSERT_GT(puzzle, 0);
    EXPECT_EQ(madeFolders().size(), 1u);  // the puzzle's folder, while it plays
    ::kill(stub, signal);
    const Outcome outcome = waitFor(stub);
    EXPECT_EQ(outcome.status, 1000 + signal) << "the stub ends as the signal asked";
    EXPECT_EQ(readFile(marker() + ".signal"), std::string(name) + "\n") << "the puzzle got the signal";
    EXPECT_FALSE(processRuns(puzzle));
    EXPECT_TRUE(madeFolders().empty()) << "the folder was left behind";
  }
}

TEST_F(SfxStubRun, WhatAKillLeavesGoesAtTheNextStartOnceNobodyUsesIt) {
  make(BlockFields{}, {{"puzzle.exe", kPlayingPuzzle}});
  const pid_t stub = start();
  const pid_t orphan = puzzleOnceRunning(marker());
  ASSERT_GT(orphan, 0);
  ::kill(stub, SIGKILL);
  waitFor(stub);
  ASSERT_EQ(madeFolders().size(), 1u);
  const fs::path left = madeFolders().front();

  // Folders that are not stale ones: a young one without a mark (its owner
  // may be marking it), a link and another program's folder.
  fs::create_directory(tmp() + "/puzzle-young");
  fs::create_directory(dir_.file("elsewhere"));
  fs::create_directory_symlink(dir_.file("elsewhere"), tmp() + "/puzzle-link");
  fs::create_directory(tmp() + "/other");
  // An old one without a mark, as a program without marks left it.
  fs::create_directory(tmp() + "/puzzle-old");
  fs::last_write_time(tmp() + "/puzzle-old", fs::file_time_type::clock::now() - std::chrono::hours(1));

  // The puzzle plays on in its folder: the next start leaves that alone.
  make(BlockFields{}, {{"puzzle.exe", kPuzzleScript}});
  EXPECT_EQ(run().status, 3);
  EXPECT_TRUE(fs::exists(left)) << "a folder still in use was removed";
  EXPECT_FALSE(fs::exists(tmp() + "/puzzle-old"));

  // Once the puzzle has ended, the next start removes its folder.
  ::kill(orphan, SIGTERM);
  for (int i = 0; i < 2000 && processRuns(orphan); ++i) ::usleep(10'000);
  ASSERT_FALSE(processRuns(orphan));
  EXPECT_EQ(run().status, 3);
  std::vector<std::string> names;
  for (const auto& folder : madeFolders()) names.push_back(folder.filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"other", "puzzle-link", "puzzle-young"}));
  EXPECT_TRUE(fs::exists(dir_.file("elsewhere")));
}

}  // namespace
}  // namespace tx::sfxstub
