// Starting a program detached on Linux: fork twice, so that init adopts it
// and the player reaps only the short-lived middle child; the program gets a
// session of its own, so that no signal meant for the puzzle's process
// group reaches it. A pipe closed on exec tells the player whether the
// program was executed, or why not.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "system/detached_start.h"

namespace tx::player {

namespace {

// In a forked child only async-signal-safe calls are allowed.
[[noreturn]] void runProgram(const char* program, const char* folder, int report) {
  ::setsid();
  const pid_t grandchild = ::fork();
  if (grandchild != 0) ::_exit(grandchild < 0 ? 1 : 0);
  sigset_t none;
  ::sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGCHLD}) ::signal(signal, SIG_DFL);
  // Nothing of the player's stays open in the program but the report pipe,
  // which closes when the program is executed.
  if (report > 3) ::close_range(3, static_cast<unsigned>(report - 1), 0);
  ::close_range(static_cast<unsigned>(report + 1), UINT_MAX, 0);
  int error = 0;
  if (::chdir(folder) != 0) {
    error = errno;
  } else {
    char* const argv[] = {const_cast<char*>(program), nullptr};
    ::execv(program, argv);
    error = errno;
  }
  (void)!::write(report, &error, sizeof error);
  ::_exit(127);
}

}  // namespace

bool startDetached(const std::string& program, const std::string& folder, std::string& why) {
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) {
    why = std::string("cannot start ") + program + ": " + std::strerror(errno);
    return false;
  }
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(report[0]);
    runProgram(program.c_str(), folder.c_str(), report[1]);
  }
  ::close(report[1]);
  int error = child < 0 ? errno : 0;
  if (child > 0) {
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    ssize_t n;
    while ((n = ::read(report[0], &error, sizeof error)) < 0 && errno == EINTR) {
    }
    if (n != static_cast<ssize_t>(sizeof error)) error = 0;  // closed on exec: it runs
    if (error == 0 && !(WIFEXITED(status) && WEXITSTATUS(status) == 0)) error = ECHILD;
  }
  ::close(report[0]);
  if (error != 0) why = std::string("cannot start ") + program + ": " + std::strerror(error);
  return error == 0;
}

}  // namespace tx::player
