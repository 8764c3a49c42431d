/*
 * Takes the folder lock and then the truck file's own, repairs the file, reads it whole and hands
 * the decoded trucks to the caller's function, whose answer goes out as one write. Recovery has to
 * come before the size and the bytes are read, and the locks before recovery, so that the record
 * numbers given to the caller still hold when the write is made. A ProgramError from a wrapped
 * step leaves as a runtime_error that says which action failed.
 */
#include "fleet/truck_changes.h"

#include <algorithm>

#include "core/error.h"
#include "store/data_file.h"
#include "store/deletion_list.h"
#include "store/posix_file_system.h"
#include "store/run_files.h"
#include "store/truck_file.h"

namespace lodewise::command {

namespace {

// Passes the step's result through as it is, references included, which is why it returns
// decltype(auto). The error's own detail is preferred to the general text of its number.
template <class Step>
decltype(auto) withFileNamed(std::string_view what, Step&& step) {
  try {
    return step();
  } catch (const ProgramError& error) {
    std::string reason(errorText(error.number()));
    if (!error.detail().empty()) reason = error.detail();
    throw std::runtime_error("cannot " + std::string(what) + ": " + reason);
  }
}

}  // namespace

void changeStoredTrucks(const std::string& folder,
                        const std::function<TruckChanges(const std::vector<StoredTruck>&)>& choose) {
  PosixFileSystem files(folder);
  // The same locks as every other save: the folder and the truck file itself.
  const auto folderLock = withFileNamed("lock the folder", [&] { return files.lockFolder(); });
  if (!folderLock) throw FolderInUse();
  TruckFile trucks(withFileNamed("open trucknum.dat",
                                 [&] { return std::make_unique<DataFile>(files, std::string{kTruckFileName}); }));
  DataFile& data = trucks.dataFile();
  if (!withFileNamed("lock trucknum.dat", [&] { return data.lockForRun(); })) throw FolderInUse();
  withFileNamed("put trucknum.dat right", [&] { data.recover(); });
  withFileNamed("read trucknum.dat", [&] { trucks.refuseOversized(); });
  const std::uint64_t size = withFileNamed("read trucknum.dat", [&] { return data.size(); });
  if (size % TruckRecord::kSize != 0)
    throw std::runtime_error(std::string(kTruckFileName) + " ends in part of a record; nothing was changed");
  // Read here, under the locks: what `choose` sees is what is changed.
  const std::string bytes = withFileNamed("read trucknum.dat", [&] { return data.readAt(0, size); });
  const std::size_t count = bytes.size() / TruckRecord::kSize;
  // Indexed by record number, which starts at 1, so slot 0 stays unused: 3 records need 4 slots.
  // Without a deletion list no truck is marked.
  std::vector<bool> marked(count + 1, false);
  if (files.exists(kDeletionListName)) {
    try {
      marked = markedRecords(files, static_cast<int>(count));
    } catch (const ProgramError& error) {
      // A list that vanished after the exists test counts as no marks; any other error ends the
      // change before the caller's function runs.
      if (error.number() != err::fileNotFound) throw std::runtime_error("cannot read del.dat: " + std::string(errorText(error.number())));
    }
  }
  std::vector<StoredTruck> stored;
  stored.reserve(count);
  for (std::size_t i = 0; i < count; ++i)
    stored.push_back({static_cast<int>(i + 1),
                      TruckRecord::decode(std::string_view(bytes).substr(i * TruckRecord::kSize, TruckRecord::kSize)),
                      marked[i + 1]});

  TruckChanges changes = choose(stored);
  if (changes.rewritten.empty() && changes.added.empty()) return;
  // One range from the first rewritten record to the new end: the records
  // between that do not change are written with their own bytes.
  std::uint64_t first = size;
  // Every number is checked before anything is written. Rewriting records 4 and 2 makes the range
  // start at 1 * kSize, where record 2 begins.
  for (const StoredTruck& truck : changes.rewritten) {
    if (truck.recordNumber < 1 || static_cast<std::size_t>(truck.recordNumber) > count)
      throw std::logic_error("a rewritten truck has no record");
    first = std::min<std::uint64_t>(first, static_cast<std::uint64_t>(truck.recordNumber - 1) * TruckRecord::kSize);
  }
  // With additions only, first is still the file's size, so this is empty and the write is a plain
  // append.
  std::string range = bytes.substr(static_cast<std::size_t>(first));
  for (const StoredTruck& truck : changes.rewritten)
    range.replace(static_cast<std::size_t>(truck.recordNumber - 1) * TruckRecord::kSize - static_cast<std::size_t>(first),
                  TruckRecord::kSize, truck.record.encode());
  for (const TruckRecord& record : changes.added) range += record.encode();
  withFileNamed("write trucknum.dat", [&] { data.write(first, range); });
}

}  // namespace lodewise::command
