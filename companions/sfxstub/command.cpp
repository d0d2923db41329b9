#include "command.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "extract.h"
#include "sfx_error.h"

extern char** environ;

namespace tx::sfxstub {

std::vector<std::string> splitCommandLine(const std::string& commandLine) {
  std::vector<std::string> argv;
  std::string part;
  bool inPart = false;
  bool quoted = false;
  for (std::size_t i = 0; i < commandLine.size(); ++i) {
    const char c = commandLine[i];
    if (c == '"') {
      if (quoted && i + 1 < commandLine.size() && commandLine[i + 1] == '"') {
        part += '"';
        ++i;
      } else {
        quoted = !quoted;
      }
      inPart = true;
    } else if ((c == ' ' || c == '\t') && !quoted) {
      if (inPart) argv.push_back(part);
      part.clear();
      inPart = false;
    } else {
      part += c;
      inPart = true;
    }
  }
  if (inPart) argv.push_back(part);
  return argv;
}

namespace {

// The unpacked program inside `folder` that `program` names, made
// executable; empty when `program` is not such a file.
std::string unpackedProgram(const std::string& folder, const std::string& program) {
  std::string relative;
  try {
    relative = safeRelativePath(program);
  } catch (const SfxError&) {
    return {};
  }
  const std::string path = folder + "/" + relative;
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
  // Execute rights wherever read rights are, as a freshly built program has.
  const mode_t readable = st.st_mode & (S_IRUSR | S_IRGRP | S_IROTH);
  if (::chmod(path.c_str(), (st.st_mode & 07777) | (readable >> 2)) != 0)
    throw SfxError("cannot make " + path + " executable: " + std::strerror(errno));
  return path;
}

}  // namespace

int runCommand(const std::string& folder, const std::vector<std::string>& argv) {
  if (argv.empty()) throw SfxError("the command line is empty");
  const std::string unpacked = unpackedProgram(folder, argv[0]);

  std::vector<char*> args;
  for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  pid_t pid = 0;
  const int rc = unpacked.empty()
                     ? ::posix_spawnp(&pid, argv[0].c_str(), &actions, nullptr, args.data(), environ)
                     : ::posix_spawn(&pid, unpacked.c_str(), &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) throw SfxError("cannot run " + argv[0] + ": " + std::strerror(rc));

  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) throw SfxError(std::string("lost track of ") + argv[0] + ": " + std::strerror(errno));
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return 1;
}

}  // namespace tx::sfxstub
