/*
 * Every handle opened through SandboxFiles is wrapped in a FaultyHandle. It forwards each call to
 * the native handle but checks the owner's counters, so a test can make writes or closes fail on
 * demand.
 */
#include "support/test_faces.h"

namespace tx::platform {

class FaultyHandle final : public FileHandle {
 public:
  FaultyHandle(std::unique_ptr<FileHandle> inner, SandboxFiles& owner) : inner_(std::move(inner)), owner_(owner) {}
  std::size_t read(std::span<std::uint8_t> buffer) override { return inner_->read(buffer); }
  // Every write is counted, failing ones too. With failWritesFrom(3), writes 1 and 2 go through,
  // and write 3 and all later ones return 0 without touching the file; a failFrom_ of 0 never
  // fails.
  std::size_t write(std::span<const std::uint8_t> data) override {
    ++owner_.writesSeen_;
    if (owner_.failFrom_ > 0 && owner_.writesSeen_ >= owner_.failFrom_) return 0;
    return inner_->write(data);
  }
  std::uint64_t seek(std::int64_t offset, SeekFrom from) override { return inner_->seek(offset, from); }
  std::uint64_t position() override { return inner_->position(); }
  std::uint64_t size() override { return inner_->size(); }
  bool sync() override { return inner_->sync(); }
  // The inner close always runs, so the file is really closed even when failure is reported.
  bool close() override {
    const bool ok = inner_->close();
    return ok && !owner_.failClose_;
  }

 private:
  std::unique_ptr<FileHandle> inner_;
  SandboxFiles& owner_;
};

// An empty programFile becomes programFolder_ + "tessellix"; this works because programFolder_ is
// declared, and so initialised, before programFile_.
SandboxFiles::SandboxFiles(std::string programFolder, std::string windowsDirectory, std::string programFile)
    : programFolder_(std::move(programFolder)),
      windowsDirectory_(std::move(windowsDirectory)),
      programFile_(programFile.empty() ? programFolder_ + "tessellix" : std::move(programFile)) {}

std::unique_ptr<FileHandle> SandboxFiles::open(const std::string& path, OpenMode mode) {
  return std::make_unique<FaultyHandle>(NativeFiles::open(path, mode), *this);
}

}  // namespace tx::platform
