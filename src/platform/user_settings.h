#pragma once
// The few choices the program keeps between runs, such as the folder the
// user last chose a picture in. They are "name=value" lines of UTF-8 text
// in the file "settings" of the user's settings folder
// (Files::settingsFolder). The file is only ever a convenience: one that
// is missing, unreadable or damaged counts as empty, and a setting that
// cannot be written is simply not kept.
#include <string>
#include <string_view>

#include "platform/files.h"

namespace tx::platform {

// The folder the picture dialog last chose a picture in.
inline constexpr std::string_view kPictureFolderSetting = "picture-folder";

// The value kept under `name`; empty when none is kept.
std::string readSetting(Files& files, std::string_view name);

// Keeps `value` under `name`, the other settings staying as they are. The
// new file is written beside the old one and renamed over it, so that a
// reader never meets half a file. False when it was not kept: no settings
// folder, a value with a line break, or a write that failed.
bool writeSetting(Files& files, std::string_view name, std::string_view value);

}  // namespace tx::platform
