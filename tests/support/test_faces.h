#pragma once
// Test faces of the platform services: a file face whose program folder and
// Windows directory live in a sandbox and whose writes can be made to fail,
// and a shell face that records what it was asked to open or start.
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/shell.h"

namespace tx::platform {

class SandboxFiles : public NativeFiles {
 public:
  // Both folders are used as given; programFolder should end in a separator.
  SandboxFiles(std::string programFolder, std::string windowsDirectory, std::string programFile = {});

  std::string programFolder() override { return programFolder_; }
  std::string programFile() override { return programFile_; }
  std::string windowsDirectory() override { return windowsDirectory_; }
  // No settings are kept unless a test names a folder for them.
  std::string settingsFolder() override { return settingsFolder_; }
  void keepSettingsIn(std::string folder) { settingsFolder_ = std::move(folder); }

  // From now on, the write with this number (counted from 1 over every
  // handle opened afterwards) and every later one write nothing.
  void failWritesFrom(int writeNumber) { failFrom_ = writeNumber; writesSeen_ = 0; }
  // Closing a handle reports failure (as a late write-out error would).
  void failClose(bool fail) { failClose_ = fail; }
  int writesSeen() const { return writesSeen_; }

  std::unique_ptr<FileHandle> open(const std::string& path, OpenMode mode) override;

 private:
  friend class FaultyHandle;
  std::string programFolder_;
  std::string windowsDirectory_;
  std::string programFile_;
  std::string settingsFolder_;
  int failFrom_ = 0;
  int writesSeen_ = 0;
  bool failClose_ = false;
};

class RecordingShell : public Shell {
 public:
  struct Started {
    std::string path;
    std::vector<std::string> args;
  };
  bool openResult = true;
  // The hand-over starts, and it turns out afterwards that nothing took it.
  bool notOpenedLater = false;
  bool startResult = true;
  std::vector<std::string> opened;
  std::vector<Started> started;

  bool openDocument(const std::string& target, NotOpened notOpened = {}) override {
    opened.push_back(target);
    if (openResult && notOpenedLater && notOpened) notOpened();
    return openResult;
  }
  bool startProgram(const std::string& path, const std::vector<std::string>& args = {}) override {
    started.push_back({path, args});
    return startResult;
  }
};

}  // namespace tx::platform
