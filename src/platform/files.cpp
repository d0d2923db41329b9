#include "platform/files.h"

#include <chrono>
#include <thread>

#include "platform/owner_lock.h"
#include "platform/paths.h"

namespace tx::platform {

namespace {

std::string withoutFinalSeparator(std::string folder) {
  while (folder.size() > 1 && paths::kNativeSeparators.find(folder.back()) != std::string_view::npos &&
         folder.back() != ':')
    folder.pop_back();
  return folder;
}

std::string withFinalSeparator(const std::string& folder) {
  return folder.empty() ? folder : withoutFinalSeparator(folder) + paths::kNativeSeparator;
}

// The private folders that hold only scratch work, so that whatever a
// killed owner left in them can go: the run folder, the self-extractor's
// stub, a program, a page and a one-file page being built beside their
// targets, and the zip update's new archive (in the temporary folder) and
// its copy (beside the archive). Other folders, such as the one in which
// the update keeps a finished result it could not deliver, are neither
// marked nor swept.
//
// The zip update's kinds bear short names that the user's own files may
// bear too ("DUD4000001-keep"): only a folder that carries this program's
// mark is taken for one of them, never one without. The others are also
// taken once they have stood unmarked for a while (owner_lock.h).
struct ScratchKind {
  const char* prefix;
  bool unmarkedMayGo;
};
constexpr ScratchKind kScratchKinds[] = {
    {"run-", true},        {"tx-sfx-", true}, {".tx-build-", true}, {".tx-page-", true},
    {".tx-mailpage-", true}, {"DUD", false},   {".DUD", false},
};

const ScratchKind* scratchKind(const std::string& prefix) {
  for (const ScratchKind& kind : kScratchKinds)
    if (prefix == kind.prefix) return &kind;
  return nullptr;
}

}  // namespace

std::string NativeFiles::makePrivateFolder(const std::string& folder, const std::string& prefix) {
  if (!scratchKind(prefix)) return makeUnmarkedFolder(folder, prefix);
  // Made and marked in one step, which the removal of the folders at a
  // signal waits for: a folder made while the program was being ended would
  // otherwise outlive it unmarked.
  const std::lock_guard making(makingMutex_);
  if (ending_) throw FileError("the program is ending", folder);
  sweepStaleFolders(folder, prefix);
  const std::string made = makeUnmarkedFolder(folder, prefix);
  markAsOwn(made);
  return made;
}

void NativeFiles::markAsOwn(const std::string& folder) {
  try {
    auto mark = std::make_shared<OwnerLock>(folder);
    const std::lock_guard hold(marksMutex_);
    marks_[withoutFinalSeparator(folder)] = std::move(mark);
  } catch (const FileError&) {
    removeFolder(folder);
    throw;
  }
}

std::string NativeFiles::claimName(const std::string& folder, const std::string& name) {
  const std::string path = withFinalSeparator(folder.empty() ? std::string(".") : folder) + ".tx-making-" + name;
  const std::string mark = withFinalSeparator(path) + kOwnerMark;
  const std::lock_guard making(makingMutex_);
  if (ending_) throw FileError("the program is ending", folder);
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (makeFolderNamed(path)) {
      markAsOwn(path);
      return withFinalSeparator(path);
    }
    {
      const std::lock_guard hold(marksMutex_);
      if (marks_.contains(path)) return {};  // held by this very program
    }
    // A claim without a mark is being made this moment, or its maker was
    // killed before it could mark it: the mark comes at once, or never.
    constexpr int kMarkChecks = 20;
    for (int check = 0; check < kMarkChecks && !fileExists(mark); ++check)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (fileExists(mark) && !ownerGone(path, false)) return {};
    removeFolder(path);
  }
  return {};
}

bool NativeFiles::removeHeldFolder(const std::string& folder) {
  // The mark goes first: Windows deletes no file that is held open.
  {
    const std::lock_guard hold(marksMutex_);
    marks_.erase(withoutFinalSeparator(folder));
  }
  return removeUnmarkedFolder(folder);
}

void NativeFiles::sweepStaleFolders(const std::string& parent, const std::string& prefix) {
  const ScratchKind* kind = scratchKind(prefix);
  const bool unmarkedMayGo = kind && kind->unmarkedMayGo;
  for (const auto& entry : listDirectory(parent)) {
    if (!entry.isDirectory || !entry.name.starts_with(prefix)) continue;
    const std::string folder = withFinalSeparator(parent) + entry.name;
    {
      const std::lock_guard hold(marksMutex_);
      if (marks_.contains(folder)) continue;
    }
    if (ownerGone(folder, unmarkedMayGo)) removeFolder(folder);
  }
}

void NativeFiles::sweepStaleFolders() {
  sweepStaleFolders(dataFolder(), "run-");
  sweepStaleFolders(withoutFinalSeparator(temporaryFolder()), "tx-sfx-");
}

bool NativeFiles::removeFolder(const std::string& folder) {
  if (folder.empty()) return false;
  // Between its mark and its last file the folder is neither marked nor
  // gone. The removal of the folders at a signal waits for this one to
  // finish, or the folder would outlive the program ended in between.
  const std::lock_guard removing(removingMutex_);
  return removeHeldFolder(folder);
}

void NativeFiles::removeOwnFolders() {
  {
    const std::lock_guard making(makingMutex_);
    ending_ = true;  // no folder is made from here on
  }
  const std::lock_guard removing(removingMutex_);
  std::vector<std::string> folders;
  {
    const std::lock_guard hold(marksMutex_);
    for (const auto& [folder, mark] : marks_) folders.push_back(folder);
  }
  for (const auto& folder : folders) removeHeldFolder(folder);
}

std::vector<std::uint8_t> readWholeFile(Files& files, const std::string& path) {
  auto handle = files.open(path, OpenMode::Read);
  std::vector<std::uint8_t> data(handle->size());
  data.resize(handle->read(data));
  return data;
}

bool writeWholeFile(Files& files, const std::string& path, std::span<const std::uint8_t> bytes) {
  try {
    auto handle = files.open(path, OpenMode::CreateTruncate);
    const bool written = handle->write(bytes) == bytes.size();
    const bool closed = handle->close();
    // A half-written file is worse than none: nobody may take it for complete.
    if (!(written && closed)) files.deleteFile(path);
    return written && closed;
  } catch (const FileError&) {
    return false;
  }
}

std::string NativeFiles::windowsDirectory() {
  if (!windowsDirectory_.empty()) return windowsDirectory_;
  const std::string shared = dataFolder();
  // Each running program has a folder of its own, so that two programs at
  // once never build, run or delete each other's puzzle.
  try {
    std::string folder = makePrivateFolder(shared, "run-");
    folder.pop_back();  // its separator
    windowsDirectory_ = folder;
    return windowsDirectory_;
  } catch (const FileError&) {
    // No folder of our own: a path that does not exist, so that every
    // write there fails and is reported rather than landing in a shared place.
    return shared + paths::kNativeSeparator + "run-unavailable";
  }
}

std::string windowsdirfile(Files& files, const std::string& name) {
  return files.windowsDirectory() + paths::kNativeSeparator + paths::fileNamePart(name);
}

}  // namespace tx::platform
