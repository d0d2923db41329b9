#include "platform/paths.h"

namespace tx::paths {

namespace {
// Index just past the last separator, or 0.
std::size_t fileNameStart(std::string_view path, std::string_view separators) {
  const auto last = path.find_last_of(separators);
  return last == std::string_view::npos ? 0 : last + 1;
}
}  // namespace

std::string folderPart(std::string_view path, std::string_view separators) {
  return std::string(path.substr(0, fileNameStart(path, separators)));
}

std::string fileNamePart(std::string_view path, std::string_view separators) {
  return std::string(path.substr(fileNameStart(path, separators)));
}

std::string changeExtension(std::string_view path, std::string_view extension,
                            std::string_view separators) {
  const auto nameStart = fileNameStart(path, separators);
  const auto dot = path.rfind('.');
  const bool hasExtension = dot != std::string_view::npos && dot >= nameStart;
  std::string result(path.substr(0, hasExtension ? dot : path.size()));
  result += extension;
  return result;
}

std::string extensionOf(std::string_view path, std::string_view separators) {
  const auto nameStart = fileNameStart(path, separators);
  const auto dot = path.rfind('.');
  if (dot == std::string_view::npos || dot < nameStart) return {};
  return std::string(path.substr(dot + 1));
}

std::string forwardSlashes(std::string_view path) {
  std::string out(path);
#ifdef _WIN32
  for (char& c : out)
    if (c == '\\') c = '/';
#endif
  return out;
}

char foldCaseAZ(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string lowerAZ(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = foldCaseAZ(c);
  return out;
}

std::string upperAZ(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

bool sameFileName(std::string_view a, std::string_view b) {
  return kFileNamesIgnoreCase ? equalsIgnoringCaseAZ(a, b) : a == b;
}

bool equalsIgnoringCaseAZ(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (foldCaseAZ(a[i]) != foldCaseAZ(b[i])) return false;
  return true;
}

}  // namespace tx::paths
