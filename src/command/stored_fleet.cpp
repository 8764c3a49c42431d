#include "command/stored_fleet.h"

#include <set>

#include "console/error.h"
#include "console/number_text.h"
#include "data/posix_file_system.h"
#include "data/truck_file.h"

namespace lodewise::command {

namespace {

constexpr std::string_view kMarksFileName = "del.dat";

// The record numbers in del.dat; none when there is no such file.
std::set<int> markedRecords(FileSystem& files) {
  std::set<int> marked;
  if (!files.exists(kMarksFileName)) return marked;
  FileNumberReader reader(readWholeFile(files, kMarksFileName));
  while (!reader.atEnd()) marked.insert(static_cast<int>(roundToWhole(reader.readFileNumber())));
  return marked;
}

// The truck file's bytes, read in one piece: today's saves replace it by a
// rename or append whole records, so one read sees whole records only (a
// trailing part of an append in progress is not a record and is left out).
std::string truckFileBytes(FileSystem& files) {
  if (!files.exists(kTruckFileName)) return {};
  return readWholeFile(files, kTruckFileName);
}

std::vector<StoredTruck> decodeTrucks(std::string_view bytes, const std::set<int>& marked) {
  std::vector<StoredTruck> trucks;
  const std::size_t count = bytes.size() / TruckRecord::kSize;
  trucks.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    StoredTruck truck;
    truck.recordNumber = static_cast<int>(i + 1);
    truck.record = TruckRecord::decode(bytes.substr(i * TruckRecord::kSize, TruckRecord::kSize));
    truck.markedForDeletion = marked.contains(truck.recordNumber);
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

}  // namespace

FolderInUse::FolderInUse()
    : std::runtime_error("lodewise is already running in this folder; only one copy can use its files at a time") {}

std::vector<StoredTruck> StoredFleet::readTrucks() const {
  PosixFileSystem files(folder_);
  const std::string bytes = withFileNamed("read trucknum.dat", [&] { return truckFileBytes(files); });
  return decodeTrucks(bytes, withFileNamed("read del.dat", [&] { return markedRecords(files); }));
}

void StoredFleet::addTrucks(
    const std::function<std::vector<TruckRecord>(const std::vector<StoredTruck>&)>& choose) const {
  PosixFileSystem files(folder_);
  // The folder lock of the full-screen program: held, no copy of it runs
  // here, and none starts until the trucks are in.
  if (!withFileNamed("lock the folder", [&] { return files.lockFolder(); })) throw FolderInUse();
  std::string bytes = withFileNamed("read trucknum.dat", [&] { return truckFileBytes(files); });
  if (bytes.size() % TruckRecord::kSize != 0)
    throw std::runtime_error(std::string(kTruckFileName) + " ends in part of a record; nothing was added");
  const std::vector<TruckRecord> added =
      choose(decodeTrucks(bytes, withFileNamed("read del.dat", [&] { return markedRecords(files); })));
  if (added.empty()) return;
  for (const TruckRecord& record : added) bytes += record.encode();
  // All or nothing, durably: the whole file is written beside the old one,
  // synced and renamed over it.
  withFileNamed("write trucknum.dat", [&] { writeWholeFile(files, kTruckFileName, bytes); });
}

}  // namespace lodewise::command
