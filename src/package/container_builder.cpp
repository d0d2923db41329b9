#include "package/container_builder.h"

#include <optional>

#include "formats/picture_limits.h"
#include "package/carried_names.h"
#include "platform/paths.h"

namespace tx::package {

namespace {

using platform::FileHandle;

constexpr std::size_t kCopyBlock = 64 * 1024;
constexpr std::uint64_t kMaxContainerSize = formats::container::kMaxContainerSize;

// The state of one build. The member records are held in memory rather
// than in a scratch file, so a read-only program folder cannot corrupt the
// table; every write is checked, so a full disk cannot pass for a puzzle.
class ContainerBuild {
 public:
  ContainerBuild(platform::Platform& platform, const ContainerInputs& inputs) : platform_(platform), inputs_(inputs) {}

  bool run(const PageMember& page) {
    if (!startcontainer()) {
      reportIoFailure();
      return false;
    }
    addPage(page);
    for (const auto& member : memberFiles()) addmember(member);
    writemembertable();
    finishcontainer();
    if (ioFailure_) {
      reportIoFailure();
      return false;
    }
    return !membermissing_;
  }

 private:
  // A member file and the name it is carried under.
  struct MemberFile {
    std::string path;
    std::string name;
  };

  // The members after the page, in their fixed order. The puzzle's own
  // files go by their carried names, which tell two files of one name apart.
  std::vector<MemberFile> memberFiles() const {
    const std::string& folder = inputs_.programFolder;
    const CarriedNames names = carriedNames(inputs_.picture, inputs_.opening, inputs_.completion, inputs_.sound);
    std::vector<MemberFile> members{{inputs_.picture, names.picture}};
    if (!inputs_.opening.empty()) members.push_back({inputs_.opening, names.opening});
    // A web address is opened by the player, not packed: it has no name.
    if (!names.completion.empty()) members.push_back({inputs_.completion, names.completion});
    if (!inputs_.sound.empty()) members.push_back({inputs_.sound, names.sound});
    const auto byFileName = [](const std::string& path) { return MemberFile{path, paths::fileNamePart(path)}; };
    members.push_back(byFileName(folder + "puzzle.class"));
    const CompanionPaths companions = companionPaths(folder, inputs_.system);
    members.push_back(byFileName(companions.maker));
    members.push_back(byFileName(companions.stubTested));
    // Carried when present, so that the maker that travels with the puzzle
    // finds its help page, example and web player beside it.
    for (const char* optional : {"puzinstruct.html", "example.jpg", "puzzle.js"})
      if (platform_.files.fileExists(folder + optional)) members.push_back(byFileName(folder + optional));
    return members;
  }

  void reportIoFailure() {
    if (!ioFailure_) return;
    platform_.ui.messageBox("File: " + *ioFailure_ + " could not be written.", "Puzzle Not Built",
                            platform::Buttons::Ok, platform::Icon::Plain);
  }

  bool startcontainer() {
    auto& files = platform_.files;
    const std::string runtime = companionPaths(inputs_.programFolder, inputs_.system).player;
    if (!files.copyFile(runtime, inputs_.tempexefile, true)) {
      // A template that is there but cannot be copied means the container's
      // folder refused it (full, or not writable): that must not pass unseen.
      if (files.fileExists(runtime)) ioFailure_ = inputs_.tempexefile;
      return false;
    }
    // The container is a program: it runs as Test Puzzle and after extraction.
    files.makeExecutable(inputs_.tempexefile);
    try {
      container_ = files.open(inputs_.tempexefile, platform::OpenMode::ReadWrite);
      position_ = container_->seek(0, platform::SeekFrom::End);
    } catch (const platform::FileError&) {
      ioFailure_ = inputs_.tempexefile;
    }
    return true;
  }

  void addPage(const PageMember& page) {
    MemberRecord record{paths::fileNamePart(page.path).substr(0, kMaxMemberName), static_cast<std::int32_t>(position_), 0};
    if (!append(std::span(reinterpret_cast<const std::uint8_t*>(page.text.data()), page.text.size()))) return;
    record.end = static_cast<std::int32_t>(position_);
    records_.push_back(std::move(record));
  }

  void addmember(const MemberFile& file) {
    auto& files = platform_.files;
    const std::string& path = file.path;
    if (!files.fileExists(path)) {
      platform_.ui.messageBox("File: " + path + ", cannot be found.  Compilation Cancelled", "File Not Found",
                              platform::Buttons::Ok, platform::Icon::Plain);
      membermissing_ = true;
      return;
    }
    if (ioFailure_) return;
    std::unique_ptr<FileHandle> member;
    try {
      member = files.open(path, platform::OpenMode::Read);
    } catch (const platform::FileError&) {
      return;  // an unreadable member is skipped: no entry, no message
    }
    // The players read a member whole and refuse a larger one: such a
    // puzzle could never be played, so it is not made.
    if (member->size() > static_cast<std::uint64_t>(formats::kMaxMemberBytes)) {
      platform_.ui.messageBox("File: " + path + " is larger than the " +
                                  std::to_string(formats::kMaxMemberBytes >> 20) +
                                  " MiB that a puzzle can carry in one file.  Compilation Cancelled",
                              "File Too Large", platform::Buttons::Ok, platform::Icon::Plain);
      membermissing_ = true;
      return;
    }
    // A member is named without its folder: the players find members by
    // file name, and a folder would tell every friend the maker's user name
    // and folders.
    MemberRecord record{file.name.substr(0, kMaxMemberName), static_cast<std::int32_t>(position_), 0};
    std::vector<std::uint8_t> block(kCopyBlock);
    try {
      for (;;) {
        const std::size_t got = member->read(block);
        if (got == 0) break;
        if (!append(std::span(block.data(), got))) return;
      }
    } catch (const platform::FileError& error) {
      ioFailure_ = error.path();
      return;
    }
    record.end = static_cast<std::int32_t>(position_);
    records_.push_back(std::move(record));
  }

  void writemembertable() {
    std::vector<std::uint8_t> table;
    for (const auto& record : records_) {
      const auto entry = memberTableEntry(record);
      table.insert(table.end(), entry.begin(), entry.end());
    }
    append(table);
  }

  void finishcontainer() {
    const std::vector<std::uint8_t> trailer(formats::container::kTrailerSize, kTrailerByte);
    append(trailer);
    if (container_ && !container_->close() && !ioFailure_) ioFailure_ = inputs_.tempexefile;
  }

  // Appends to the container; false (and the build failed) when the write
  // came up short or would carry the container past what its offsets hold.
  bool append(std::span<const std::uint8_t> bytes) {
    if (ioFailure_ || !container_) return false;
    if (position_ + bytes.size() > kMaxContainerSize || container_->write(bytes) != bytes.size()) {
      ioFailure_ = inputs_.tempexefile;
      return false;
    }
    position_ += bytes.size();
    return true;
  }

  platform::Platform& platform_;
  const ContainerInputs& inputs_;
  std::unique_ptr<FileHandle> container_;
  std::uint64_t position_ = 0;
  std::vector<MemberRecord> records_;
  bool membermissing_ = false;
  std::optional<std::string> ioFailure_;
};

}  // namespace

std::vector<std::uint8_t> memberTableEntry(const MemberRecord& record) {
  std::vector<std::uint8_t> entry;
  formats::container::appendEntry(entry, record.name, record.start, record.end);
  return entry;
}

bool buildcontainer(platform::Platform& platform, const ContainerInputs& inputs, const PageMember& page) {
  return ContainerBuild(platform, inputs).run(page);
}

}  // namespace tx::package
