#pragma once
// The desktop shell: opening a document or a web address with the user's
// handler, and starting a program.
#include <functional>
#include <string>
#include <vector>

namespace tx::platform {

// Runs, on a thread of the shell's own, when it turns out after the
// hand-over that nothing could open the target.
using NotOpened = std::function<void()>;

class Shell {
 public:
  virtual ~Shell() = default;
  // Hands a file, a folder or an address (http:, mailto:, ...) to the
  // desktop's handler and returns at once: the handler runs on its own, for
  // as long as the user keeps it open. False when the hand-over could not
  // even start; when it turns out later that no handler took the target,
  // `notOpened` runs. A handler that opened and then ended badly is not
  // reported: whatever it showed the user was shown.
  virtual bool openDocument(const std::string& target, NotOpened notOpened = {}) = 0;
  // Starts a program file without waiting for it. False when it could not start.
  virtual bool startProgram(const std::string& path, const std::vector<std::string>& args = {}) = 0;
};

// The real face: on Linux xdg-open for documents and posix_spawn for
// programs (shell_linux.cpp); on Windows ShellExecuteW for documents and
// CreateProcessW for programs (shell_windows.cpp).
class NativeShell : public Shell {
 public:
  bool openDocument(const std::string& target, NotOpened notOpened = {}) override;
  bool startProgram(const std::string& path, const std::vector<std::string>& args = {}) override;
};

#ifndef _WIN32
// xdg-open's exit statuses that say no handler was started: a bad command
// line (1), a missing file (2), no handler or tool for it (3), a file it may
// not read (5). Status 4 means a handler ran and ended in failure, possibly
// long after it showed the target: nothing the user did not see.
bool xdgOpenOpenedNothing(int exitCode);
#endif

}  // namespace tx::platform
