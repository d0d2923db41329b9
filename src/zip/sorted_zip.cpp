#include "zip/sorted_zip.h"

#include <algorithm>

#include "platform/paths.h"
#include "zip/zip_errors.h"

namespace tx::zip {
namespace {

int compareText(const std::string& a, const std::string& b) {
  const std::string la = tx::paths::lowerAZ(a), lb = tx::paths::lowerAZ(b);
  return la < lb ? -1 : (la > lb ? 1 : 0);
}

// Names sort without regard to case; where the file system tells names
// apart by case, names that differ only in case are different keys.
int compareNames(const std::string& a, const std::string& b) {
  const int c = compareText(a, b);
  if (c != 0 || tx::paths::kFileNamesIgnoreCase) return c;
  return a < b ? -1 : (a > b ? 1 : 0);
}

// Largest first; equal values never compare equal, so a new item goes
// after the items it ties with.
template <typename T>
int largestFirst(T item, T key) {
  return item >= key ? -1 : 1;
}

int ratePercent(const TZipHeaderInfo& h) {
  if (h.UncompressedSize == 0) return 0;
  const std::uint64_t percent = std::uint64_t{h.CompressedSize} * 100 / h.UncompressedSize;
  return static_cast<int>(std::min<std::uint64_t>(percent, 100));
}

}  // namespace

int CompareZipHeaders(TZipSortMode mode, const TZipHeaderInfo& item, const TZipHeaderInfo& key) {
  switch (mode) {
    case TZipSortMode::ByName: return compareNames(item.StoredName(), key.StoredName());
    case TZipSortMode::ByFileName: return compareText(item.FileName(), key.FileName());
    case TZipSortMode::ByDirectoryName: return compareText(item.Directory(), key.Directory());
    case TZipSortMode::ByDate: return largestFirst(item.LastModDateTime, key.LastModDateTime);
    case TZipSortMode::ByCompressedSize: return largestFirst(item.CompressedSize, key.CompressedSize);
    case TZipSortMode::ByUnCompressedSize: return largestFirst(item.UncompressedSize, key.UncompressedSize);
    case TZipSortMode::ByRate: return ratePercent(key) - ratePercent(item);
    case TZipSortMode::ByNone:
      if (item.DiskNumberStart != key.DiskNumberStart) return item.DiskNumberStart < key.DiskNumberStart ? -1 : 1;
      if (item.RelativeOffset != key.RelativeOffset) return item.RelativeOffset < key.RelativeOffset ? -1 : 1;
      return 0;
  }
  return 0;
}

bool TSortedZip::Find(const TZipHeaderInfo& key, int& index) const {
  bool found = false;
  int low = 0, high = Count() - 1;
  while (low <= high) {
    const int middle = (low + high) / 2;
    const int c = CompareZipHeaders(mode_, *items_[static_cast<std::size_t>(middle)], key);
    if (c < 0) {
      low = middle + 1;
    } else {
      high = middle - 1;
      if (c == 0) {
        found = true;
        if (duplicates_ != TDuplicates::dupAccept) low = middle;
      }
    }
  }
  index = low;
  return found;
}

int TSortedZip::Add(TZipHeaderInfo* item) {
  int index = 0;
  if (Find(*item, index)) {
    if (duplicates_ == TDuplicates::dupIgnore) return -1;
    if (duplicates_ == TDuplicates::dupError) throw EListError("Duplicate Object index");
  }
  items_.insert(items_.begin() + index, item);
  return index;
}

int TSortedZip::Add(std::unique_ptr<TZipHeaderInfo> item) {
  const int index = Add(item.get());
  if (index >= 0) item.release();
  return index;
}

void TSortedZip::Put(int, TZipHeaderInfo*) { throw EListError("Cannot <Put> an Object in a sorted list!"); }

TZipHeaderInfo* TSortedZip::Extract(int index) {
  TZipHeaderInfo* item = items_.at(static_cast<std::size_t>(index));
  items_.erase(items_.begin() + index);
  return item;
}

void TSortedZip::Clear() {
  if (owns_)
    for (TZipHeaderInfo* item : items_) delete item;
  items_.clear();
}

}  // namespace tx::zip
