#include "fleet/stored_fleet.h"

#include "core/error.h"
#include "fleet/deletion_marks.h"
#include "store/data_file.h"
#include "store/posix_file_system.h"
#include "store/run_files.h"
#include "store/truck_file.h"

namespace lodewise {

namespace {

// A failure of the files, named with the file and the system's reason.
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

// The truck file's records as they stood after some completed save, and the
// marks of its records.
std::vector<StoredTruck> storedTrucks(FileSystem& files, TruckFile& trucks) {
  trucks.refuseOversized();
  std::vector<TruckRecord> records = trucks.readRecordsConsistently();
  const int count = static_cast<int>(records.size());
  const std::vector<bool> marked = withFileNamed("read del.dat", [&] { return deletionMarksOf(files, count); });
  std::vector<StoredTruck> stored;
  stored.reserve(records.size());
  for (int n = 1; n <= count; ++n)
    stored.push_back({n, std::move(records[static_cast<std::size_t>(n - 1)]), marked[static_cast<std::size_t>(n)]});
  return stored;
}

}  // namespace

const StoredTruck* findStoredTruck(const std::vector<StoredTruck>& trucks, std::string_view number) {
  const std::string key = truckNumberKey(number);
  if (key.empty()) return nullptr;
  for (const StoredTruck& truck : trucks)
    if (truckNumberKey(truck.record.truckNumber) == key) return &truck;
  return nullptr;
}

FolderInUse::FolderInUse() : std::runtime_error(std::string{kFilesInUseMessage}) {}

std::vector<StoredTruck> StoredFleet::readTrucks() const {
  PosixFileSystem files(folder_);
  if (!files.exists(kTruckFileName)) return {};
  return withFileNamed("read trucknum.dat", [&] {
    TruckFile trucks(std::make_unique<DataFile>(files, std::string{kTruckFileName}, DataFile::Access::readOnly));
    return storedTrucks(files, trucks);
  });
}

void StoredFleet::addTrucks(
    const std::function<std::vector<TruckRecord>(const std::vector<StoredTruck>&)>& choose) const {
  PosixFileSystem files(folder_);
  // The locks the full-screen program takes: on the folder and on the truck
  // file itself, whatever names reach it. Held, no copy runs on these files,
  // and none starts until the trucks are in.
  const auto folderLock = withFileNamed("lock the folder", [&] { return files.lockFolder(); });
  if (!folderLock) throw FolderInUse();
  TruckFile trucks(withFileNamed("open trucknum.dat",
                                 [&] { return std::make_unique<DataFile>(files, std::string{kTruckFileName}); }));
  DataFile& data = trucks.dataFile();
  if (!withFileNamed("lock trucknum.dat", [&] { return data.lockForRun(); })) throw FolderInUse();
  // A save that a crash cut short is undone before anything is added.
  withFileNamed("put trucknum.dat right", [&] { data.recover(); });
  const std::vector<StoredTruck> stored = withFileNamed("read trucknum.dat", [&] { return storedTrucks(files, trucks); });
  const std::uint64_t size = withFileNamed("read trucknum.dat", [&] { return data.size(); });
  if (size % TruckRecord::kSize != 0)
    throw std::runtime_error(std::string(kTruckFileName) + " ends in part of a record; nothing was added");
  const std::vector<TruckRecord> added = choose(stored);
  if (added.empty()) return;
  std::string bytes;
  for (const TruckRecord& record : added) bytes += record.encode();
  // All or nothing, durably, in place under the file's journal: the file
  // keeps its mode, owner and links.
  withFileNamed("write trucknum.dat", [&] { data.write(size, bytes); });
}

}  // namespace lodewise
