/*
 * Zip writes the files of FilesList into a new archive at the zip name, or into an updated copy of
 * an existing archive that carries its old members over or replaces them. runZip works through an
 * Operation in a fixed order: it locks the existing archive, expands the list, opens the output,
 * copies any self-extractor prefix and carried-over members, zips each file through zipOneFile,
 * writes the central directory, hands the result over and finally deletes disposed sources.
 * SourceReader passes every block read through the CRC and the progress counts. DataWriter sends
 * the deflate engine's output through writeData. If anything throws, cleanUpAfterFailure deletes
 * what this run created, and the saved settings are restored before the exception goes on.
 */
#include "zip/zip_writer.h"

#include <algorithm>
#include <memory>

#include "platform/paths.h"
#include "zip/crc32.h"
#include "zip/dos_time.h"
#include "zip/zip_errors.h"
#include "zip/zip_operation.h"

namespace tx::zip {

namespace paths = tx::paths;
using tx::platform::OpenMode;

namespace {

// The size of each block read and written when a file is stored uncompressed.
constexpr std::size_t kStoreChunk = 16000;
// A file this large may compress to 4 GiB or more (deflate's stored blocks
// add five bytes in 65535, and a file may grow while it is read): its local
// header reserves the zip64 sizes before the data is written.
constexpr std::uint64_t kLocalZip64From = 0xFF000000u;

// An empty folder stays empty rather than becoming a bare separator.
std::string withSlash(std::string folder) {
  if (!folder.empty() && !endsWithSlash(folder)) folder += paths::kNativeSeparator;
  return folder;
}

// Strips spaces, tabs, CR and LF from both ends, so "  a.zip\n" gives "a.zip" and a text of only
// whitespace gives an empty string.
std::string trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// Percent of done / total rounded to the nearest integer, halves to the
// even neighbour, at most 100; 0 when there is nothing to do.
int percentOf(std::uint64_t done, std::uint64_t total) {
  if (total == 0) return 0;
  const std::uint64_t scaled = done * 100;
  std::uint64_t q = scaled / total;
  const std::uint64_t r = scaled % total;
  // Round half to even. For done 1 of 8, scaled is 100, q is 12 and r is 4; 2r equals total and q
  // is even, so the result stays 12. For done 3 of 8, q is 37 and odd, so it becomes 38.
  if (2 * r > total || (2 * r == total && (q & 1))) ++q;
  // The cap covers done passing total, as when a file grows while it is read.
  return static_cast<int>(std::min<std::uint64_t>(q, 100));
}

}  // namespace

// The writer's reading routine for one source file: every block passes
// through the CRC and the progress counts before it is compressed or copied.
class TZADEva::SourceReader : public DeflateSource {
 public:
  // Holds only references, so it must not outlive the Operation or the source stream.
  SourceReader(TZADEva& zip, Operation& op, BufferedStream& source) : zip_(zip), op_(op), source_(source) {}
  std::size_t read(std::span<std::uint8_t> buffer) override {
    const std::size_t n = source_.read(buffer);
    // Only the n bytes actually read enter the CRC and the counts.
    op_.crc = crc32Update(op_.crc, buffer.first(n));
    op_.fileBytesRead += n;
    op_.bytesDone += n;
    if (zip_.OnFilePercentDone) zip_.OnFilePercentDone(zip_, percentOf(op_.fileBytesRead, op_.fileSize));
    if (zip_.OnTotalPercentDone) zip_.OnTotalPercentDone(zip_, percentOf(op_.bytesDone, op_.totalBytes));
    return n;
  }

 private:
  TZADEva& zip_;
  Operation& op_;
  BufferedStream& source_;
};

// The writer's data-write routine as the deflate engine's sink.
class TZADEva::DataWriter : public DeflateSink {
 public:
  DataWriter(TZADEva& zip, Operation& op) : zip_(zip), op_(op) {}
  // Every chunk goes through writeData, so a short write raises ENotEnoughRoom inside compression.
  void write(std::span<const std::uint8_t> data) override { zip_.writeData(op_, data); }

 private:
  TZADEva& zip_;
  Operation& op_;
};

TZADEva::TZADEva(tx::platform::Files& files, tx::platform::Ui& ui) : TZERIzAru(files, ui) {}
TZADEva::~TZADEva() = default;

void TZADEva::SetStorePaths(bool value) {
  // Each setter returns early when nothing changes, so the coupled flags change only on a real
  // change.
  if (value == storePaths_) return;
  storePaths_ = value;
  if (!value) relativePaths_ = storeVolumes_ = false;
}

void TZADEva::SetRelativePaths(bool value) {
  if (value == relativePaths_) return;
  relativePaths_ = value;
  if (value) storePaths_ = Recurse = true;
}

void TZADEva::SetStoreVolumes(bool value) {
  if (value == storeVolumes_) return;
  storeVolumes_ = value;
  if (value) storePaths_ = true;
}

void TZADEva::SetZipName(const std::string& name) {
  // The list is emptied first so that Zip only rewrites the existing members; Modified is cleared
  // after that rewrite.
  if (name != zipName_ && endCentral_.Modified) {
    FilesList.clear();
    Zip();
    endCentral_.Modified = false;
  }
  TZERIzAru::SetZipName(name);
}

int TZADEva::Delete() { throw ENotSupported("Deleting members from an archive is not supported"); }

std::string TZADEva::TemporaryFolder() {
  // TempPath is used only when it is non-empty and the folder exists.
  if (!TempPath.empty() && files_.directoryExists(TempPath)) return withSlash(TempPath);
  return withSlash(files_.temporaryFolder());
}

// ---- the Zip operation ----

int TZADEva::Zip() {
  // A blank or whitespace-only name returns 0 without touching any setting.
  if (trimmed(zipName_).empty()) return 0;
  const TZipSortMode savedSortMode = SortMode;
  const bool savedKeepZipOpen = KeepZipOpen;
  // Both values are restored on the success path and on the failure path.
  KeepZipOpen = true;
  SortMode = TZipSortMode::ByNone;
  Operation op;
  try {
    runZip(op);
  } catch (...) {
    // Cleanup runs before the settings are restored, and the bare throw rethrows the original
    // exception.
    cleanUpAfterFailure(op);
    SortMode = savedSortMode;
    KeepZipOpen = savedKeepZipOpen;
    if (!KeepZipOpen) closeArchive();
    FilesList.clear();
    throw;
  }
  SortMode = savedSortMode;
  KeepZipOpen = savedKeepZipOpen;
  // In self-extractor mode the written members do not become the current directory.
  if (!MakingSFX) adoptWrittenArchive(op);
  if (!KeepZipOpen) closeArchive();
  FilesList.clear();
  if (OnZipComplete) OnZipComplete(*this, op.added);
  return op.added;
}

void TZADEva::runZip(Operation& op) {
  // Both refusals happen before anything is opened or written.
  if (!Password.empty()) throw ENotSupported("Encrypted archives are not supported");
  if (MultiZipInfo.MultiMode != TMultiMode::mmNone) throw ENotSupported("Multi-volume archives are not supported");
  if (files_.fileExists(zipName_)) {
    // The lock is taken on the link's target, which is where the result is written.
    op.archiveLock = files_.lockFile(files_.resolveLinks(zipName_));
    // What was read before the lock may be another file's by now.
    closeArchive();
    archiveStamp_.reset();
  }
  if (!FilesList.empty()) expandFilesList(op);
  if (FailWhenNothingMatches && FilesList.empty()) throw ENothingMatched();

  // This is decided after the list is expanded and the archive is locked.
  op.updating = files_.fileExists(zipName_);
  if (op.updating) {
    makeUpdateFolder(op);
  } else {
    op.outputName = zipName_;
  }
  const OpenMode outputMode = op.updating ? OpenMode::CreateNew : OpenMode::CreateTruncate;
  op.output = std::make_unique<BufferedStream>(files_.open(op.outputName, outputMode), op.outputName,
                                               FlushFilesOnClose);
  // This is set only once the open has succeeded, so cleanup never deletes a file this run did not
  // create.
  op.outputCreated = true;
  if (MakingSFX && SFXPrefix) {
    // The prefix is rewound so that it is copied whole on every run.
    SFXPrefix->seek(0);
    copyStream(*SFXPrefix, *op.output);
  }
  op.engine = std::make_unique<DeflateEngine>();

  if (op.updating) {
    prepareUpdate(op);
    if (KeepPrefix && !MakingSFX) copyPrefix(op);
    carryOverOrReplaceMembers(op);
  }

  if (!FilesList.empty() && OnStartZipInfo) {
    bool stopNow = false;
    // The handler gets op.newEnd by reference and can stop the run before any new file is zipped.
    OnStartZipInfo(*this, static_cast<int>(FilesList.size()), op.totalBytes, op.newEnd, stopNow);
    if (stopNow) throw EUserCanceled("User canceled Zip operation");
  }
  for (const std::string& path : FilesList) {
    auto header = std::make_unique<TZipHeaderInfo>();
    // A false result means the file was skipped; it is not counted or disposed.
    if (!zipOneFile(op, path, *header)) continue;
    addNewMember(op, std::move(header));
    ++op.added;
    // Folder entries are never disposed.
    if (Dispose && !endsWithSlash(path)) op.disposeList.push_back(path);
  }

  writeCentralDirectory(op);
  op.engine.reset();
  // The output is closed before deliverResult handles the written file.
  op.output->close();
  op.output.reset();

  if (op.updating) {
    closeArchive();
    if (!MakingSFX) {
      const std::string name = zipName_;
      clearDirectory();
      // clearDirectory evidently resets the zip name, so the name is saved and put back.
      zipName_ = name;
    }
    deliverResult(op);
  }
  // Sources are deleted only after the whole archive has been written and delivered; OnDisposeFile
  // can spare any one of them.
  for (const std::string& path : op.disposeList) {
    bool skip = false;
    if (OnDisposeFile) OnDisposeFile(*this, path, skip);
    if (!skip) files_.deleteFile(path);
  }
}

void TZADEva::addNewMember(Operation& op, std::unique_ptr<TZipHeaderInfo> header) {
  TZipHeaderInfo* member = header.get();
  op.inOrder.Add(std::move(header));
  int index = 0;
  // inOrder owns every header, while byName keeps only the first member of each stored name for
  // duplicate checks.
  if (!op.byName.Find(*member, index)) op.byName.Add(member);
  ++op.newEnd.EntriesThisDisk;
  ++op.newEnd.TotalEntries;
}

void TZADEva::writeCentralDirectory(Operation& op) {
  BufferedStream& out = *op.output;
  // The offset is absolute in the output, so it includes any prefix written first.
  op.newEnd.CentralDirOffset = out.position();
  op.newEnd.CentralStartDisk = 0;
  for (const TZipHeaderInfo* member : op.inOrder) member->WriteCentralHeader(out);
  op.newEnd.CentralDirSize = out.position() - op.newEnd.CentralDirOffset;
  op.newEnd.ThisDisk = 0;
  op.newEnd.WriteEndRecord(out);
}

void TZADEva::adoptWrittenArchive(Operation& op) {
  sortedView_.reset();
  directory_->Clear();
  while (op.inOrder.Count() > 0) directory_->Add(op.inOrder.Extract(0));
  endCentral_ = op.newEnd;
  endCentral_.Modified = false;
  archiveStamp_ = stampOf(zipName_);
  buildSortedView();
}

void TZADEva::cleanUpAfterFailure(Operation& op) {
  op.engine.reset();
  op.output.reset();  // closes quietly
  if (op.outputCreated) files_.deleteFile(op.outputName);
  if (!op.privateFolder.empty()) files_.removeFolder(op.privateFolder);
}

void TZADEva::writeData(Operation& op, std::span<const std::uint8_t> data) {
  // A short write is treated as a full disk; letMessagesThrough runs after every successful write.
  if (op.output->write(data) < data.size()) throw ENotEnoughRoom();
  letMessagesThrough();
}

// ---- zipping one file ----

bool TZADEva::zipDirectoryEntry(Operation& op, const std::string& path, TZipHeaderInfo& h) {
  // The path ends in a separator, so the time is looked up without it; when no time is found, the
  // current time is used.
  const auto stamp = files_.lastWriteTime(path.substr(0, path.size() - 1));
  h.LastModDateTime = dosDateTimeFromTime(stamp.value_or(std::time(nullptr)));
  h.CompressedSize = h.UncompressedSize = 0;
  h.CompressionMethod = kMethodStored;
  h.CRC32 = 0;
  h.InternalAttributes = kAttributesBinary;
  setStoredName(h, path);
  int index = 0;
  // An empty stored name or a duplicate skips the entry before any byte is written.
  if (h.FileNameLength == 0 || op.byName.Find(h, index)) return false;
  BufferedStream& out = *op.output;
  h.WriteLocalHeader(out);
  if (OnEndZip) OnEndZip(*this, path, 0, 0, out.size());
  return true;
}

bool TZADEva::zipOneFile(Operation& op, const std::string& path, TZipHeaderInfo& h) {
  if (endsWithSlash(path)) return zipDirectoryEntry(op, path, h);
  if (!files_.fileExists(path)) return false;
  h.ExternalAttributes = files_.attributes(path).value_or(tx::platform::attr::kArchive);

  std::unique_ptr<BufferedStream> source;
  // The open is retried only while OnSkippingFile sets retry; with no handler, one failure skips
  // the file.
  while (!source) {
    try {
      source = std::make_unique<BufferedStream>(files_.open(path, OpenMode::Read), path);
    } catch (const tx::platform::FileError&) {
      bool retry = false;
      if (OnSkippingFile) OnSkippingFile(*this, kSkipCannotOpen, path, -1, retry);
      if (!retry) return false;
    }
  }
  const std::uint64_t size = source->size();
  h.LastModDateTime = dosDateTimeFromTime(files_.lastWriteTime(path).value_or(std::time(nullptr)));
  h.UncompressedSize = size;
  // This choice is fixed here, before the data is written, because the header is rewritten in
  // place later.
  h.SetLocalZip64(size >= kLocalZip64From);
  setStoredName(h, path);

  BufferedStream& out = *op.output;
  h.RelativeOffset = out.position();
  h.InternalAttributes = kAttributesUndecided;
  h.DiskNumberStart = 0;
  int index = 0;
  if (op.byName.Find(h, index)) {
    bool retry = false;
    if (OnSkippingFile) OnSkippingFile(*this, kSkipDuplicateName, path, -1, retry);
    // The skipped size comes off totalBytes, clamped at zero, so the total percent can still reach
    // 100.
    op.totalBytes -= std::min(op.totalBytes, size);
    return false;
  }
  bool skip = false;
  if (OnStartZip) OnStartZip(*this, path, h, skip);
  if (skip) {
    op.totalBytes -= std::min(op.totalBytes, size);
    return false;
  }

  h.CompressionMethod = kMethodDeflated;
  // These placeholder values are overwritten once the data has been written.
  h.CRC32 = 0xFFFFFFFF;
  h.CompressedSize = 0;
  h.WriteLocalHeader(out);

  op.crc = kCrcPreset;
  op.fileBytesRead = 0;
  op.fileSize = size;
  SourceReader reader(*this, op, *source);
  std::uint64_t compressed = 0;
  // A PackLevel of zero or below, or a name that storedUncompressed matches, copies the data as it
  // is.
  if (PackLevel <= 0 || storedUncompressed(h.FileName())) {
    std::vector<std::uint8_t> chunk(kStoreChunk);
    // The loop ends when a read returns no bytes.
    while (const std::size_t n = reader.read(chunk)) {
      writeData(op, std::span(chunk.data(), n));
      compressed += n;
    }
    h.CompressionMethod = kMethodStored;
    h.InternalAttributes = kAttributesBinary;
  } else {
    DataWriter sink(*this, op);
    // The file's size lets a large member be compressed on both cores.
    compressed = op.engine->compress(PackLevel, h, reader, sink, size);
  }
  // The header tells what was really read, should the file have changed
  // size meanwhile.
  if (!h.LocalZip64() && (op.fileBytesRead >= kZip64Marker32 || compressed >= kZip64Marker32))
    throw ENotSupported("The file grew to 4 GiB or more while it was zipped: " + path);
  // The sizes are what was actually read and written, not the size at open.
  h.UncompressedSize = op.fileBytesRead;
  h.CompressedSize = compressed;
  // The CRC started from kCrcPreset and is inverted to give the final value.
  h.CRC32 = ~op.crc;

  const std::uint64_t end = out.position();
  // The local header is rewritten at its recorded offset, then the stream returns to the end so
  // the next member follows the data.
  out.seek(static_cast<std::int64_t>(h.RelativeOffset));
  h.WriteLocalHeader(out);
  out.seek(static_cast<std::int64_t>(end));
  source->close();
  // The last argument is the archive's size so far.
  if (OnEndZip) OnEndZip(*this, path, h.UncompressedSize, h.CompressedSize, out.size());
  return true;
}

}  // namespace tx::zip
