#include "platform/ui_report.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace tx::platform {

namespace {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// The report file opened for appending; none when the hook is off.
File openReport() {
#ifdef _WIN32
  // The variable and the path may hold any character: read them wide.
  const wchar_t* path = _wgetenv(L"TX_UI_REPORT");
  return File(path && *path ? _wfopen(path, L"ab") : nullptr);
#else
  const char* path = std::getenv("TX_UI_REPORT");
  return File(path && *path ? std::fopen(path, "ab") : nullptr);
#endif
}

}  // namespace

void reportBox(const std::string& caption, const std::string& text) {
  File report = openReport();
  if (!report) return;
  std::string entry = caption + "\n";
  for (char c : text)
    if (c != '\r') entry += c;
  entry += "\n\n";
  std::fwrite(entry.data(), 1, entry.size(), report.get());
}

void reportWindowShown(const std::string& caption) { reportBox("Window shown", caption); }

void reportFileDialogShown(const std::string& title, const std::string& folder) {
  std::string shown = folder;
  while (shown.size() > 1 && (shown.back() == '/' || shown.back() == '\\')) shown.pop_back();
  reportBox("File dialog shown", title + "\n" + shown);
}

void reportFileDialogClosed(const std::string& chosen) { reportBox("File dialog closed", chosen); }

}  // namespace tx::platform
