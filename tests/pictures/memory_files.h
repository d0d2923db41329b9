/*
 * Serves picture files from memory by overriding NativeFiles' existence test and open. put stores
 * bytes under a path, and open hands out a read-only Handle that shares those bytes and keeps its
 * own position, so several handles can read one file independently. Other NativeFiles calls are
 * not overridden.
 */
#pragma once
// Files held in memory, so that the robustness tests can load thousands of
// variants of a picture without touching the disk. Only what the picture
// loader uses is served from memory: existence tests and reading handles.
#include <algorithm>
#include <map>
#include <memory>

#include "platform/files.h"
#include "pictures/picture_fixtures.h"

namespace tx::testing::pictures {

class MemoryFiles : public platform::NativeFiles {
 public:
  // A second put on the same path replaces the map entry; handles already open keep the bytes they
  // share.
  void put(const std::string& path, Bytes bytes) { files_[path] = std::make_shared<Bytes>(std::move(bytes)); }

  bool fileExists(const std::string& path) override { return files_.count(path) != 0; }

  std::unique_ptr<platform::FileHandle> open(const std::string& path, platform::OpenMode mode) override {
    const auto found = files_.find(path);
    // Unknown paths and every mode other than Read raise the same FileError.
    if (found == files_.end() || mode != platform::OpenMode::Read) {
      throw platform::FileError("Cannot open file " + path, path);
    }
    return std::make_unique<Handle>(found->second);
  }

 private:
  class Handle : public platform::FileHandle {
   public:
    explicit Handle(std::shared_ptr<const Bytes> bytes) : bytes_(std::move(bytes)) {}
    std::size_t read(std::span<std::uint8_t> buffer) override {
      // Clamps twice so that a position past the end reads 0 bytes: with 10 bytes, position 8 and
      // a 5-byte buffer, count is 2.
      const std::size_t count = std::min<std::uint64_t>(buffer.size(), bytes_->size() - std::min<std::uint64_t>(position_, bytes_->size()));
      std::copy_n(bytes_->begin() + static_cast<std::ptrdiff_t>(position_), count, buffer.begin());
      position_ += count;
      return count;
    }
    std::size_t write(std::span<const std::uint8_t>) override { return 0; }
    std::uint64_t seek(std::int64_t offset, platform::SeekFrom from) override {
      const std::int64_t base = from == platform::SeekFrom::Begin     ? 0
                                : from == platform::SeekFrom::Current ? static_cast<std::int64_t>(position_)
                                                                      : static_cast<std::int64_t>(bytes_->size());
      // Seeking past the end is allowed; only a negative target raises.
      if (base + offset < 0) throw platform::FileError("Seek error", "");
      position_ = static_cast<std::uint64_t>(base + offset);
      return position_;
    }
    std::uint64_t position() override { return position_; }
    std::uint64_t size() override { return bytes_->size(); }
    bool sync() override { return true; }
    bool close() override { return true; }

   private:
    std::shared_ptr<const Bytes> bytes_;
    std::uint64_t position_ = 0;
  };
  std::map<std::string, std::shared_ptr<Bytes>> files_;
};

}  // namespace tx::testing::pictures
