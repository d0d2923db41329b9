#include "make/makehtml.h"

#include "platform/paths.h"

namespace tx::make {

PageOutcome makehtml(platform::Platform& platform, const std::string& path, std::string_view pageText) {
  auto& files = platform.files;
  try {
    // Written beside the target and renamed over it, so the page at `path`
    // is either the old one or the whole new one.
    const platform::PrivateFolder scratch(files, paths::folderPart(path), ".tx-page-");
    const std::string written = scratch.path() + paths::fileNamePart(path);
    const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(pageText.data()), pageText.size());
    if (platform::writeWholeFile(files, written, bytes) && files.renameFile(written, path)) return PageOutcome::Written;
  } catch (const platform::FileError&) {
    // No private folder beside the page: its folder is missing or not writable.
  }
  return PageOutcome::NotWritten;
}

}  // namespace tx::make
