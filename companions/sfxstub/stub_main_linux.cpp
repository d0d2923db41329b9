// RozURI32.bin for Linux: the front of every Linux self-extracting puzzle
// program. Questions and messages go to the terminal; an error is also
// shown in a window when there is a display, since a puzzle is most often
// started from a file manager, where nobody sees the terminal.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "formats/damaged_puzzle.h"
#include "self_extract.h"
#include "sfx_error.h"

extern char** environ;

namespace {

using namespace tx::sfxstub;

// Questions go to the terminal; without one, or at its end, the answer is no.
class TerminalUser final : public StubUser {
 public:
  bool confirm(const std::string& question) override {
    if (!::isatty(STDIN_FILENO)) return false;
    std::fputs(question.c_str(), stderr);
    std::fflush(stderr);
    char answer[64];
    if (!std::fgets(answer, sizeof answer, stdin)) return false;
    const char* c = answer;
    while (*c == ' ' || *c == '\t') ++c;
    return *c == 'y' || *c == 'Y';
  }
  void inform(const SfxConfig& config) override {
    for (const std::string* text : {&config.caption, &config.infoTitle, &config.infoText})
      if (!text->empty()) std::fprintf(stderr, "%s\n", text->c_str());
  }
};

// The message in xmessage's window, waiting for its button. The stub is
// linked statically and cannot load the X libraries itself; where xmessage
// is not installed, the terminal's lines are all there is.
void showInWindow(const std::string& text) {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) return;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  const char* argv[] = {"xmessage", "-center", "-title", "RozURI32", "-default", "okay", text.c_str(), nullptr};
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, "xmessage", &actions, nullptr, const_cast<char* const*>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

// Each line of the message on the terminal, then the window.
void tell(const std::string& text) {
  std::string::size_type start = 0;
  while (start <= text.size()) {
    const auto end = text.find('\n', start);
    std::fprintf(stderr, "RozURI32: %s\n", text.substr(start, end - start).c_str());
    if (end == std::string::npos) break;
    start = end + 1;
  }
  showInWindow(text);
}

}  // namespace

int main(int argc, char** argv) {
  catchTermination();
  try {
    TerminalUser user;
    const auto status = selfExtract("/proc/self/exe", {argv + 1, argv + argc}, user);
    // The private folder is gone by now: the run ends as it was asked to.
    endIfRequested();
    if (status) return *status;
    std::fputs("RozURI32: nothing extracted\n", stderr);
  } catch (const SfxError& error) {
    endIfRequested();
    tell(error.kind() == SfxError::Kind::Damaged ? tx::formats::damagedPuzzleMessage(error.what()) : error.what());
  } catch (const std::exception& error) {
    endIfRequested();
    tell(error.what());
  } catch (...) {
    endIfRequested();
    tell("unexpected failure");
  }
  return kStubFailed;
}
