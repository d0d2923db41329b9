#pragma once
// `TZADEva`: the zip writer. It turns a list of files into a zip archive,
// or brings an existing archive at ZipName up to date (members carried
// over, replaced or added), optionally behind a prefix such as a
// self-extractor stub, with every offset absolute in the written file.
//
// Not offered (each refused with ENotSupported when asked for): spanning
// and splitting into volumes, the ".zfc" directory file, encryption,
// deleting members and zipping from a stream.
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "zip/zip_reader_base.h"

namespace tx::zip {

enum class TZipAction { zaUpdate, zaReplace, zaFreshen };
enum class TMultiMode { mmNone, mmSpan, mmBlocks };

struct TMultiZipInfo {
  TMultiMode MultiMode = TMultiMode::mmNone;
  std::int64_t BlockSize = 1457600;
  std::int64_t FirstBlockSize = 1457600;
  int SaveOnFirstDisk = 0;
  bool SaveZipInfoOnFirstDisk = false;
  bool CheckDiskLabels = true;
  bool WriteDiskLabels = true;
};

// Reasons of OnSkippingFile.
inline constexpr int kSkipDuplicateName = 1;
inline constexpr int kSkipCannotOpen = 2;
// Actions of OnUpdate.
inline constexpr int kUpdateReplacing = 0;
inline constexpr int kUpdateKeeping = 1;

class TZADEva : public TZERIzAru {
 public:
  TZADEva(tx::platform::Files& files, tx::platform::Ui& ui);
  ~TZADEva() override;

  // ---- settings ----
  int PackLevel = 6;  // 0 stores every file; 1..9 deflate
  bool Recurse = false;
  bool Dispose = false;  // delete the source files after a successful Zip
  TZipAction ZipAction = TZipAction::zaUpdate;
  TMultiZipInfo MultiZipInfo;
  std::string TempPath;
  std::vector<std::string> ExcludeList;
  std::vector<std::string> NoCompressList;
  bool AddDirEntriesOnRecurse = false;
  // When the listed paths and patterns name no file at all, Zip fails with
  // ENothingMatched before it writes anything. Off, it writes an archive of
  // what there is (for a new archive: an empty one).
  bool FailWhenNothingMatches = false;
  // On the update road outside self-extractor mode: the bytes in front of
  // the existing archive's first member (a self-extractor's program and
  // block) are kept in front of the updated one. Off, they are dropped.
  bool KeepPrefix = false;

  bool StorePaths() const { return storePaths_; }
  bool RelativePaths() const { return relativePaths_; }
  bool StoreVolumes() const { return storeVolumes_; }
  // Coupled: clearing StorePaths clears the other two; setting either of
  // the other two sets StorePaths (RelativePaths also sets Recurse).
  void SetStorePaths(bool value);
  void SetRelativePaths(bool value);
  void SetStoreVolumes(bool value);

  // Writes a changed archive comment to the old archive before the name changes.
  void SetZipName(const std::string& name) override;

  // ---- events (each fires only when assigned) ----
  std::function<void(TZADEva&, int numFiles, std::uint64_t totalBytes, TEndCentral& endCentral, bool& stopNow)> OnStartZipInfo;
  std::function<void(TZADEva&, const std::string& fileName, TZipHeaderInfo& header, bool& skip)> OnStartZip;
  std::function<void(TZADEva&, const std::string& fileName, std::uint64_t uncompressedSize, std::uint64_t compressedSize,
                     std::uint64_t currentZipSize)> OnEndZip;
  std::function<void(TZADEva&, int reason, const std::string& fileName, int fileIndex, bool& retry)> OnSkippingFile;
  std::function<void(TZADEva&, const std::string& fileName)> OnNoSuchFile;
  std::function<void(TZADEva&, int action, int fileIndex)> OnUpdate;
  std::function<void(TZADEva&, const std::string& fileName, bool& skip)> OnDisposeFile;
  std::function<void(TZADEva&, const std::string& fileName, bool& skip)> OnDeleteEntry;
  std::function<void(TZADEva&, int percent)> OnFilePercentDone;
  std::function<void(TZADEva&, int percent)> OnTotalPercentDone;
  std::function<void(TZADEva&, int fileCount)> OnZipComplete;

  // Adds every file of FilesList to the archive at ZipName and returns the
  // number of files added or replaced. FilesList is empty afterwards, also
  // after a failure; a failure deletes the file that was being written and
  // leaves an existing archive as it was. An updated archive keeps its
  // permission bits, and a link at ZipName is written through to its target.
  int Zip();

  // Refused: deleting members.
  int Delete();

  // ---- self-extractor mode ----
  bool MakingSFX = false;
  std::unique_ptr<BufferedStream> SFXPrefix;  // copied whole in front of the archive
  std::string SFXExeName;  // an updated archive goes here instead of ZipName

  // Writes `stubPath`, then `block`, then a zip archive of FilesList to
  // `outputPath` (via "tmpstub.exe" in a private folder of the temporary
  // folder when a block is given). Returns the number of files added; 0 and
  // nothing done when either path is empty.
  int MakeSelfExtractor(const std::string& stubPath, const std::string& outputPath, std::span<const std::uint8_t> block);

  // TempPath when it names an existing folder, else the platform's
  // temporary folder; always ends in "/".
  std::string TemporaryFolder();

  // The stored name (backslashes) that a path gets by the current settings.
  std::string StoredNameOf(const std::string& path);

 private:
  struct Operation;
  class SourceReader;
  class DataWriter;

  void runZip(Operation& op);
  void expandFilesList(Operation& op);
  void expandWildcard(Operation& op, std::string spec);
  void walkFolder(Operation& op, const std::string& folder, const std::string& namePattern, bool recurse);
  bool takeMatchedFile(Operation& op, const std::string& path);
  bool excluded(const std::string& path) const;
  bool storedUncompressed(const std::string& fileName) const;
  void setStoredName(TZipHeaderInfo& header, const std::string& path);
  bool zipOneFile(Operation& op, const std::string& path, TZipHeaderInfo& header);
  bool zipDirectoryEntry(Operation& op, const std::string& path, TZipHeaderInfo& header);
  void addNewMember(Operation& op, std::unique_ptr<TZipHeaderInfo> header);
  void writeData(Operation& op, std::span<const std::uint8_t> data);
  void writeCentralDirectory(Operation& op);
  void adoptWrittenArchive(Operation& op);
  void cleanUpAfterFailure(Operation& op);

  // The update road (zip_update.cpp).
  void makeUpdateFolder(Operation& op);
  void prepareUpdate(Operation& op);
  void carryOverOrReplaceMembers(Operation& op);
  void copyPrefix(Operation& op);
  void carryOver(Operation& op, std::unique_ptr<TZipHeaderInfo> member);
  bool memberIsCurrent(const TZipHeaderInfo& member, const std::string& path);
  void deliverResult(Operation& op);
  void keepResult(Operation& op);
  bool inCurrentDirectory(const std::string& storedName) const;

  bool storePaths_ = false;
  bool relativePaths_ = false;
  bool storeVolumes_ = false;
};

}  // namespace tx::zip
