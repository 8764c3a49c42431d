#pragma once
// trucknum.dat: an array of 118-byte records numbered from 1, no header.

#include <memory>
#include <string>
#include <vector>

#include "store/data_file.h"
#include "store/file_system.h"
#include "core/truck_record.h"

namespace lodewise {

inline constexpr std::string_view kTruckFileName = "trucknum.dat";

// Raises 7, naming the file and its length, when it holds more than
// TruckFile::kMostRecords records: too large to be taken in memory.
void refuseOversizedTruckFile(std::string_view name, std::uint64_t size);

class TruckFile {
 public:
  // The most records a truck file may have for the program to take it: the
  // index holds every record in memory. A larger file is no truck file of
  // this program's (a damaged or foreign one) and is refused at start-up.
  static constexpr int kMostRecords = 32767;
  // The longest file taken: its records and a part of one.
  static constexpr std::uint64_t kMostBytes =
      static_cast<std::uint64_t>(kMostRecords) * TruckRecord::kSize + TruckRecord::kSize - 1;

  // Opens (creating it empty when missing) the file for the whole run. A file
  // that exists but may not be written is opened read-only, so its trucks can
  // still be looked up; saving then raises 70. A missing file that cannot be
  // created (a write-protected folder) raises 70.
  explicit TruckFile(FileSystem& files, std::string name = std::string{kTruckFileName});
  // The same over a data file already taken.
  explicit TruckFile(std::unique_ptr<DataFile> file);

  // See refuseOversizedTruckFile.
  void refuseOversized() { refuseOversizedTruckFile(name(), file_->size()); }

  // Whole records in the file; a trailing part of a record is not counted.
  // The count the program works with from then on: a save finds the file
  // changed when it no longer has that many records.
  int countTruckRecords();
  // Record n (from 1); beyond the end it reads as 118 zero bytes. A number
  // below 1 raises 63.
  TruckRecord readTruckRecord(int n);
  // Records first to first + count - 1 in one read, each as readTruckRecord
  // would give it (zeros beyond the end). A first below 1 raises 63.
  std::vector<TruckRecord> readTruckRecords(int first, int count);
  // Every whole record as the file stood after some completed save
  // (DataFile::readConsistently): never part of a save of a running copy.
  // A trailing part of a record is left out. It writes nothing.
  std::vector<TruckRecord> readRecordsConsistently();
  // The bytes of records first to first + count - 1 as the file holds them
  // (fewer at its end), undecoded: for a reader that needs only a part of
  // each record. A first below 1 raises 63.
  std::string readRecordBytes(int first, int count);
  // Writes record n durably in place, under the data file's journal; n =
  // count + 1 appends. The save is all or nothing across failures and
  // crashes and keeps the file's attributes (see DataFile). It raises, with
  // the file named, when the file may not be written (70), was removed or
  // replaced (75), or no longer has the records the program counted (75),
  // and an append when the file ends in part of a record (75); otherwise
  // with the system's error. A number below 1 or above count + 1 (a hole)
  // raises 63.
  void writeTruckRecord(const TruckRecord& record, int n);
  // Raises 75 when the file no longer has the number of records the program
  // counted (cut short or added to by another program while it ran); the
  // records it has otherwise.
  int requireCountUnchanged();
  // Raises 75, naming the file, when it ends in part of a record: a file
  // lodewise did not write so. It is shown as far as its whole records go,
  // but nothing is added to it, which would write over that part.
  void requireWholeRecords();
  // While closed, every operation raises 52.
  void close();

  const std::string& name() const { return file_->name(); }
  DataFile& dataFile() { return *file_; }

 private:
  int recordsInFile();

  std::unique_ptr<DataFile> file_;
  // The records the program knows of; -1 until it has counted them.
  int knownCount_ = -1;
};

}  // namespace lodewise
