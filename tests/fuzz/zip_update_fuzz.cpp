// The zip writer's update road on an arbitrary existing archive, as
// "tessellix-cli zip ARCHIVE new.txt" takes it (the prefix in front of the
// archive is kept). Whatever the bytes:
//   - a refused update leaves the archive byte for byte as it was;
//   - no temporary or half-made file is left, in the temporary folder or
//     beside the archive;
//   - an accepted update gives an archive whose directory reads back, that
//     keeps the prefix, and that keeps every old member's stored name, in
//     order, with new.txt replaced in place or added at the end.
// An odd input length also lets a damaged directory be rebuilt from the
// local headers (izAssumeBad), so that road is fuzzed too.
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "platform/console_ui.h"
#include "platform/paths.h"
#include "zip/zip_writer.h"

namespace {

namespace fs = std::filesystem;
using tx::fuzz::check;

// Exposes the directory reading of the reader base.
class DirectoryReader : public tx::zip::TZERIzAru {
 public:
  using TZERIzAru::TZERIzAru;
  void read() { readDirectory(); }
  std::uint64_t prefixLength() const {
    std::uint64_t length = endCentral_.CentralDirOffset;
    for (const auto* member : *directory_) length = std::min<std::uint64_t>(length, member->RelativeOffset);
    return length;
  }
};

// Stored names in archive order, without those of new.txt.
std::vector<std::string> oldNames(tx::zip::TZERIzAru& reader) {
  std::vector<std::string> names;
  for (int i = 0; i < reader.Count(); ++i) {
    const std::string name = reader.Member(i).StoredName();
    if (tx::paths::lowerAZ(name) != "new.txt") names.push_back(name);
  }
  return names;
}

std::set<std::string> namesIn(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

struct Scene {
  tx::fuzz::ScratchFolder scratch;
  std::string archive = scratch.file("a.zip");
  std::string original = scratch.file("orig.zip");
  std::string source = scratch.file("src/new.txt");
  std::string temporary = scratch.file("tmp");
  Scene() {
    fs::create_directory(scratch.file("src"));
    fs::create_directory(temporary);
    const std::string text = "a file added by the fuzzer, newer than any member";
    tx::fuzz::writeBytes(source, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Scene scene;
  const std::span<const std::uint8_t> input(data, size);
  tx::fuzz::writeBytes(scene.archive, input);
  tx::fuzz::writeBytes(scene.original, input);
  const bool rebuild = size % 2 == 1;
  const auto mode = rebuild ? tx::zip::TIncompleteZipMode::izAssumeBad : tx::zip::TIncompleteZipMode::izAssumeMulti;

  tx::platform::NativeFiles files;
  std::ostringstream out, err;
  tx::platform::ConsoleUi ui(out, err);
  tx::zip::TZADEva zip(files, ui);
  zip.TempPath = scene.temporary;
  zip.KeepPrefix = true;
  zip.DoProcessMessages = false;
  zip.IncompleteZipMode = mode;
  zip.SetZipName(scene.archive);
  zip.FilesList = {scene.source};
  bool updated = false;
  try {
    zip.Zip();
    updated = true;
  } catch (const std::exception&) {
  }

  check(namesIn(scene.temporary).empty(), "a temporary file was left behind");
  check(namesIn(scene.scratch.path()) == std::set<std::string>{"a.zip", "orig.zip", "src", "tmp"},
        "a stray file was left beside the archive");
  const std::string now = tx::fuzz::readBytes(scene.archive);
  if (!updated) {
    check(now.size() == size && (size == 0 || std::memcmp(now.data(), data, size) == 0),
          "a refused update changed the archive");
    return 0;
  }

  DirectoryReader before(files, ui);
  before.IncompleteZipMode = mode;
  before.SetZipName(scene.original);
  before.read();
  DirectoryReader after(files, ui);
  after.SetZipName(scene.archive);
  try {
    after.read();
  } catch (const std::exception&) {
    tx::fuzz::fail("the updated archive cannot be read back");
  }
  check(oldNames(after) == oldNames(before), "an old member's name or place changed");
  check(after.Count() == before.Count() + 1 || after.Count() == before.Count(), "members were lost or doubled");
  const std::uint64_t prefix = rebuild ? 0 : before.prefixLength();
  check(now.size() >= prefix && (prefix == 0 || std::memcmp(now.data(), data, prefix) == 0), "the prefix was not kept");
  return 0;
}
