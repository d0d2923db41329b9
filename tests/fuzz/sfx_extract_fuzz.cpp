// The stub on an arbitrary self-extracting file: it reads the layout (block
// and archive) and unpacks into an empty folder, or refuses with SfxError.
// Whatever the bytes, nothing lands outside that folder, no link is made,
// and every file it reports written is there.
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "byte_source.h"
#include "extract.h"
#include "fuzz_support.h"
#include "sfx_error.h"
#include "sfx_layout.h"

namespace {

namespace fs = std::filesystem;
using tx::fuzz::check;

// Asked about an existing file: answers by turns, so both answers are met.
class AlternatingPrompter final : public tx::sfxstub::Prompter {
 public:
  bool confirm(const std::string&) override { return yes_ = !yes_; }

 private:
  bool yes_ = false;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const tx::fuzz::ScratchFolder scratch;
  const tx::sfxstub::BufferSource source({data, size});
  tx::sfxstub::SfxLayout layout;
  try {
    layout = tx::sfxstub::readSfxLayout(source);
  } catch (const tx::sfxstub::SfxError&) {
    return 0;
  }

  // The extraction folder sits alone in a jail folder: anything else that
  // appears in the jail escaped.
  const fs::path jail = scratch.path() / "jail";
  const fs::path folder = jail / "out";
  fs::create_directories(folder);
  const auto modes = {tx::sfxstub::OverwriteMode::Always, tx::sfxstub::OverwriteMode::Never,
                      tx::sfxstub::OverwriteMode::Prompt};
  AlternatingPrompter prompter;
  tx::sfxstub::ExtractResult result;
  try {
    result = tx::sfxstub::extractAll(source, layout, folder.string(), modes.begin()[size % 3], prompter);
  } catch (const tx::sfxstub::SfxError&) {
  }

  for (const auto& entry : fs::recursive_directory_iterator(jail)) {
    const fs::path path = entry.path();
    check(!entry.is_symlink(), "extraction made a link");
    const fs::path relative = path.lexically_relative(folder);
    check(!relative.empty() && *relative.begin() != "..", "a file landed outside the extraction folder");
  }
  for (const std::string& written : result.written)
    check(fs::is_regular_file(folder / written), "a file reported written is missing");
  std::error_code ec;
  fs::remove_all(jail, ec);
  return 0;
}
