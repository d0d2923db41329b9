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
//
// libarchive is the independent oracle: when it reads the input archive
// cleanly (every member and its data) and the update is accepted, it must
// read the result cleanly too, with the same names and data in the same
// order (new.txt aside), and the archive comment must end the result as it
// ended the input.
#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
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

// What libarchive reads from an archive in memory, through its central
// directory. Data is read up to a cap per member, the same for both sides.
struct OracleReading {
  bool clean = true;
  std::vector<std::pair<std::string, std::string>> members;  // name, data
};

constexpr std::size_t kOracleDataCap = 1 << 20;
constexpr std::size_t kOracleMemberCap = 4096;

OracleReading readWithLibarchive(const std::string& bytes) {
  OracleReading reading;
  archive* a = archive_read_new();
  archive_read_support_format_zip_seekable(a);
  if (archive_read_open_memory(a, bytes.data(), bytes.size()) != ARCHIVE_OK) {
    archive_read_free(a);
    reading.clean = false;
    return reading;
  }
  std::vector<char> buffer(65536);
  for (;;) {
    archive_entry* entry = nullptr;
    const int status = archive_read_next_header(a, &entry);
    if (status == ARCHIVE_EOF) break;
    // A warning (sizes of the local header that differ from the central
    // record's, say) still gives the member; the bytes carried over are
    // the same, and libarchive's warnings depend on what follows them.
    if ((status != ARCHIVE_OK && status != ARCHIVE_WARN) || reading.members.size() >= kOracleMemberCap) {
      reading.clean = false;
      break;
    }
    const char* name = archive_entry_pathname(entry);
    std::string data;
    for (;;) {
      const la_ssize_t n = archive_read_data(a, buffer.data(), buffer.size());
      if (n < 0) {
        reading.clean = false;
        break;
      }
      if (n == 0 || data.size() >= kOracleDataCap) break;
      data.append(buffer.data(), static_cast<std::size_t>(n));
    }
    if (!reading.clean) break;
    reading.members.emplace_back(name ? name : "", data.substr(0, kOracleDataCap));
  }
  archive_read_free(a);
  return reading;
}

// Members as a sorted list without new.txt: libarchive lists members in
// the order of their data, the update writes them in directory order.
std::vector<std::pair<std::string, std::string>> withoutNewTxt(std::vector<std::pair<std::string, std::string>> members) {
  std::erase_if(members, [](const auto& m) { return m.first == "new.txt"; });
  std::sort(members.begin(), members.end());
  return members;
}

// True when libarchive and our reader see the same member names: a local
// header whose name differs from its central record's is damage on which
// readers differ, and the comparison would say nothing.
bool sameNames(const OracleReading& oracle, tx::zip::TZERIzAru& reader) {
  std::vector<std::string> ours, theirs;
  for (int i = 0; i < reader.Count(); ++i) {
    std::string name = reader.Member(i).StoredName();
    std::replace(name.begin(), name.end(), '\\', '/');
    ours.push_back(name);
  }
  for (const auto& m : oracle.members) theirs.push_back(m.first);
  std::sort(ours.begin(), ours.end());
  std::sort(theirs.begin(), theirs.end());
  return ours == theirs;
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

  if (rebuild) return 0;  // a rebuilt directory may hold what libarchive never saw
  const std::string inputBytes(reinterpret_cast<const char*>(data), size);
  const OracleReading oldReading = readWithLibarchive(inputBytes);
  if (!oldReading.clean || !sameNames(oldReading, before)) return 0;
  const OracleReading newReading = readWithLibarchive(now);
  check(newReading.clean, "libarchive reads the input but not the updated archive");
  check(withoutNewTxt(newReading.members) == withoutNewTxt(oldReading.members),
        "libarchive finds other names or data in the updated archive");
  // A comment whose length the end record gives and whose bytes end the
  // input ends the result too. (A length that runs past the end of the
  // input announces a comment that is not there.)
  const std::size_t comment = before.EndCentral().ZipCommentLength;
  const auto& text = before.EndCentral().ZipComment();
  if (text && text->size() == comment && comment <= size)
    check(now.size() >= comment && now.compare(now.size() - comment, comment, inputBytes, size - comment, comment) == 0,
          "the archive comment was not kept");
  return 0;
}
