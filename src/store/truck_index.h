#pragma once
// The in-memory truck-number index: one entry per record, sorted by key,
// searched by binary search. The key is the stored truck number as
// truckNumberKey gives it; keys compare by character code, case counts, and
// a key that is the start of another sorts first.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/truck_file.h"

namespace lodewise {

struct TruckIndexEntry {
  int recordNumber = 0;
  std::string truckKey;

  bool operator==(const TruckIndexEntry&) const = default;
};

class TruckIndex {
 public:
  // The most trucks new-truck entry lets the file grow to. The index itself
  // holds every record of the file, however many.
  static constexpr int kCapacity = 1000;

  // Records read at a time while the index is loaded: a few large reads
  // instead of one per record (about 60 KB each).
  static constexpr int kRecordsPerRead = 512;

  // Fills the index from records 1 to recordCount of the file and sorts it.
  // The work area is left holding the last record read.
  void loadTruckIndex(TruckFile& file, int recordCount, TruckRecord& workArea);
  // A Shell sort with the gaps of sortGaps and bubble passes that end at the
  // last exchange; equal keys are not exchanged.
  void sortTruckIndex();
  // The record number of the truck whose number is `typed` compared as the
  // record stores it (truckNumberKey: trailing blanks do not count, leading
  // ones and letter case do); on a match the record is read into the work
  // area, otherwise the work area is not touched.
  std::optional<int> findTruck(std::string_view typed, TruckFile& file, TruckRecord& workArea) const;
  // Enters a record just appended as record `recordNumber` and sorts.
  void addTruckIndexEntry(const TruckRecord& record, int recordNumber);

  int size() const { return static_cast<int>(entries_.size()); }
  const std::vector<TruckIndexEntry>& entries() const { return entries_; }

  static std::string keyOf(std::string_view truckNumber) { return truckNumberKey(truckNumber); }
  // The gaps the sort of `count` entries uses: count / 2, then halved again
  // and again, each rounded to whole with halves to the even neighbour,
  // down to 1 (none for fewer than 2 entries).
  static std::vector<int> sortGaps(int count);

 private:
  std::vector<TruckIndexEntry> entries_;
};

}  // namespace lodewise
