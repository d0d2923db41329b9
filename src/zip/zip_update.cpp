// The update road of the zip writer: an archive already exists at ZipName.
// Its members are carried over into a new archive, or replaced by listed
// files, and the result then takes the old file's place. The old file is
// never at risk; the steps, in order:
//
//   1. Private folder: the new archive grows in a folder of its own under
//      the temporary folder ("DUD" and random letters), created
//      exclusively, so nobody can plant a file or a link under the name it
//      is about to take.
//   2. Build: carried members are copied byte for byte from the old file
//      (local header, data, descriptor), replaced and new ones compressed;
//      the central directory and the end records are written last.
//   3. Copy beside the target: the finished archive is copied into a second
//      private folder in the target's own folder (".DUD" and random
//      letters), so the rename below stays on one file system.
//   4. Permissions: the copy takes the permission bits of the file it
//      replaces (a program stays executable, a private archive private).
//   5. Rename: the copy is renamed over the target in one step; a link at
//      ZipName is written through to its target and stays a link.
//   6. Keep the result on failure: when steps 3 to 5 fail, the copy goes,
//      the old archive is untouched and the new one is kept in a folder of
//      its own in the temporary folder, whose path the error message names.
//
// Both private folders carry this program's mark while they are in use
// (owner_lock.h). A kill that cannot be caught leaves them behind; the next
// update sweeps the marked ones whose owner has gone, and nothing else: a
// file or folder of the user's that merely looks like one of them stays.
#include <algorithm>
#include <array>
#include <optional>
#include <random>

#include "platform/files.h"
#include "platform/paths.h"
#include "zip/dos_time.h"
#include "zip/zip_errors.h"
#include "zip/zip_operation.h"
#include "zip/zip_writer.h"

namespace tx::zip {

namespace paths = tx::paths;
using tx::platform::OpenMode;

namespace {

std::uint32_t get32(const std::uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t{p[3]} << 24);
}

std::uint64_t get64(const std::uint8_t* p) { return get32(p) | (std::uint64_t{get32(p + 4)} << 32); }

// The length of the data descriptor at the start of `bytes`. Its four forms
// (with or without the signature, 32- or 64-bit sizes) are told apart by
// the CRC and the sizes that the central record gives; writers differ in
// which one goes with a zip64 member.
std::size_t descriptorLength(std::span<const std::uint8_t> bytes, const TZipHeaderInfo& member) {
  const auto matches = [&](std::size_t at, bool zip64) {
    const std::size_t size = at + (zip64 ? 20 : 12);
    if (bytes.size() < size || get32(&bytes[at]) != member.CRC32) return false;
    if (zip64) return get64(&bytes[at + 4]) == member.CompressedSize && get64(&bytes[at + 12]) == member.UncompressedSize;
    return get32(&bytes[at + 4]) == member.CompressedSize && get32(&bytes[at + 8]) == member.UncompressedSize;
  };
  const bool signed_ = bytes.size() >= 4 && get32(bytes.data()) == kDataDescriptorSignature;
  const std::size_t at = signed_ ? 4 : 0;
  if (matches(at, true)) return at + 20;
  if (matches(at, false)) return at + 12;
  // Neither form agrees with the central record: the usual one is taken.
  return at + 12;
}

// The kinds of private folder the update makes (files.cpp knows them as
// scratch kinds, marked and swept by mark), and the folder that keeps a
// result that could not be delivered, which is neither.
constexpr const char* kUpdateFolderPrefix = "DUD";
constexpr const char* kBesideFolderPrefix = ".DUD";
constexpr const char* kKeptFolderPrefix = "DUDkept-";

// A new file in `folder` named "<prefix>" and eight random letters, created
// exclusively: a file or link that appears under the chosen name is never
// followed, another name is tried instead.
std::pair<std::string, std::unique_ptr<tx::platform::FileHandle>> createUnusedIn(tx::platform::Files& files,
                                                                                 const std::string& folder,
                                                                                 const std::string& prefix) {
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  constexpr int kAttempts = 16;
  std::random_device seed;
  std::mt19937 gen(seed());
  for (int attempt = 1;; ++attempt) {
    std::string name = folder + prefix;
    for (int i = 0; i < 8; ++i) name += kLetters[gen() % 36];
    try {
      return {name, files.open(name, OpenMode::CreateNew)};
    } catch (const tx::platform::FileError&) {
      if (attempt == kAttempts) throw;
    }
  }
}

}  // namespace

// The new archive grows in a folder of its own, where nobody else can plant
// a file or a link under the name it is about to take. Making it sweeps
// what killed updates left in the temporary folder.
void TZADEva::makeUpdateFolder(Operation& op) {
  op.privateFolder = files_.makePrivateFolder(TemporaryFolder(), kUpdateFolderPrefix);
  op.privateFolderGuard = std::make_unique<tx::platform::RemovedOnKill>(op.privateFolder, true);
  op.outputName = op.privateFolder + paths::fileNamePart(zipName_);
  op.outputGuard = std::make_unique<tx::platform::RemovedOnKill>(op.outputName, false);
}

void TZADEva::prepareUpdate(Operation& op) {
  BufferedStream& archive = openArchive();
  // A comment set since the directory was read survives reading it again.
  std::optional<std::string> newComment;
  if (endCentral_.Modified) newComment = endCentral_.ZipComment().value_or(std::string());
  readDirectory();
  if (newComment) endCentral_.SetZipComment(newComment);
  // The new end record starts from the current one, with its comment.
  op.newEnd = endCentral_;
  op.newEnd.LoadZipComment(archive);
  op.newEnd.EntriesThisDisk = op.newEnd.TotalEntries = 0;
  op.newEnd.Modified = false;
}

bool TZADEva::memberIsCurrent(const TZipHeaderInfo& member, const std::string& path) {
  const auto written = files_.lastWriteTime(path);
  if (!written) return true;
  const std::time_t fileAge = dosDateTimeToTime(SanitizeDosDateTime(dosDateTimeFromTime(*written)));
  return dosDateTimeToTime(member.LastModDateTime) >= fileAge;
}

void TZADEva::copyPrefix(Operation& op) {
  // The prefix ends where the first member's local header starts, or where
  // the central directory does when there is no member.
  std::uint64_t length = endCentral_.CentralDirOffset;
  for (const TZipHeaderInfo* member : *directory_) length = std::min<std::uint64_t>(length, member->RelativeOffset);
  BufferedStream& archive = *archive_;
  archive.seek(0);
  std::vector<std::uint8_t> chunk(BufferedStream::kBufferSize * 2);
  for (std::uint64_t remaining = length; remaining > 0;) {
    const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(chunk.size(), remaining));
    if (archive.read(std::span(chunk.data(), want)) != want) throw EBadZipFile();
    writeData(op, std::span(chunk.data(), want));
    remaining -= want;
  }
}

void TZADEva::carryOverOrReplaceMembers(Operation& op) {
  BufferedStream& archive = *archive_;
  for (int index = 0; index < directory_->Count(); ++index) {
    const TZipHeaderInfo& existing = (*directory_)[index];
    auto member = std::make_unique<TZipHeaderInfo>(existing);
    if (member->HasComment() && !member->FileComment()) {
      archive.seek(static_cast<std::int64_t>(member->CentralRecordOffset + kCentralHeaderFixedSize +
                                             member->FileNameLength + member->ExtraFieldLength));
      std::string text(member->FileCommentLength, '\0');
      if (!archive.readExact(std::span(reinterpret_cast<std::uint8_t*>(text.data()), text.size()))) throw EBadZipFile();
      member->SetFileComment(text);
    }

    const std::string key = existing.StoredName();
    const auto listed = std::find_if(FilesList.begin(), FilesList.end(),
                                     [&](const std::string& path) { return paths::sameFileName(StoredNameOf(path), key); });
    if (listed == FilesList.end()) {
      carryOver(op, std::move(member));
      continue;
    }
    const std::string path = *listed;
    FilesList.erase(listed);
    if (ZipAction != TZipAction::zaReplace && memberIsCurrent(existing, path)) {
      if (OnUpdate) OnUpdate(*this, kUpdateKeeping, index);
      carryOver(op, std::move(member));
      continue;
    }
    if (OnUpdate) OnUpdate(*this, kUpdateReplacing, index);
    auto replacement = std::make_unique<TZipHeaderInfo>();
    if (zipOneFile(op, path, *replacement)) {
      addNewMember(op, std::move(replacement));
      ++op.added;
      if (Dispose) op.disposeList.push_back(path);
    } else {
      // The file could not be zipped after all: the old member stays
      // rather than vanish from the archive.
      carryOver(op, std::move(member));
    }
  }
}

// The member's local header, extra field, data and data descriptor are
// copied byte for byte; only its central record learns the new offset.
void TZADEva::carryOver(Operation& op, std::unique_ptr<TZipHeaderInfo> member) {
  BufferedStream& archive = *archive_;
  const std::uint64_t oldOffset = member->RelativeOffset;
  // The local header is read whole: with zip64 its sizes are in its extra
  // field, not in the 32-bit fields.
  TZipHeaderInfo local;
  archive.seek(static_cast<std::int64_t>(oldOffset));
  if (!local.ReadLocalHeader(archive)) throw EBadZipFile();
  const std::uint64_t dataAt = oldOffset + local.LocalHeaderSize();
  // A local header that contradicts the directory would be carried into
  // the new archive as damage that readers then report there (its sizes
  // claiming more or less data than is copied with it): the archive is
  // refused instead. With a data descriptor the local values may be 0, or
  // the zip64 marker without a zip64 field.
  const auto agrees = [&](std::uint64_t value, std::uint64_t central, bool isSize) {
    return value == central || (member->HasDataDescriptor() && (value == 0 || (isSize && value == kZip64Marker32)));
  };
  if (!agrees(local.CRC32, member->CRC32, false) || !agrees(local.CompressedSize, member->CompressedSize, true) ||
      !agrees(local.UncompressedSize, member->UncompressedSize, true))
    throw EDirectoryNotWhole(zipName_, "the local header of \"" + member->StoredName() + "\" contradicts the directory");

  // A data descriptor, when there is one, follows the data.
  std::uint64_t length = dataAt - oldOffset + member->CompressedSize;
  if (member->HasDataDescriptor()) {
    std::array<std::uint8_t, kZip64DataDescriptorSize> descriptor{};
    archive.seek(static_cast<std::int64_t>(oldOffset + length));
    const std::size_t got = archive.read(descriptor);
    length += descriptorLength(std::span(descriptor.data(), got), *member);
  }

  BufferedStream& out = *op.output;
  member->RelativeOffset = out.position();
  member->CentralRecordOffset = 0;
  archive.seek(static_cast<std::int64_t>(oldOffset));
  std::vector<std::uint8_t> chunk(BufferedStream::kBufferSize * 2);
  for (std::uint64_t remaining = length; remaining > 0;) {
    const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(chunk.size(), remaining));
    if (archive.read(std::span(chunk.data(), want)) != want) throw EBadZipFile();
    writeData(op, std::span(chunk.data(), want));
    remaining -= want;
  }
  addNewMember(op, std::move(member));
}

// The finished archive moves to a folder of its own that no sweep takes
// and the program's end leaves; it stays where it was when it cannot.
void TZADEva::keepResult(Operation& op) {
  op.outputGuard.reset();
  try {
    const std::string kept = files_.makePrivateFolder(TemporaryFolder(), kKeptFolderPrefix);
    const std::string keptName = kept + paths::fileNamePart(op.outputName);
    if (!files_.renameFile(op.outputName, keptName) && !files_.copyFile(op.outputName, keptName, false)) {
      files_.removeFolder(kept);
      return;
    }
    op.privateFolderGuard.reset();
    files_.removeFolder(op.privateFolder);
    op.outputName = keptName;
  } catch (const tx::platform::FileError&) {
  }
}

void TZADEva::deliverResult(Operation& op) {
  const std::string named = SFXExeName.empty() ? zipName_ : SFXExeName;
  // A link is written through: its target gets the new archive, and the
  // link itself stays as it was.
  const std::string target = files_.resolveLinks(named);
  // The result is copied into a private folder next to the target and then
  // renamed over it: the old file stays whole until the new one is.
  std::string besideFolder, beside;
  std::unique_ptr<tx::platform::RemovedOnKill> besideGuard;
  bool copied = false;
  try {
    BufferedStream from(files_.open(op.outputName, OpenMode::Read), op.outputName);
    besideFolder = files_.makePrivateFolder(paths::folderPart(target), kBesideFolderPrefix);
    auto [name, handle] = createUnusedIn(files_, besideFolder, "");
    beside = name;
    besideGuard = std::make_unique<tx::platform::RemovedOnKill>(beside, false);
    BufferedStream to(std::move(handle), beside, FlushFilesOnClose);
    copied = copyStream(from, to) == from.size();
    to.close();
  } catch (const std::exception&) {
    copied = false;
  }
  // The new file takes the permissions of the one it replaces (an updated
  // program stays executable, a private archive stays private).
  if (copied) copied = files_.copyPermissions(files_.fileExists(target) ? target : zipName_, beside);
  if (copied) copied = files_.renameFile(beside, target);
  if (!besideFolder.empty()) files_.removeFolder(besideFolder);
  if (!copied) {
    keepResult(op);
    const std::string text = "Could not copy from " + op.outputName + " -> " + named;
    ui_.messageBox(text, "Error", tx::platform::Buttons::Ok, tx::platform::Icon::Stop);
    // The finished archive stays at its temporary path, which the message
    // names, so that nothing is lost.
    op.outputCreated = false;
    op.privateFolder.clear();
    throw EDeliveryFailed(text);
  }
  files_.deleteFile(op.outputName);
  files_.removeFolder(op.privateFolder);
  op.outputCreated = false;
  op.privateFolder.clear();
}

}  // namespace tx::zip
