#pragma once
// What the harnesses share: a file handle over the input bytes, a private
// scratch folder for the harnesses that must write real files, and a hard
// stop that libFuzzer reports as a crash with the input that caused it.
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <span>
#include <string>

#include "platform/files.h"

namespace tx::fuzz {

// Ends the run as a finding: the check named `what` did not hold.
[[noreturn]] inline void fail(const char* what) {
  std::fprintf(stderr, "fuzz check failed: %s\n", what);
  std::abort();
}

inline void check(bool condition, const char* what) {
  if (!condition) fail(what);
}

// A read-only platform file over the input bytes.
class InputHandle final : public tx::platform::FileHandle {
 public:
  explicit InputHandle(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  std::size_t read(std::span<std::uint8_t> buffer) override {
    const std::size_t n = position_ >= bytes_.size() ? 0 : std::min(buffer.size(), bytes_.size() - position_);
    if (n) std::memcpy(buffer.data(), bytes_.data() + position_, n);
    position_ += n;
    return n;
  }
  std::size_t write(std::span<const std::uint8_t>) override { return 0; }
  std::uint64_t seek(std::int64_t offset, tx::platform::SeekFrom from) override {
    const std::int64_t base = from == tx::platform::SeekFrom::Begin     ? 0
                              : from == tx::platform::SeekFrom::Current ? static_cast<std::int64_t>(position_)
                                                                        : static_cast<std::int64_t>(bytes_.size());
    if (offset < -base) throw tx::platform::FileError("seek before the start", "input");
    position_ = static_cast<std::size_t>(base + offset);
    return position_;
  }
  std::uint64_t position() override { return position_; }
  std::uint64_t size() override { return bytes_.size(); }
  bool sync() override { return true; }
  bool close() override { return true; }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t position_ = 0;
};

// A folder only this process uses, made once in the temporary folder and
// removed when the process ends.
class ScratchFolder {
 public:
  ScratchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tx-fuzz-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) fail("cannot make a scratch folder");
    path_ = pattern;
  }
  ~ScratchFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  std::string file(const std::string& name) const { return (path_ / name).string(); }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

inline void writeBytes(const std::string& path, std::span<const std::uint8_t> bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) fail("cannot write a scratch file");
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) fail("short scratch write");
  std::fclose(f);
}

inline std::string readBytes(const std::string& path) {
  std::string bytes;
  if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
    char buffer[8192];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) bytes.append(buffer, n);
    std::fclose(f);
  }
  return bytes;
}

}  // namespace tx::fuzz
