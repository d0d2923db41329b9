#include "platform/user_settings.h"

#include <map>
#include <span>
#include <vector>

#include "platform/paths.h"

namespace tx::platform {

namespace {

// A settings file holds a handful of short lines; anything larger is not one.
constexpr std::uint64_t kMaxSettingsBytes = 64 * 1024;

std::string settingsFile(Files& files) {
  const std::string folder = files.settingsFolder();
  return folder.empty() ? std::string() : folder + paths::kNativeSeparator + "settings";
}

bool lineSafe(std::string_view text) { return text.find_first_of("\r\n") == std::string_view::npos; }

// The settings of the file; lines that are not "name=value" are left out,
// and a file that cannot be read or is too large to be ours gives none.
std::map<std::string, std::string, std::less<>> readAll(Files& files, const std::string& path) {
  std::map<std::string, std::string, std::less<>> settings;
  const auto size = files.fileSize(path);
  if (!size || *size > kMaxSettingsBytes) return settings;
  std::vector<std::uint8_t> bytes;
  try {
    bytes = readWholeFile(files, path);
  } catch (const FileError&) {
    return settings;
  }
  const std::string text(bytes.begin(), bytes.end());
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const auto equals = line.find('=');
    if (equals != std::string_view::npos && equals > 0 && line.find('\0') == std::string_view::npos)
      settings.emplace(std::string(line.substr(0, equals)), std::string(line.substr(equals + 1)));
    start = end + 1;
  }
  return settings;
}

}  // namespace

std::string readSetting(Files& files, std::string_view name) {
  const std::string path = settingsFile(files);
  if (path.empty()) return {};
  const auto settings = readAll(files, path);
  const auto found = settings.find(name);
  return found == settings.end() ? std::string() : found->second;
}

bool writeSetting(Files& files, std::string_view name, std::string_view value) {
  const std::string path = settingsFile(files);
  if (path.empty() || name.empty() || name.find('=') != std::string_view::npos || !lineSafe(name) || !lineSafe(value))
    return false;
  auto settings = readAll(files, path);
  settings.insert_or_assign(std::string(name), std::string(value));
  std::string text;
  for (const auto& [key, kept] : settings) text += key + "=" + kept + "\n";

  const std::string folder = paths::folderPart(path);
  if (!files.makeFolders(folder)) return false;
  std::string written;
  try {
    written = files.makeTemporaryFile(folder, "settings.");
  } catch (const FileError&) {
    return false;
  }
  // Removed should the program be stopped before the rename.
  RemovedOnKill strayRemoved(written, false);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  if (writeWholeFile(files, written, std::span(bytes, text.size())) && files.renameFile(written, path)) return true;
  files.deleteFile(written);
  return false;
}

}  // namespace tx::platform
