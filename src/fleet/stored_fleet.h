#pragma once
// The commands' one way to the data files of a folder: read every stored
// truck with its deletion mark, and add trucks. Whatever lies under it must
// give these guarantees:
// - readTrucks is a consistent picture of the file: every record whole, as
//   it stood after some completed save, never part of a record being
//   written, even while the full-screen program saves in the same folder.
//   It writes nothing and creates no file.
// - addTrucks adds all the trucks or none, in one durable step: when it
//   returns they are on the disk; after a crash at any moment the file holds
//   the old trucks or the old and all the new ones. It is refused
//   (FolderInUse), changing nothing, while the full-screen program or
//   another writer uses the folder; while it holds the folder, no other
//   copy of lodewise can start in it.

#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/truck_record.h"

namespace lodewise {

struct StoredTruck {
  int recordNumber = 0;  // from 1, in the order the trucks were added
  TruckRecord record;
  bool markedForDeletion = false;
};

// The first truck, in record order, whose number is `number` as the record
// stores it (truckNumberKey: trailing blanks do not count, leading ones and
// letter case do); nothing when none is, or `number` is no number at all.
const StoredTruck* findStoredTruck(const std::vector<StoredTruck>& trucks, std::string_view number);

// The folder is held by a running copy of lodewise.
class FolderInUse : public std::runtime_error {
 public:
  FolderInUse();
};

class StoredFleet {
 public:
  explicit StoredFleet(std::string folder) : folder_(std::move(folder)) {}

  // Every truck in record order; none when there is no truck file.
  std::vector<StoredTruck> readTrucks() const;

  // With the folder held: `choose` sees the stored trucks and gives the
  // records to add (none: nothing is written). What it raises passes up,
  // with nothing written.
  void addTrucks(const std::function<std::vector<TruckRecord>(const std::vector<StoredTruck>&)>& choose) const;

 private:
  std::string folder_;
};

}  // namespace lodewise
