#include "fleet/stored_fleet.h"

#include <algorithm>
#include <iostream>
#include <numeric>
#include <stdexcept>

#include "core/error.h"
#include "fleet/deletion_marks.h"
#include "store/deletion_list.h"
#include "store/data_file.h"
#include "store/data_snapshot.h"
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

StoredTruckReader::StoredTruckReader() = default;
StoredTruckReader::StoredTruckReader(StoredTruckReader&&) noexcept = default;
StoredTruckReader& StoredTruckReader::operator=(StoredTruckReader&&) noexcept = default;
StoredTruckReader::~StoredTruckReader() = default;

StoredTruckReader StoredFleet::truckReader(StoredTruckReader::Passes passes) const {
  StoredTruckReader reader;
  FileSystem* files = files_;
  if (files == nullptr) {
    reader.folder_ = std::make_unique<PosixFileSystem>(folder_);
    files = reader.folder_.get();
  }
  if (!files->exists(kTruckFileName)) return reader;
  withFileNamed("read trucknum.dat", [&] {
    reader.trucks_ = std::make_unique<TruckFile>(
        std::make_unique<DataFile>(*files, std::string{kTruckFileName}, DataFile::Access::readOnly));
    reader.trucks_->refuseOversized();
    // A file of one run is kept in memory; a longer one is copied.
    constexpr auto kOneRun = static_cast<std::uint64_t>(StoredTruckReader::kRecordsPerRun) * TruckRecord::kSize;
    reader.state_ = std::make_unique<DataSnapshot>(reader.trucks_->dataFile(), kOneRun,
                                                   passes == StoredTruckReader::Passes::onePass
                                                       ? DataSnapshot::Holding::always
                                                       : DataSnapshot::Holding::onlyWhereNoCopy);
    reader.count_ = static_cast<int>(reader.state_->size() / TruckRecord::kSize);
    for (const ProgramError& refused : reader.trucks_->dataFile().takeRefusals()) tell(notice_, refused);
    reader.marked_ = withFileNamed("read del.dat", [&] { return marksOf(*files, reader.count_, notice_); });
  });
  return reader;
}

std::string StoredTruckReader::run(int first, int count) {
  return withFileNamed("read trucknum.dat", [&] {
    return state_->readAt(static_cast<std::uint64_t>(first - 1) * TruckRecord::kSize,
                          static_cast<std::size_t>(count) * TruckRecord::kSize);
  });
}

StoredTruck StoredTruckReader::truckOf(int recordNumber, std::string_view bytes) const {
  return {recordNumber, TruckRecord::decode(bytes), marked_[static_cast<std::size_t>(recordNumber)]};
}

namespace {

// Record i of a run (from 0): its bytes, fewer or none where the file was cut short.
std::string_view recordOfRun(std::string_view run, std::size_t i) {
  const std::size_t at = i * TruckRecord::kSize;
  return at < run.size() ? run.substr(at, TruckRecord::kSize) : std::string_view{};
}

}  // namespace

void StoredTruckReader::eachTruck(const std::function<void(const StoredTruck&)>& take) {
  for (int first = 1; first <= count_; first += kRecordsPerRun) {
    const int many = std::min(kRecordsPerRun, count_ - first + 1);
    const std::string bytes = run(first, many);
    for (int i = 0; i < many; ++i) take(truckOf(first + i, recordOfRun(bytes, static_cast<std::size_t>(i))));
  }
}

void StoredTruckReader::eachNumber(const std::function<void(int, std::string_view)>& take) {
  for (int first = 1; first <= count_; first += kRecordsPerScan) {
    const int many = std::min(kRecordsPerScan, count_ - first + 1);
    const std::string bytes = run(first, many);
    for (int i = 0; i < many; ++i) {
      const std::string_view record = recordOfRun(bytes, static_cast<std::size_t>(i));
      if (record.size() >= TruckRecord::kNumberLength)
        take(first + i, storedTruckNumberKey(record));
      else
        take(first + i, truckNumberKeyOfRecord(record));
    }
  }
}

void StoredTruckReader::eachTruckAt(const std::vector<int>& recordNumbers,
                                    const std::function<void(const StoredTruck&)>& take) {
  for (const int n : recordNumbers)
    if (n < 1 || n > count_) throw std::logic_error("a truck asked for has no record");
  // A batch at a time: its records gathered from the runs in the order of
  // the file, then given out in the order asked for.
  std::string batch;
  std::vector<std::size_t> byPlace;
  for (std::size_t start = 0; start < recordNumbers.size(); start += kRecordsPerBatch) {
    const std::size_t many = std::min(kRecordsPerBatch, recordNumbers.size() - start);
    const auto numberOf = [&](std::size_t i) { return recordNumbers[start + i]; };
    byPlace.resize(many);
    std::iota(byPlace.begin(), byPlace.end(), std::size_t{0});
    std::sort(byPlace.begin(), byPlace.end(), [&](std::size_t a, std::size_t b) { return numberOf(a) < numberOf(b); });
    batch.assign(many * TruckRecord::kSize, '\0');
    std::string bytes;
    int runFirst = 0;
    int runCount = 0;
    std::vector<std::size_t> length(many, TruckRecord::kSize);
    for (const std::size_t i : byPlace) {
      const int n = numberOf(i);
      if (n < runFirst || n >= runFirst + runCount) {
        runFirst = n;
        runCount = std::min(kRecordsPerRun, count_ - n + 1);
        bytes = run(runFirst, runCount);
      }
      const std::string_view record = recordOfRun(bytes, static_cast<std::size_t>(n - runFirst));
      std::copy(record.begin(), record.end(), batch.begin() + static_cast<std::ptrdiff_t>(i * TruckRecord::kSize));
      length[i] = record.size();
    }
    const std::string_view all(batch);
    for (std::size_t i = 0; i < many; ++i)
      take(truckOf(numberOf(i), all.substr(i * TruckRecord::kSize, length[i])));
  }
}

std::optional<StoredTruck> StoredTruckReader::findTruck(std::string_view number) {
  const std::string key = truckNumberKey(number);
  if (key.empty()) return std::nullopt;
  for (int first = 1; first <= count_; first += kRecordsPerScan) {
    const int many = std::min(kRecordsPerScan, count_ - first + 1);
    const std::string bytes = run(first, many);
    for (int i = 0; i < many; ++i) {
      const std::string_view record = recordOfRun(bytes, static_cast<std::size_t>(i));
      const bool match = record.size() >= TruckRecord::kNumberLength ? storedTruckNumberKey(record) == key
                                                                     : truckNumberKeyOfRecord(record) == key;
      if (match) return truckOf(first + i, record);
    }
  }
  return std::nullopt;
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
