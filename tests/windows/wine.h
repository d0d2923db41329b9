#pragma once
// Running a Windows program under Wine in the build tree's prefix, for the
// tests of the Windows companions.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace tx::testing {

// The Windows form of a Linux path, through Wine's Z: drive.
inline std::string winePath(const std::string& path) {
  std::string out = "Z:" + path;
  for (char& c : out)
    if (c == '/') c = '\\';
  return out;
}

// The folder that GetTempPathW reports inside the prefix.
inline std::filesystem::path wineTempFolder() {
  for (const auto& user : std::filesystem::directory_iterator(std::filesystem::path(TX_WINEPREFIX) / "drive_c/users"))
    if (std::filesystem::is_directory(user.path() / "Temp")) return user.path() / "Temp";
  return {};
}

// Ends the prefix's Wine server and every Wine process still in it, and
// waits until it is gone. Each test has an X server of its own, but Wine
// keeps one server (with its desktop process, opened on the display of the
// first program) per prefix for a few seconds after the last program ends;
// a program started in the next test's display within those seconds may
// find a desktop whose display is gone, and its window never shows. A
// program a test left running (such as a maker started by a puzzle) would
// keep that old server alive for good. So a test ends the server before
// its first program starts (one left by an earlier suite, on a display of
// another size, would place the windows for that display) and again when it
// is done.
inline void endWineServer() {
  const std::string prefix = "WINEPREFIX='" TX_WINEPREFIX "' ";
  (void)std::system((prefix + "wineserver -k >/dev/null 2>&1; " + prefix + "wineserver -w >/dev/null 2>&1").c_str());
}

struct WineOutcome {
  int status = -1;  // the program's exit status; -1 when it did not end in time
};

// Runs `program` (a Linux path) under Wine with `extraEnvironment` added,
// from `workingFolder`; kills it after `timeout`.
inline WineOutcome runUnderWine(const std::string& program, const std::vector<std::string>& args,
                                const std::vector<std::string>& extraEnvironment, const std::string& workingFolder,
                                std::chrono::seconds timeout = std::chrono::seconds(60)) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  env.push_back("WINEPREFIX=" TX_WINEPREFIX);
  env.push_back("WINEDEBUG=-all");
  env.insert(env.end(), extraEnvironment.begin(), extraEnvironment.end());
  std::vector<std::string> argv{"wine", program};
  argv.insert(argv.end(), args.begin(), args.end());
  const auto pointers = [](std::vector<std::string>& strings) {
    std::vector<char*> out;
    for (auto& s : strings) out.push_back(s.data());
    out.push_back(nullptr);
    return out;
  };
  auto cargv = pointers(argv);
  auto cenv = pointers(env);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str());
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  pid_t pid = 0;
  const int rc = ::posix_spawnp(&pid, "wine", &actions, nullptr, cargv.data(), cenv.data());
  posix_spawn_file_actions_destroy(&actions);
  WineOutcome outcome;
  if (rc != 0) return outcome;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  int status = 0;
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return outcome;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (WIFEXITED(status)) outcome.status = WEXITSTATUS(status);
  return outcome;
}

}  // namespace tx::testing
