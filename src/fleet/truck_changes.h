#pragma once
// A change of stored trucks and new ones in one save: the records given are
// rewritten at their record numbers and the new ones appended, all under one
// journal, so that after a crash at any moment the truck file holds every
// truck as before or every truck as after. It takes the folder and the
// truck file as every save does, and is refused (FolderInUse) while another
// copy of lodewise holds them.

#include <functional>
#include <string>
#include <vector>

#include "fleet/stored_fleet.h"

namespace lodewise::command {

struct TruckChanges {
  std::vector<StoredTruck> rewritten;  // each at its recordNumber
  std::vector<TruckRecord> added;
};

// With the folder held: `choose` sees the stored trucks and gives the
// changes (none: nothing is written). What it raises passes up, with nothing
// written.
void changeStoredTrucks(const std::string& folder,
                        const std::function<TruckChanges(const std::vector<StoredTruck>&)>& choose);

}  // namespace lodewise::command
