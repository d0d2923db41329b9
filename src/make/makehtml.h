#pragma once
// The puzzle page writer.
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace tx::make {

enum class PageOutcome { Written, NotWritten };

// Writes the page text at `path`, beside it first and then by a rename: a
// symbolic link at the path is replaced, never written through. Whether an
// existing file may be replaced is asked before the build writes anything
// (make/output_check.h). A page that cannot be written is reported to the
// caller.
PageOutcome makehtml(platform::Platform& platform, const std::string& path, std::string_view pageText);

}  // namespace tx::make
