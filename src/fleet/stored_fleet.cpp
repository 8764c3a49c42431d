#include "fleet/stored_fleet.h"

#include <algorithm>
#include <iostream>
#include <stdexcept>

#include "core/error.h"
#include "fleet/deletion_marks.h"
#include "store/deletion_list.h"
#include "store/data_file.h"
#include "store/posix_file_system.h"
#include "store/run_files.h"
#include "store/truck_file.h"

namespace lodewise {

namespace {

using Notice = StoredFleet::Notice;

void tell(const Notice& notice, const ProgramError& refused) { notice(refused.message()); }

// A failure of the files, named with the file and the system's reason;
// a file at fault beside the one named (a journal, a link) is named too.
template <class Step>
decltype(auto) withFileNamed(std::string_view what, Step&& step) {
  try {
    return step();
  } catch (const ProgramError& error) {
    std::string reason(errorText(error.number()));
    if (!error.detail().empty()) reason = error.detail();
    const std::string& subject = error.subject();
    const bool otherFile = !subject.empty() && !std::string_view{what}.ends_with(" " + subject);
    throw std::runtime_error("cannot " + std::string(what) + ": " + (otherFile ? subject + ": " : "") + reason);
  }
}

// Whether del.dat marks each record; none marked when it may not be
// believed (told), or there is none.
std::vector<bool> marksOf(FileSystem& files, int count, const Notice& notice) {
  if (const auto refused = deletionListRefusal(files)) {
    tell(notice, *refused);
    return std::vector<bool>(static_cast<std::size_t>(count) + 1, false);
  }
  return deletionMarksOf(files, count);
}

// The truck file's records as they stood after some completed save, and the
// marks of its records. What was not believed beside them is told.
std::vector<StoredTruck> storedTrucks(FileSystem& files, TruckFile& trucks, const Notice& notice) {
  trucks.refuseOversized();
  std::vector<TruckRecord> records = trucks.readRecordsConsistently();
  for (const ProgramError& refused : trucks.dataFile().takeRefusals()) tell(notice, refused);
  const int count = static_cast<int>(records.size());
  const std::vector<bool> marked = withFileNamed("read del.dat", [&] { return marksOf(files, count, notice); });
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

namespace {

StoredFleet::Notice toStandardError(StoredFleet::Notice notice) {
  if (notice) return notice;
  return [](std::string_view message) { std::cerr << "lodewise: " << message << '\n'; };
}

}  // namespace

StoredFleet::StoredFleet(std::string folder, Notice notice)
    : folder_(std::move(folder)), notice_(toStandardError(std::move(notice))) {}

StoredFleet::StoredFleet(FileSystem& files, Notice notice)
    : notice_(toStandardError(std::move(notice))), files_(&files) {}

FolderInUse::FolderInUse() : std::runtime_error(std::string{kFilesInUseMessage}) {}

std::vector<StoredTruck> StoredFleet::readTrucks() const {
  PosixFileSystem folder(folder_);
  FileSystem& files = files_ ? *files_ : folder;
  if (!files.exists(kTruckFileName)) return {};
  return withFileNamed("read trucknum.dat", [&] {
    TruckFile trucks(std::make_unique<DataFile>(files, std::string{kTruckFileName}, DataFile::Access::readOnly));
    return storedTrucks(files, trucks, notice_);
  });
}

void StoredFleet::addTrucks(
    const std::function<std::vector<TruckRecord>(const std::vector<StoredTruck>&)>& choose) const {
  changeTrucks([&](const std::vector<StoredTruck>& stored) { return TruckChanges{{}, choose(stored)}; });
}

void StoredFleet::changeTrucks(const std::function<TruckChanges(const std::vector<StoredTruck>&)>& choose) const {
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
  // A save that a crash cut short is undone before anything is changed; a
  // journal that is not believed stops it here, named.
  withFileNamed("put trucknum.dat right", [&] { data.recover(); });
  withFileNamed("write trucknum.dat", [&] { data.requireSaveable(); });
  const std::vector<StoredTruck> stored =
      withFileNamed("read trucknum.dat", [&] { return storedTrucks(files, trucks, notice_); });
  const std::uint64_t size = withFileNamed("read trucknum.dat", [&] { return data.size(); });
  if (size % TruckRecord::kSize != 0)
    throw std::runtime_error(std::string(kTruckFileName) + " ends in part of a record; nothing was added");
  const TruckChanges changes = choose(stored);
  if (changes.rewritten.empty() && changes.added.empty()) return;
  // One range, from the first rewritten record to the new end; the records
  // between that do not change keep their own bytes.
  std::uint64_t first = size;
  for (const StoredTruck& truck : changes.rewritten) {
    if (truck.recordNumber < 1 || static_cast<std::size_t>(truck.recordNumber) > stored.size())
      throw std::logic_error("a rewritten truck has no record");
    first = std::min<std::uint64_t>(first, static_cast<std::uint64_t>(truck.recordNumber - 1) * TruckRecord::kSize);
  }
  std::string bytes;
  for (std::size_t n = first / TruckRecord::kSize; n < stored.size(); ++n) bytes += stored[n].record.encode();
  for (const StoredTruck& truck : changes.rewritten)
    bytes.replace(static_cast<std::size_t>(truck.recordNumber - 1) * TruckRecord::kSize - static_cast<std::size_t>(first),
                  TruckRecord::kSize, truck.record.encode());
  for (const TruckRecord& record : changes.added) bytes += record.encode();
  // All or nothing, durably, in place under the file's journal: the file
  // keeps its mode, owner and links.
  withFileNamed("write trucknum.dat", [&] { data.write(first, bytes); });
}

}  // namespace lodewise
