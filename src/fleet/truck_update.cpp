/*
 * Saves one changed truck under the folder's and the file's locks, but only if its record still
 * matches what the caller read. The comparison comes after recovery, so it is made against the
 * repaired file and not against a save cut short.
 */
#include "fleet/truck_update.h"

#include <stdexcept>

#include "core/compute_analysis.h"
#include "core/error.h"
#include "fleet/stored_fleet.h"
#include "store/data_file.h"
#include "store/posix_file_system.h"
#include "store/truck_file.h"

namespace lodewise::command {

namespace {

std::runtime_error fileFailure(std::string_view what, const ProgramError& error) {
  const std::string reason = error.detail().empty() ? std::string(errorText(error.number())) : error.detail();
  return std::runtime_error("cannot " + std::string(what) + ": " + reason);
}

}  // namespace

void saveChangedTruck(const std::string& folder, int recordNumber, const TruckRecord& before,
                      const TruckRecord& changed) {
  PosixFileSystem files(folder);
  try {
    // The locks the full-screen program holds for its run.
    const auto folderLock = files.lockFolder();
    if (!folderLock) throw FolderInUse();
    TruckFile trucks(std::make_unique<DataFile>(files, std::string{kTruckFileName}));
    DataFile& data = trucks.dataFile();
    if (!data.lockForRun()) throw FolderInUse();
    data.recover();
    trucks.refuseOversized();
    // The range is tested first, so a number outside the file is never read. Comparing the encoded
    // bytes covers the whole record as stored, whichever field changed.
    if (recordNumber < 1 || recordNumber > trucks.countTruckRecords() ||
        trucks.readTruckRecord(recordNumber).encode() != before.encode())
      throw std::runtime_error(std::string(kTruckFileName) + " changed since it was read; nothing was saved");
    TruckRecord saved = changed;
    // As the truck's screen does before it saves: the fuel cost stored with the figures.
    const PartialAnalysis analysis = computePartialAnalysis(saved);
    // When the fuel cost cannot be computed from these figures, the one the caller passed in is
    // stored unchanged.
    if (analysis.computed(&AnalysisTotals::annualFuelCost)) saved.annualFuelCost = analysis.totals.annualFuelCost;
    trucks.writeTruckRecord(saved, recordNumber);
  } catch (const ProgramError& error) {
    throw fileFailure("save trucknum.dat", error);
  }
}

}  // namespace lodewise::command
