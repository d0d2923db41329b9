#pragma once
// Unpacking the archive of a self-extracting file into one folder: every
// member name is checked so that nothing lands outside that folder, every
// member is written to a hidden scratch file first and only put in place once
// its size and CRC-32 are right, and existing files are replaced, kept or
// asked about as the overwrite mode says.
#include <string>
#include <vector>

#include "byte_source.h"
#include "sfx_layout.h"
#include "stub_files.h"

namespace tx::sfxstub {

// Answers yes/no questions; the stub asks on the terminal, tests script it.
class Prompter {
 public:
  virtual ~Prompter() = default;
  virtual bool confirm(const std::string& question) = 0;
};

// The member's path below the extraction folder with "/" between its parts
// (a backslash counts as a separator too), without "." parts or a trailing
// "/". Throws SfxError for a name that is empty, absolute, holds a ".." part,
// a drive or stream colon or a zero byte; on Windows also for a part that
// ends in a dot or blank or names a device ("NUL", "COM1.txt").
std::string safeRelativePath(const std::string& memberName);

struct ExtractResult {
  std::vector<std::string> written;  // relative paths of the files put in place
  std::vector<std::string> kept;     // existing files left alone
};

// Checks every name first, then extracts every member below `folder`, which
// must exist. Throws SfxError on the first damaged member; files already put
// in place stay, the damaged one is never left behind.
ExtractResult extractAll(const ByteSource& source, const SfxLayout& layout, const std::string& folder,
                         OverwriteMode mode, Prompter& prompter);

}  // namespace tx::sfxstub
