#pragma once
// `TSortedZip`: a list of member records kept sorted by one of the sort
// modes, with insertion at the place a bisection search finds. The list
// either owns its records (and frees them) or only refers to records that
// another list owns.
#include <memory>
#include <vector>

#include "zip/zip_records.h"

namespace tx::zip {

enum class TZipSortMode { ByName, ByFileName, ByDirectoryName, ByDate, ByCompressedSize, ByUnCompressedSize, ByRate, ByNone };

// What inserting a record whose key is already present does.
enum class TDuplicates { dupIgnore, dupAccept, dupError };

// < 0 when `item` sorts before `key`, 0 when equal, > 0 after.
int CompareZipHeaders(TZipSortMode mode, const TZipHeaderInfo& item, const TZipHeaderInfo& key);

class TSortedZip {
 public:
  TSortedZip(bool ownsObjects, TDuplicates duplicates, TZipSortMode mode = TZipSortMode::ByNone)
      : owns_(ownsObjects), duplicates_(duplicates), mode_(mode) {}
  ~TSortedZip() { Clear(); }
  TSortedZip(const TSortedZip&) = delete;
  TSortedZip& operator=(const TSortedZip&) = delete;

  // Inserts at the position that Find gives and returns it. A duplicate key
  // is ignored (-1 is returned, and the caller keeps the record), accepted
  // before its equals, or refused with EListError "Duplicate Object index".
  // An owning list takes the record over.
  int Add(TZipHeaderInfo* item);
  // Convenience for owning lists.
  int Add(std::unique_ptr<TZipHeaderInfo> item);
  // True when an item equal to the key exists; `index` is where the key
  // belongs (the first not-smaller item when duplicates are accepted,
  // otherwise the equal item that the search met).
  bool Find(const TZipHeaderInfo& key, int& index) const;
  // Putting a record at a chosen place would break the order.
  [[noreturn]] void Put(int index, TZipHeaderInfo* item);
  // Takes the record at `index` out of the list without freeing it.
  TZipHeaderInfo* Extract(int index);
  void Clear();

  int Count() const { return static_cast<int>(items_.size()); }
  TZipHeaderInfo& operator[](int index) const { return *items_[static_cast<std::size_t>(index)]; }
  TZipSortMode SortMode() const { return mode_; }
  bool OwnsObjects() const { return owns_; }
  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }

 private:
  std::vector<TZipHeaderInfo*> items_;
  bool owns_;
  TDuplicates duplicates_;
  TZipSortMode mode_;
};

}  // namespace tx::zip
