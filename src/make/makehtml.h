#pragma once
// The puzzle page writer.
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace tx::make {

enum class PageOutcome { Written, KeptExisting, NotWritten };

// Writes the page text at `path`. An existing file there is replaced only
// when the user agrees, and then by a rename: a symbolic link at the path
// is replaced, never written through. A page that cannot be written is
// reported to the caller.
PageOutcome makehtml(platform::Platform& platform, const std::string& path, std::string_view pageText);

}  // namespace tx::make
