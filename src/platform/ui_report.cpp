#include "platform/ui_report.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace tx::platform {

namespace {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

#ifdef _WIN32
using PathText = std::wstring;
#else
using PathText = std::string;
#endif

// The path an environment variable names; empty when the hook is off.
PathText reportPath(const char* variable) {
#ifdef _WIN32
  // The variable and the path may hold any character: read them wide.
  const std::wstring name(variable, variable + std::strlen(variable));
  const wchar_t* path = _wgetenv(name.c_str());
  return path ? path : L"";
#else
  const char* path = std::getenv(variable);
  return path ? path : "";
#endif
}

File openForAppending(const PathText& path) {
  if (path.empty()) return nullptr;
#ifdef _WIN32
  return File(_wfopen(path.c_str(), L"ab"));
#else
  return File(std::fopen(path.c_str(), "ab"));
#endif
}

File openReport() { return openForAppending(reportPath("TX_UI_REPORT")); }

// The painted report's file, read once: the faces ask at every paint.
const PathText& paintedPath() {
  static const PathText path = reportPath("TX_UI_PAINTED");
  return path;
}

void reportPainted(const char* what, const std::string& text) {
  File report = openForAppending(paintedPath());
  if (!report) return;
  const std::string line = std::string(what) + " " + text + "\n";
  std::fwrite(line.data(), 1, line.size(), report.get());
}

}  // namespace

void reportBox(const std::string& caption, const std::string& text) {
  reportPainted("report", caption);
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

bool paintReporting() { return !paintedPath().empty(); }

void reportWindowPainted(const std::string& caption) { reportPainted("window", caption); }

void reportPreviewPainted(const std::string& path) { reportPainted("preview", path); }

}  // namespace tx::platform
