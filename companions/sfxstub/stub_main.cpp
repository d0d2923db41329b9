// RozURI32.bin: the front of every self-extracting puzzle program. It reads
// the configuration block and the zip archive appended to its own file,
// unpacks the archive and runs the command that the block names, passing on
// that command's exit status.
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <string>

#include "byte_source.h"
#include "command.h"
#include "extract.h"
#include "sfx_error.h"
#include "sfx_layout.h"

namespace {

using namespace tx::sfxstub;

constexpr int kFailed = 1;

// Questions go to the terminal; without one, or at its end, the answer is no.
class TerminalPrompter final : public Prompter {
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
};

void showInformation(const SfxConfig& config) {
  for (const std::string* text : {&config.caption, &config.infoTitle, &config.infoText})
    if (!text->empty()) std::fprintf(stderr, "%s\n", text->c_str());
}

std::string fileCount(std::size_t count) {
  return std::to_string(count) + (count == 1 ? " file" : " files");
}

int run(int argc, char** argv) {
  const FileSource self("/proc/self/exe");
  const SfxLayout layout = readSfxLayout(self);
  const SfxConfig& config = layout.config;
  TerminalPrompter prompter;

  if (!config.autoExtract()) {
    showInformation(config);
    const std::string where = config.defaultPath.empty() ? "a new folder in " + temporaryFolder() : config.defaultPath;
    if (!prompter.confirm("Extract " + fileCount(layout.members.size()) + " to " + where + "? [y/N] ")) {
      std::fputs("RozURI32: nothing extracted\n", stderr);
      return kFailed;
    }
  }
  std::string folder = config.defaultPath;
  if (folder.empty()) {
    folder = makePrivateFolder(temporaryFolder());
  } else {
    makeFolders(folder);
  }
  extractAll(self, layout, folder, config.overwriteMode(), prompter);

  std::vector<std::string> command = splitCommandLine(config.cmdLine);
  if (command.empty()) return 0;
  command.insert(command.end(), argv + 1, argv + argc);
  return runCommand(folder, command);
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "RozURI32: %s\n", error.what());
  } catch (...) {
    std::fputs("RozURI32: unexpected failure\n", stderr);
  }
  return kFailed;
}
