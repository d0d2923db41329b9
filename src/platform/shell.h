#pragma once
// The desktop shell: opening a document or a web address with the user's
// handler, and starting a program.
#include <string>
#include <vector>

namespace tx::platform {

class Shell {
 public:
  virtual ~Shell() = default;
  // Opens a file, a folder or an address (http:, mailto:, ...) with the
  // desktop's handler. False when no handler could take it.
  virtual bool openDocument(const std::string& target) = 0;
  // Starts a program file without waiting for it. False when it could not start.
  virtual bool startProgram(const std::string& path, const std::vector<std::string>& args = {}) = 0;
};

// The real face: on Linux xdg-open for documents and posix_spawn for
// programs (shell_linux.cpp); on Windows ShellExecuteW for documents and
// CreateProcessW for programs (shell_windows.cpp).
class NativeShell : public Shell {
 public:
  bool openDocument(const std::string& target) override;
  bool startProgram(const std::string& path, const std::vector<std::string>& args = {}) override;
};

}  // namespace tx::platform
