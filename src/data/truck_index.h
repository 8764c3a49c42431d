#pragma once
// The in-memory truck-number index: one entry per record, sorted by key,
// searched by binary search. The key is the whole stored truck number
// without its trailing blanks.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/truck_file.h"

namespace lodewise {

struct TruckIndexEntry {
  int recordNumber = 0;
  std::string truckKey;
};

class TruckIndex {
 public:
  static constexpr int kCapacity = 1000;

  // Fills the index from every record of the file and sorts it.
  void loadTruckIndex(TruckFile& file, int recordCount, TruckRecord& workArea);
  void sortTruckIndex();
  // The record number of the truck whose number is exactly `typed`; on a match
  // the record is read into the work area.
  std::optional<int> findTruck(std::string_view typed, TruckFile& file, TruckRecord& workArea) const;
  // Enters a record just appended as record `recordNumber` and sorts.
  void addTruckIndexEntry(const TruckRecord& record, int recordNumber);

  int size() const { return static_cast<int>(entries_.size()); }
  const std::vector<TruckIndexEntry>& entries() const { return entries_; }

  static std::string keyOf(std::string_view truckNumber);

 private:
  std::vector<TruckIndexEntry> entries_;
};

}  // namespace lodewise
