#pragma once
// `TZERIzAru`: the archive reader base of the zip writer. It holds the
// archive's name, the list of files to work on and the shared settings,
// and it reads the directory of an existing archive: the end record, the
// central records in archive order, and, for a damaged archive when asked
// to, a directory rebuilt from the local headers.
//
// Paths are native paths ("/" on Linux; "\\" or "/" on Windows); inside the member records the stored
// names use the backslash (see zip_records.h). Every file access goes
// through the platform's Files face, every dialog and message pump through
// its Ui face.
#include <chrono>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/ui.h"
#include "zip/buffered_stream.h"
#include "zip/sorted_zip.h"
#include "zip/zip_records.h"

namespace tx::zip {

enum class TIncompleteZipMode { izAssumeMulti, izAssumeBad, izAssumeNotAZip };

class TZERIzAru {
 public:
  TZERIzAru(tx::platform::Files& files, tx::platform::Ui& ui);
  virtual ~TZERIzAru();
  TZERIzAru(const TZERIzAru&) = delete;
  TZERIzAru& operator=(const TZERIzAru&) = delete;

  const std::string& ZipName() const { return zipName_; }
  // Setting the same name does nothing. A name ending in "?" lets the user
  // pick the archive in an open dialog. A new name drops the directory of
  // the old archive; no file is touched.
  virtual void SetZipName(const std::string& name);

  // Paths or wildcard specifications to work on; emptied by every Zip.
  std::vector<std::string> FilesList;

  const std::string& RootDir() const { return rootDir_; }
  // A non-empty value always ends in "/".
  void SetRootDir(const std::string& folder);

  TZipSortMode SortMode = TZipSortMode::ByNone;
  bool KeepZipOpen = false;
  bool DoProcessMessages = true;
  // The least time between two rounds of letting messages through: often
  // enough that the window repaints and answers at once, seldom enough
  // that talking to the window system costs the work nothing to speak of.
  static constexpr std::chrono::milliseconds kMessageInterval{40};
  bool FlushFilesOnClose = false;
  TIncompleteZipMode IncompleteZipMode = TIncompleteZipMode::izAssumeMulti;
  std::string Password;  // encryption is refused by the writer

  // Fired when an existing archive turns out damaged; may change the mode.
  std::function<void(TZERIzAru& sender, TIncompleteZipMode& mode)> OnInCompleteZip;

  // The current archive's directory, in SortMode order.
  int Count() const;
  const TZipHeaderInfo& Member(int index) const;
  const TEndCentral& EndCentral() const { return endCentral_; }
  // Changes the archive comment; it is written by the next Zip (at the
  // latest when the archive name changes).
  void SetZipComment(const std::string& comment);

 protected:
  // Identity of the archive file when its directory was read: its time
  // stamp, and its size as a second guard within the same second.
  struct ArchiveStamp {
    std::time_t time = 0;
    std::uint64_t size = 0;
    bool operator==(const ArchiveStamp&) const = default;
  };

  // Frees the directory lists, forgets the archive's stamp, clears the end
  // record and closes an open archive stream.
  void clearDirectory();
  // Opens ZipName for reading unless it is open already.
  BufferedStream& openArchive();
  void closeArchive();
  // Reads the directory of the archive at ZipName unless the one in memory
  // is still that file's.
  void readDirectory();
  void buildSortedView();
  std::optional<ArchiveStamp> stampOf(const std::string& path);
  // Lets pending window messages through (with DoProcessMessages), at
  // most once every kMessageInterval.
  void letMessagesThrough();

  tx::platform::Files& files_;
  tx::platform::Ui& ui_;
  std::string zipName_;
  std::string rootDir_;
  std::unique_ptr<TSortedZip> directory_;   // archive order, owns the records
  std::unique_ptr<TSortedZip> sortedView_;  // SortMode order, refers to them
  TEndCentral endCentral_;
  std::optional<ArchiveStamp> archiveStamp_;
  std::unique_ptr<BufferedStream> archive_;

 private:
  std::chrono::steady_clock::time_point lastMessages_{};
  static bool atCentralRecord(BufferedStream& archive, std::uint64_t offset);
  bool readCentralRecords(BufferedStream& archive, const TEndCentral& end);
  void handleDamage(bool endRecordMissing);
  void rebuildDirectory();
};

}  // namespace tx::zip
