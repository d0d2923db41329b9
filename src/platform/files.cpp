#include "platform/files.h"

#include "platform/paths.h"

namespace tx::platform {

std::vector<std::uint8_t> readWholeFile(Files& files, const std::string& path) {
  auto handle = files.open(path, OpenMode::Read);
  std::vector<std::uint8_t> data(handle->size());
  data.resize(handle->read(data));
  return data;
}

bool writeWholeFile(Files& files, const std::string& path, std::span<const std::uint8_t> bytes) {
  try {
    auto handle = files.open(path, OpenMode::CreateTruncate);
    const bool written = handle->write(bytes) == bytes.size();
    const bool closed = handle->close();
    // A half-written file is worse than none: nobody may take it for complete.
    if (!(written && closed)) files.deleteFile(path);
    return written && closed;
  } catch (const FileError&) {
    return false;
  }
}

std::string NativeFiles::windowsDirectory() {
  if (!windowsDirectory_.empty()) return windowsDirectory_;
  const std::string shared = dataFolder();
  // Each running program has a folder of its own, so that two programs at
  // once never build, run or delete each other's puzzle.
  try {
    std::string folder = makePrivateFolder(shared, "run-");
    folder.pop_back();  // its separator
    windowsDirectory_ = folder;
    return windowsDirectory_;
  } catch (const FileError&) {
    // No folder of our own: a path that does not exist, so that every
    // write there fails and is reported rather than landing in a shared place.
    return shared + paths::kNativeSeparator + "run-unavailable";
  }
}

std::string windowsdirfile(Files& files, const std::string& name) {
  return files.windowsDirectory() + paths::kNativeSeparator + paths::fileNamePart(name);
}

}  // namespace tx::platform
