#include "make/makehtml.h"

namespace tx::make {

PageOutcome makehtml(platform::Platform& platform, const std::string& path, const PageSettings& settings) {
  auto& files = platform.files;
  if (files.fileExists(path)) {
    const auto answer = platform.ui.messageBox("File: " + path + " already exists.  Overwrite?", "File Exists",
                                               platform::Buttons::YesNo, platform::Icon::Plain);
    // Keeping the existing page is no failure: the build goes on with it.
    if (answer != platform::Answer::Yes) return PageOutcome::KeptExisting;
  }
  const std::string page = puzzlePageText(settings);
  const bool written = platform::writeWholeFile(
      files, path, std::span(reinterpret_cast<const std::uint8_t*>(page.data()), page.size()));
  return written ? PageOutcome::Written : PageOutcome::NotWritten;
}

}  // namespace tx::make
