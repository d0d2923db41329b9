// The signal handler only writes the signal's number into a pipe, which is
// all a handler may safely do; a thread of its own reads it, removes the
// folders and ends the program with that signal, so that the exit status
// says what ended it. No signal mask changes, so children inherit none.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <thread>

#include "platform/termination.h"

namespace tx::platform {

namespace {

int signalPipe[2] = {-1, -1};
std::atomic<NativeFiles*> heldFiles{nullptr};
std::mutex heldMutex;  // the folders are not let go while they are being removed

void forwardToWatcher(int signal) {
  const int saved = errno;
  const unsigned char number = static_cast<unsigned char>(signal);
  [[maybe_unused]] const ssize_t ignored = ::write(signalPipe[1], &number, 1);
  errno = saved;
}

void watch() {
  unsigned char number = 0;
  while (::read(signalPipe[0], &number, 1) < 0 && errno == EINTR) {
  }
  {
    const std::lock_guard hold(heldMutex);
    if (NativeFiles* files = heldFiles.load()) files->removeOwnFolders();
  }
  ::signal(number, SIG_DFL);
  ::raise(number);
  ::_exit(128 + number);
}

void installOnce() {
  if (::pipe2(signalPipe, O_CLOEXEC) != 0) return;
  std::thread(watch).detach();
  struct sigaction action {};
  action.sa_handler = forwardToWatcher;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (const int signal : {SIGTERM, SIGHUP, SIGINT}) ::sigaction(signal, &action, nullptr);
}

}  // namespace

CleanUpOnTermination::CleanUpOnTermination(NativeFiles& files) {
  static std::once_flag installed;
  std::call_once(installed, installOnce);
  heldFiles = &files;
}

CleanUpOnTermination::~CleanUpOnTermination() {
  // The folders still held go now, under the lock: a signal after the
  // guard has gone would otherwise end the program while the files' own
  // clean-up was removing them, and strand them half-removed.
  const std::lock_guard hold(heldMutex);
  if (NativeFiles* files = heldFiles.load()) files->removeOwnFolders();
  heldFiles = nullptr;
}

}  // namespace tx::platform
