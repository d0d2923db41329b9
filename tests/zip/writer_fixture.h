#pragma once
// A writer in a fresh folder: sandboxed files (writes can be made to
// fail), a scripted UI, and a temporary folder of its own so that the
// tests can see every temporary file the writer leaves.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <filesystem>
#include <string>
#include <vector>

#include "archive_check.h"
#include "support/scripted_ui.h"
#include "support/test_faces.h"
#include "support/temp_dir.h"
#include "zip/zip_writer.h"

namespace tx::testing {

class WriterTest : public ::testing::Test {
 protected:
  WriterTest() : files(dir.folder(), dir.folder() + "win"), zip(files, ui) {
    std::filesystem::create_directory(dir.file("tmp"));
    zip.TempPath = dir.file("tmp");
  }

  std::string make(const std::string& name, const std::string& bytes, std::time_t mtime = 0) {
    const std::string path = dir.file(name);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    writeFile(path, bytes);
    if (mtime != 0) setTime(path, mtime);
    return path;
  }
  static void setTime(const std::string& path, std::time_t mtime) {
    utimbuf times{mtime, mtime};
    ::utime(path.c_str(), &times);
  }
  std::vector<std::string> tempFiles() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.file("tmp"))) names.push_back(e.path().filename().string());
    return names;
  }
  // Both independent readers accept the archive; returns Python's reading.
  PythonReading checkArchive(const std::string& path) {
    std::string unzipOutput;
    EXPECT_TRUE(unzipTestPasses(path, &unzipOutput)) << unzipOutput;
    PythonReading reading = readWithPython(path);
    EXPECT_TRUE(reading.ok) << reading.error;
    return reading;
  }

  TempDir dir;
  tx::platform::SandboxFiles files;
  tx::platform::ScriptedUi ui;
  tx::zip::TZADEva zip;
};

}  // namespace tx::testing
