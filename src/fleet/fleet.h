#pragma once
// The stored trucks of one run of the full-screen program, over the truck
// file taken for the run: what the screens do with them, without a screen
// or a terminal. The truck-number index and the record count live here and
// change only once what changed them is on the disk.
//
// The command line reaches the same files one command at a time through
// StoredFleet (fleet/stored_fleet.h); both read del.dat's marks through
// fleet/deletion_marks.h and purge through store/purge.h.

#include <optional>
#include <string_view>
#include <vector>

#include "core/truck_record.h"
#include "fleet/deletion_marks.h"
#include "fleet/truck_list.h"
#include "store/deletion_list.h"
#include "store/file_system.h"
#include "store/purge.h"
#include "store/truck_file.h"
#include "store/truck_index.h"

namespace lodewise {

class Fleet {
 public:
  Fleet(FileSystem& files, TruckFile file) : files_(files), file_(std::move(file)) {}

  // At start-up, before anything is read: a purge that a crash cut short is
  // finished or undone, while the journal of one made in place still tells
  // of it (see finishInterruptedPurge). What another user put under the
  // purge's names is given back, to be told of.
  std::vector<ProgramError> finishPurge() { return finishInterruptedPurge(files_, file_); }
  // Then a save in place that a crash cut short is rolled back (true when
  // one was).
  bool recoverSave() { return file_.dataFile().recover(); }
  // Then the records are counted and indexed.
  void load() {
    countRecords();
    indexRecords();
  }
  // The two halves of load: the count, which the first screen needs (a
  // full file is told of at choice 1), and the index, which nothing needs
  // before the first key is read.
  void countRecords();
  void indexRecords();

  // The records the program knows of, and whether new-truck entry may add
  // no more: the index has no room past its capacity.
  int count() const { return count_; }
  bool full() const { return count_ >= TruckIndex::kCapacity; }

  // The record number of the truck whose number is `typed` as the record
  // stores it (TruckIndex::findTruck), its record read into `found`;
  // nothing, `found` untouched, when no truck has that number.
  std::optional<int> find(std::string_view typed, TruckRecord& found) {
    return index_.findTruck(typed, file_, found);
  }
  TruckRecord read(int recordNumber) { return file_.readTruckRecord(recordNumber); }
  // A stored truck saved again in place (TruckFile::writeTruckRecord).
  void change(const TruckRecord& record, int recordNumber) { file_.writeTruckRecord(record, recordNumber); }
  // A new truck appended as the next record and entered in the index; a
  // write that fails raises and changes neither the count nor the index.
  void add(const TruckRecord& record);

  // Record `recordNumber` marked for deletion at the exit (appended to
  // del.dat); refused first when the truck file may not be written, since
  // the purge could not act on the mark. Whether the disk confirmed it.
  Durability mark(int recordNumber);
  // Whether del.dat names a truck to purge at the exit.
  bool hasMarks() { return firstDeletionMark(files_) != 0; }
  // Why del.dat is not used (another user's, too large to be a list of
  // marks); nothing when it may be, or there is none.
  std::optional<ProgramError> marksRefusal() { return deletionListRefusal(files_); }
  // The marks as a list shows them (shownDeletionMarks).
  DeletionMarks marks() { return shownDeletionMarks(files_, count_); }
  // del.dat removed, the marks kept from the purge; a failure is not raised.
  // A refused one is not the program's: it stays.
  void dropMarks();

  // Every truck with its figures and mark, in the order of the index, and
  // the fleet's sums.
  TruckList list(const DeletionMarks& marks) { return loadTruckList(file_, index_, count_, marks); }

  // See purgeMarkedRecords: the index and the count still describe the old
  // file afterwards, as the program ends right after.
  PurgeResult purge() { return purgeMarkedRecords(files_, file_); }

  TruckFile& file() { return file_; }

 private:
  FileSystem& files_;
  TruckFile file_;
  TruckIndex index_;
  int count_ = 0;
};

}  // namespace lodewise
