/*
 * Reads an existing archive's directory into memory and keeps it until the file on disk changes.
 * readDirectory finds the end record, seeks to the central directory and reads each central record
 * into directory_, which owns them; buildSortedView then fills a view in SortMode order, which
 * Count and Member use when it exists. A file whose write time and size still match the stamp of
 * the last read is not read again. Damage goes to handleDamage, which, by the mode that
 * OnInCompleteZip may change, throws or rebuilds the directory by scanning the local headers.
 */
#include "zip/zip_reader_base.h"

#include "platform/paths.h"
#include "zip/zip_errors.h"

namespace tx::zip {

namespace {
constexpr std::uint64_t kRebuildMessageInterval = 10240;
// A self-extractor stub in front of a damaged ".EXE" archive is skipped.
constexpr std::uint64_t kSelfExtractorStubSkip = 14000;

const char* const kZipFilter = "Zip Files (*.ZIP)|*.zip|SFX Files (*.EXE)|*.exe|Jar Files (*.JAR)|*.jar|All Files (*.*)|*.*";
}  // namespace

// The directory owns its records, accepts duplicates and is unsorted, so members keep archive
// order.
TZERIzAru::TZERIzAru(tx::platform::Files& files, tx::platform::Ui& ui)
    : files_(files),
      ui_(ui),
      directory_(std::make_unique<TSortedZip>(true, TDuplicates::dupAccept, TZipSortMode::ByNone)) {}

TZERIzAru::~TZERIzAru() = default;

void TZERIzAru::SetZipName(const std::string& name) {
  // The same name as the file system sees it is the same archive.
  if (tx::paths::sameFileName(name, zipName_)) return;
  std::string chosen = name;
  // The dialog starts in the folder of the name without its "?", or in "/" when that folder is
  // missing; canceling throws EUserCanceled before anything changes, so the old name and directory
  // stay.
  if (!chosen.empty() && chosen.back() == '?') {
    tx::platform::FileDialogSpec spec;
    spec.title = "Open a Zip File";
    spec.filter = kZipFilter;
    const std::string folder = tx::paths::folderPart(chosen.substr(0, chosen.size() - 1));
    spec.initialFolder = files_.directoryExists(folder) ? folder : "/";
    const auto picked = ui_.openFileDialog(spec);
    if (!picked) throw EUserCanceled("User canceled setting zip file name.");
    chosen = *picked;
  }
  zipName_ = chosen;
  // The new archive is read lazily: with the stamp dropped, the next readDirectory reads it whole.
  clearDirectory();
}

void TZERIzAru::SetRootDir(const std::string& folder) {
  rootDir_ = tx::paths::forwardSlashes(folder);
  // "work" becomes "work/"; an empty value stays empty, meaning no root.
  if (!rootDir_.empty() && rootDir_.back() != '/') rootDir_ += '/';
}

// With a sorted view present, indices follow SortMode; with ByNone there is no view and indices
// are archive order.
int TZERIzAru::Count() const { return sortedView_ ? sortedView_->Count() : directory_->Count(); }

const TZipHeaderInfo& TZERIzAru::Member(int index) const {
  return sortedView_ ? (*sortedView_)[index] : (*directory_)[index];
}

void TZERIzAru::SetZipComment(const std::string& comment) {
  endCentral_.SetZipComment(comment);
  // Modified marks the end record as differing from the one in the file.
  endCentral_.Modified = true;
}

void TZERIzAru::clearDirectory() {
  // The view goes first because it only refers to records that directory_ owns and frees.
  sortedView_.reset();
  directory_->Clear();
  archiveStamp_.reset();
  endCentral_.Clear();
  closeArchive();
}

BufferedStream& TZERIzAru::openArchive() {
  // The stream stays open for later reads until closeArchive or clearDirectory.
  if (!archive_) archive_ = std::make_unique<BufferedStream>(files_.open(zipName_, tx::platform::OpenMode::Read), zipName_);
  return *archive_;
}

void TZERIzAru::closeArchive() { archive_.reset(); }

std::optional<TZERIzAru::ArchiveStamp> TZERIzAru::stampOf(const std::string& path) {
  const auto time = files_.lastWriteTime(path);
  const auto size = files_.fileSize(path);
  // Without a time or a size there is no stamp, so readDirectory never takes the memory copy as
  // current.
  if (!time || !size) return std::nullopt;
  return ArchiveStamp{*time, *size};
}

void TZERIzAru::letMessagesThrough() {
  if (!DoProcessMessages) return;
  const auto now = std::chrono::steady_clock::now();
  // Calls between rounds return at once; the first call always goes through, since lastMessages_
  // starts at the clock's epoch.
  if (now - lastMessages_ < kMessageInterval) return;
  ui_.processMessages();
  // Counted from the end of the round, so that a slow repaint does not eat the work's share.
  lastMessages_ = std::chrono::steady_clock::now();
}

void TZERIzAru::buildSortedView() {
  sortedView_.reset();
  if (SortMode == TZipSortMode::ByNone) return;
  sortedView_ = std::make_unique<TSortedZip>(false, TDuplicates::dupAccept, SortMode);
  for (TZipHeaderInfo* member : *directory_) sortedView_->Add(member);
}

void TZERIzAru::readDirectory() {
  BufferedStream& archive = openArchive();
  const auto stamp = stampOf(zipName_);
  // Even when the copy in memory is current, the archive has been opened first, so a file that
  // cannot be opened fails here.
  if (archiveStamp_ && stamp && *archiveStamp_ == *stamp) return;

  sortedView_.reset();
  directory_->Clear();
  archiveStamp_.reset();
  TEndCentral end;
  // FindEndRecord also succeeds on an empty file, which leaves a cleared end record and so an
  // empty directory.
  if (!end.FindEndRecord(archive)) {
    handleDamage(true);
    return;
  }
  if (end.ThisDisk != 0) throw ENotSupported("Multi-volume archives are not supported");
  if (end.Zip64Damaged) throw EDirectoryNotWhole(zipName_, "its zip64 end record is missing or damaged");
  // No entries and a zero directory size make an empty archive: only the comment remains to be
  // read.
  if (end.TotalEntries != 0 || end.CentralDirSize != 0) {
    if (!atCentralRecord(archive, end.CentralDirOffset)) {
      handleDamage(false);
      return;
    }
    if (!readCentralRecords(archive, end)) {
      directory_->Clear();
      handleDamage(false);
      return;
    }
  }
  end.LoadZipComment(archive);
  endCentral_ = end;
  // The stamp is set only after a whole read, so a read that throws is done again next time.
  archiveStamp_ = stamp;
  buildSortedView();
}

bool TZERIzAru::atCentralRecord(BufferedStream& archive, std::uint64_t offset) {
  std::uint8_t signature[4] = {};
  archive.seek(static_cast<std::int64_t>(offset));
  // The top byte is widened before its 24-bit shift so that it never lands in the sign bit of an
  // int.
  const bool found = archive.readExact(signature) &&
                     (signature[0] | signature[1] << 8 | signature[2] << 16 | std::uint32_t{signature[3]} << 24) ==
                         kCentralHeaderSignature;
  // The position is restored either way, so a caller that goes on reading finds the record at
  // offset.
  archive.seek(static_cast<std::int64_t>(offset));
  return found;
}

// Reads the records the end record counts, and on while the directory's
// size says more follow: a writer without zip64 may have let the 16-bit
// count wrap. Every member must be accounted for, or the archive is
// refused: an update would otherwise drop what was not read.
bool TZERIzAru::readCentralRecords(BufferedStream& archive, const TEndCentral& end) {
  const std::uint64_t directoryEnd = end.CentralDirOffset + end.CentralDirSize;
  std::uint64_t count = 0;
  for (;;) {
    // The counted records are read unconditionally; past the count, reading goes on only before
    // directoryEnd and only where a central signature starts.
    const bool counted = count < end.TotalEntries;
    if (!counted && (archive.position() >= directoryEnd || !atCentralRecord(archive, archive.position()))) break;
    auto member = std::make_unique<TZipHeaderInfo>();
    if (!member->ReadCentralHeader(archive)) {
      // Past the directory's end the count, not the directory, is wrong.
      if (count > 0 && archive.position() >= directoryEnd) break;
      return false;
    }
    if (!member->Zip64Complete())
      throw EDirectoryNotWhole(zipName_, "the member \"" + member->StoredName() + "\" lacks its zip64 sizes");
    directory_->Add(std::move(member));
    ++count;
    if (count % kRebuildMessageInterval == 0) letMessagesThrough();
  }
  // Example: 65,540 records without zip64 give 65,540 & 0xFFFF = 4, so an end record counting 4 is
  // taken as wrapped.
  const bool wrapped = !end.HadZip64 && (count & 0xFFFF) == end.TotalEntries;
  if (count != end.TotalEntries && !wrapped)
    throw EDirectoryNotWhole(zipName_, "its end record counts " + std::to_string(end.TotalEntries) +
                                           " members but the directory holds " + std::to_string(count));
  return true;
}

void TZERIzAru::handleDamage(bool endRecordMissing) {
  TIncompleteZipMode mode = IncompleteZipMode;
  if (OnInCompleteZip) OnInCompleteZip(*this, mode);
  // Only izAssumeBad rebuilds, whichever kind of damage was found; otherwise a present but faulty
  // end record always throws EBadZipFile.
  if (mode == TIncompleteZipMode::izAssumeBad) {
    rebuildDirectory();
    return;
  }
  if (!endRecordMissing) throw EBadZipFile();
  if (mode == TIncompleteZipMode::izAssumeNotAZip) throw ENotAZipFile();
  throw EIncompleteZip();
}

void TZERIzAru::rebuildDirectory() {
  BufferedStream& archive = openArchive();
  const std::uint64_t size = archive.size();
  // Any case of the extension counts, so "A.EXE" starts the scan past the stub too.
  std::uint64_t pos = tx::paths::equalsIgnoringCaseAZ(tx::paths::extensionOf(zipName_), "exe") ? kSelfExtractorStubSkip : 0;
  std::uint64_t nextMessages = pos + kRebuildMessageInterval;
  directory_->Clear();
  while (pos + kLocalHeaderFixedSize <= size) {
    if (pos >= nextMessages) {
      nextMessages = pos + kRebuildMessageInterval;
      letMessagesThrough();
    }
    archive.seek(static_cast<std::int64_t>(pos));
    std::uint8_t first = 0;
    // One byte is tested for 'P' before a full header is parsed, keeping the scan over data bytes
    // cheap.
    if (archive.read(std::span(&first, 1)) != 1) break;
    if (first != 'P') {
      ++pos;
      continue;
    }
    archive.seek(static_cast<std::int64_t>(pos));
    auto member = std::make_unique<TZipHeaderInfo>();
    if (!member->ReadLocalHeader(archive)) {
      // ReadLocalHeader has put the stream back, and stepping one byte skips a 'P' that starts no
      // header.
      ++pos;
      continue;
    }
    const std::size_t descriptor = member->LocalZip64() ? kZip64DataDescriptorSize : kDataDescriptorSize;
    // A member whose data runs past the end cannot be carried over whole.
    // (Its size, up to 2^64 - 1 in a zip64 field, could otherwise wrap the
    // walk back to headers already read, to be read again without end.)
    const std::uint64_t extent = member->LocalHeaderSize() + (member->HasDataDescriptor() ? descriptor : 0);
    // Both subtractions stay non-negative, so neither test can wrap; with size 1000, pos 900 and
    // CompressedSize 150, the first test is true and the scan throws.
    if (member->CompressedSize > size - pos || extent > size - pos - member->CompressedSize)
      throw EDirectoryNotWhole(zipName_, "the data of " + member->FileName() + " runs past the end of the file");
    // The next local header is looked for right after this member's data and descriptor.
    pos += extent + member->CompressedSize;
    directory_->Add(std::move(member));
  }
  // No header found at all: the file is not an archive, and its name is forgotten too.
  if (directory_->Count() == 0) {
    clearDirectory();
    zipName_.clear();
    throw EBadZipFile();
  }
  endCentral_.Clear();
  // The rebuilt end record places the central directory where the scan stopped, with counts from
  // the members found and a zero directory size.
  endCentral_.CentralDirOffset = std::min(pos, size);
  endCentral_.TotalEntries = endCentral_.EntriesThisDisk = static_cast<std::uint64_t>(directory_->Count());
  archiveStamp_ = stampOf(zipName_);
  buildSortedView();
}

}  // namespace tx::zip
