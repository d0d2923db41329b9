#pragma once
// The state of one Zip operation of TZADEva, shared by the writer and its
// update road. It lives from the start of Zip to its return.
#include <memory>
#include <string>
#include <vector>

#include "platform/paths.h"
#include "zip/buffered_stream.h"
#include "zip/crc32.h"
#include "zip/deflate_engine.h"
#include "zip/sorted_zip.h"
#include "zip/zip_writer.h"

namespace tx::zip {

// A folder's path ends in a separator: "/", or on Windows "\\" too.
inline bool endsWithSlash(const std::string& path) {
  return !path.empty() && (path.back() == '/' || path.back() == tx::paths::kNativeSeparator);
}

struct TZADEva::Operation {
  // Held on an existing archive from the start of Zip to its return, so
  // that two updates of one archive take turns and neither loses a file.
  std::unique_ptr<tx::platform::FileLock> archiveLock;
  std::string outputName;  // the archive itself, or the temporary file of an update
  bool outputCreated = false;
  std::string privateFolder;  // holds the temporary file of an update; empty otherwise
  // Removed should a catchable signal end the program during the update.
  std::unique_ptr<tx::platform::RemovedOnKill> privateFolderGuard, outputGuard;
  bool updating = false;
  std::unique_ptr<BufferedStream> output;
  std::unique_ptr<DeflateEngine> engine;
  // New members in the order of their data (owns them), and by stored name
  // (refers to them); declared in this order so the view goes first.
  TSortedZip inOrder{true, TDuplicates::dupAccept, TZipSortMode::ByNone};
  TSortedZip byName{false, TDuplicates::dupError, TZipSortMode::ByName};
  TEndCentral newEnd;
  std::uint32_t crc = kCrcPreset;
  std::uint64_t totalBytes = 0;
  std::uint64_t bytesDone = 0;
  std::uint64_t fileBytesRead = 0;
  std::uint64_t fileSize = 0;
  int added = 0;
  std::vector<std::string> disposeList;
};

}  // namespace tx::zip
