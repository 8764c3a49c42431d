#include "fleet/stored_fleet.h"

#include "store/deletion_list.h"
#include "core/error.h"
#include "store/data_file.h"
#include "store/posix_file_system.h"
#include "store/run_files.h"
#include "store/truck_file.h"

namespace lodewise::command {

namespace {

// Whether del.dat marks each record; none marked when there is no list.
std::vector<bool> marksOf(FileSystem& files, int count) {
  if (!files.exists(kDeletionListName)) return std::vector<bool>(static_cast<std::size_t>(count) + 1, false);
  try {
    return markedRecords(files, count);
  } catch (const ProgramError& error) {
    // A link under the list's name is no list of the program's.
    if (error.number() == err::fileNotFound) return std::vector<bool>(static_cast<std::size_t>(count) + 1, false);
    throw;
  }
}

std::vector<StoredTruck> decodeTrucks(std::string_view bytes, const std::vector<bool>& marked) {
  std::vector<StoredTruck> trucks;
  const std::size_t count = bytes.size() / TruckRecord::kSize;
  trucks.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    StoredTruck truck;
    truck.recordNumber = static_cast<int>(i + 1);
    truck.record = TruckRecord::decode(bytes.substr(i * TruckRecord::kSize, TruckRecord::kSize));
    truck.markedForDeletion = marked[i + 1];
    trucks.push_back(std::move(truck));
  }
  return trucks;
}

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

// The truck file's bytes as they stood after some completed save, and the
// marks of its records.
std::vector<StoredTruck> storedTrucks(FileSystem& files, TruckFile& trucks) {
  trucks.refuseOversized();
  const std::string bytes = trucks.dataFile().readConsistently();
  const int count = static_cast<int>(bytes.size() / TruckRecord::kSize);
  return decodeTrucks(bytes, withFileNamed("read del.dat", [&] { return marksOf(files, count); }));
}

}  // namespace

FolderInUse::FolderInUse() : std::runtime_error(std::string{kFilesInUseMessage}) {}

std::vector<StoredTruck> StoredFleet::readTrucks() const {
  PosixFileSystem folder(folder_);
  FileSystem& files = files_ ? *files_ : folder;
  if (!files.exists(kTruckFileName)) return {};
  return withFileNamed("read trucknum.dat", [&] {
    TruckFile trucks(std::make_unique<DataFile>(files, std::string{kTruckFileName}, DataFile::Access::readOnly));
    return storedTrucks(files, trucks);
  });
}

void StoredFleet::addTrucks(
    const std::function<std::vector<TruckRecord>(const std::vector<StoredTruck>&)>& choose) const {
  PosixFileSystem folder(folder_);
  FileSystem& files = files_ ? *files_ : folder;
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

}  // namespace lodewise::command
