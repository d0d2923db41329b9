#pragma once
// The puzzle page writer.
#include <string>

#include "make/puzzle_page.h"
#include "platform/platform.h"

namespace tx::make {

enum class PageOutcome { Written, KeptExisting, NotWritten };

// Writes the page for `settings` at `path`. An existing page is replaced only
// when the user agrees; a page that cannot be written is reported to the caller.
PageOutcome makehtml(platform::Platform& platform, const std::string& path, const PageSettings& settings);

}  // namespace tx::make
