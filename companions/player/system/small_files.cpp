// The path helpers both systems share; the file operations are in
// small_files_linux.cpp and small_files_windows.cpp.
#include "system/small_files.h"

namespace tx::player {

namespace {

bool isSeparator(char c) {
#ifdef _WIN32
  return c == '\\' || c == '/';
#else
  return c == '/';
#endif
}

}  // namespace

std::string joinPath(const std::string& folder, std::string_view name, char separator) {
  std::string joined = folder;
  if (!joined.empty() && joined.back() != separator && !isSeparator(joined.back())) joined += separator;
  joined += name;
  return joined;
}

std::string parentFolder(const std::string& path) {
  std::size_t end = path.size();
  while (end > 0 && !isSeparator(path[end - 1])) --end;
  while (end > 1 && isSeparator(path[end - 1])) --end;  // the root keeps its one separator
  return path.substr(0, end);
}

}  // namespace tx::player
