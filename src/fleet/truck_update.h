#pragma once
// A stored truck's figures changed from the command line, saved as the
// full-screen program saves a changed truck with F8 or F10: rewritten in
// place at its record number under the data file's journal, all or
// nothing, with the fuel cost computed. Refused (FolderInUse) while a copy
// of lodewise runs on the folder.

#include <string>

#include "core/truck_record.h"

namespace lodewise::command {

// `before` is the record as the caller read it: when the file no longer
// holds it there (changed by another program since), nothing is saved and
// the failure says so.
void saveChangedTruck(const std::string& folder, int recordNumber, const TruckRecord& before,
                      const TruckRecord& changed);

}  // namespace lodewise::command
