#include "self_extract.h"

#include <optional>

#include "byte_source.h"
#include "command.h"
#include "sfx_layout.h"
#include "stub_files.h"

namespace tx::sfxstub {

namespace {

std::string fileCount(std::size_t count) { return std::to_string(count) + (count == 1 ? " file" : " files"); }

// The folder this run made for itself, removed with everything in it when
// the run ends, however it ends.
class PrivateFolder {
 public:
  PrivateFolder() : path_(makePrivateFolder(temporaryFolder())) {
    try {
      mark_.emplace(path_);
    } catch (...) {
      removeTree(path_);
      throw;
    }
  }
  ~PrivateFolder() {
    mark_.reset();  // a held mark cannot be deleted on Windows
    removeTree(path_);
  }
  PrivateFolder(const PrivateFolder&) = delete;
  PrivateFolder& operator=(const PrivateFolder&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::optional<FolderMark> mark_;
};

}  // namespace

std::optional<int> selfExtract(const std::string& ownPath, const std::vector<std::string>& extraArgs, StubUser& user) {
  const FileSource self(ownPath);
  const SfxLayout layout = readSfxLayout(self);
  const SfxConfig& config = layout.config;

  if (!config.autoExtract()) {
    user.inform(config);
    const std::string where = config.defaultPath.empty() ? "a new folder in " + temporaryFolder() : config.defaultPath;
    if (!user.confirm("Extract " + fileCount(layout.members.size()) + " to " + where + "? [y/N] "))
      return std::nullopt;
  }
  std::optional<PrivateFolder> privateFolder;
  std::string folder = config.defaultPath;
  if (folder.empty()) {
    folder = privateFolder.emplace().path();
  } else {
    folder = absolutePath(folder);
    makeFolders(folder);
  }
  extractAll(self, layout, folder, config.overwriteMode(), user);
  // Asked to end while unpacking: nothing is started, and the folder goes.
  if (terminationRequested()) return kStubFailed;

  std::vector<std::string> command = splitCommandLine(config.cmdLine);
  if (command.empty()) return 0;
  command.insert(command.end(), extraArgs.begin(), extraArgs.end());
  return runCommand(folder, command);
}

}  // namespace tx::sfxstub
