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

TZERIzAru::TZERIzAru(tx::platform::Files& files, tx::platform::Ui& ui)
    : files_(files),
      ui_(ui),
      directory_(std::make_unique<TSortedZip>(true, TDuplicates::dupAccept, TZipSortMode::ByNone)) {}

TZERIzAru::~TZERIzAru() = default;

void TZERIzAru::SetZipName(const std::string& name) {
  // POSIX paths are case-sensitive: another letter case is another file.
  if (name == zipName_) return;
  std::string chosen = name;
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
  clearDirectory();
}

void TZERIzAru::SetRootDir(const std::string& folder) {
  rootDir_ = tx::paths::forwardSlashes(folder);
  if (!rootDir_.empty() && rootDir_.back() != '/') rootDir_ += '/';
}

int TZERIzAru::Count() const { return sortedView_ ? sortedView_->Count() : directory_->Count(); }

const TZipHeaderInfo& TZERIzAru::Member(int index) const {
  return sortedView_ ? (*sortedView_)[index] : (*directory_)[index];
}

void TZERIzAru::SetZipComment(const std::string& comment) {
  endCentral_.SetZipComment(comment);
  endCentral_.Modified = true;
}

void TZERIzAru::clearDirectory() {
  sortedView_.reset();
  directory_->Clear();
  archiveStamp_.reset();
  endCentral_.Clear();
  closeArchive();
}

BufferedStream& TZERIzAru::openArchive() {
  if (!archive_) archive_ = std::make_unique<BufferedStream>(files_.open(zipName_, tx::platform::OpenMode::Read), zipName_);
  return *archive_;
}

void TZERIzAru::closeArchive() { archive_.reset(); }

std::optional<TZERIzAru::ArchiveStamp> TZERIzAru::stampOf(const std::string& path) {
  const auto time = files_.lastWriteTime(path);
  const auto size = files_.fileSize(path);
  if (!time || !size) return std::nullopt;
  return ArchiveStamp{*time, *size};
}

void TZERIzAru::letMessagesThrough() {
  if (DoProcessMessages) ui_.processMessages();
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
  if (archiveStamp_ && stamp && *archiveStamp_ == *stamp) return;

  sortedView_.reset();
  directory_->Clear();
  archiveStamp_.reset();
  TEndCentral end;
  if (!end.FindEndRecord(archive)) {
    handleDamage(true);
    return;
  }
  if (end.ThisDisk != 0) throw ENotSupported("Multi-volume archives are not supported");
  if (end.TotalEntries != 0) {
    std::uint8_t signature[4] = {};
    archive.seek(end.CentralDirOffset);
    const bool atDirectory = archive.readExact(signature) &&
                             (signature[0] | signature[1] << 8 | signature[2] << 16 | std::uint32_t{signature[3]} << 24) ==
                                 kCentralHeaderSignature;
    if (!atDirectory) {
      handleDamage(false);
      return;
    }
    archive.seek(end.CentralDirOffset);
    for (int i = 0; i < end.TotalEntries; ++i) {
      auto member = std::make_unique<TZipHeaderInfo>();
      if (!member->ReadCentralHeader(archive)) {
        directory_->Clear();
        handleDamage(false);
        return;
      }
      directory_->Add(std::move(member));
    }
  }
  end.LoadZipComment(archive);
  endCentral_ = end;
  archiveStamp_ = stamp;
  buildSortedView();
}

void TZERIzAru::handleDamage(bool endRecordMissing) {
  TIncompleteZipMode mode = IncompleteZipMode;
  if (OnInCompleteZip) OnInCompleteZip(*this, mode);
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
    if (archive.read(std::span(&first, 1)) != 1) break;
    if (first != 'P') {
      ++pos;
      continue;
    }
    archive.seek(static_cast<std::int64_t>(pos));
    auto member = std::make_unique<TZipHeaderInfo>();
    if (!member->ReadLocalHeader(archive)) {
      ++pos;
      continue;
    }
    pos += member->LocalHeaderSize() + std::uint64_t{member->CompressedSize} + (member->HasDataDescriptor() ? kDataDescriptorSize : 0);
    directory_->Add(std::move(member));
  }
  if (directory_->Count() == 0) {
    clearDirectory();
    zipName_.clear();
    throw EBadZipFile();
  }
  endCentral_.Clear();
  endCentral_.CentralDirOffset = static_cast<std::uint32_t>(std::min(pos, size));
  endCentral_.TotalEntries = endCentral_.EntriesThisDisk = static_cast<std::uint16_t>(directory_->Count());
  archiveStamp_ = stampOf(zipName_);
  buildSortedView();
}

}  // namespace tx::zip
