#pragma once
// The commands' one way to the data files of a folder: read every stored
// truck with its deletion mark, and add trucks. Whatever lies under it must
// give these guarantees:
// - readTrucks is a consistent picture of the file: every record whole, as
//   it stood after some completed save, never part of a record being
//   written, even while the full-screen program saves in the same folder.
//   It writes nothing and creates no file.
// - addTrucks adds all the trucks or none, in one durable step: when it
//   returns they are on the disk; after a crash at any moment the file holds
//   the old trucks or the old and all the new ones. It is refused
//   (FolderInUse), changing nothing, while the full-screen program or
//   another writer uses the folder; while it holds the folder, no other
//   copy of lodewise can start in it.

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <string>
#include <string_view>
#include <vector>

#include "core/truck_record.h"
#include "store/file_system.h"

namespace lodewise {

struct StoredTruck {
  int recordNumber = 0;  // from 1, in the order the trucks were added
  TruckRecord record;
  bool markedForDeletion = false;
};

// The first truck, in record order, whose number is `number` as the record
// stores it (truckNumberKey: trailing blanks do not count, leading ones and
// letter case do); nothing when none is, or `number` is no number at all.
const StoredTruck* findStoredTruck(const std::vector<StoredTruck>& trucks, std::string_view number);

// The folder is held by a running copy of lodewise.
class FolderInUse : public std::runtime_error {
 public:
  FolderInUse();
};

// A change of stored trucks and new ones in one save (changeTrucks).
struct TruckChanges {
  std::vector<StoredTruck> rewritten;  // each at its recordNumber
  std::vector<TruckRecord> added;
};

class TruckFile;
class DataSnapshot;

// The stored trucks of a folder read a run of records at a time, for the
// commands that go through every truck of a file of any size: no more than
// a run of records (a scan's, a batch's for eachTruckAt) is held at once.
// Every pass of a reader sees one state of the file, the one it had when
// the reader was made: every truck whole and as it stood after some
// completed save, none of a save made since. A file larger than a run is
// copied for that into a file that has no name, so that a save of the
// full-screen program never waits on the reader's output; where no such
// file can be made, the reader holds the data lock while it lives (see
// DataSnapshot). Failures of the files raise std::runtime_error, as
// readTrucks does.
class StoredTruckReader {
 public:
  // Records read at a time: about one piece of the file.
  static constexpr int kRecordsPerRun = static_cast<int>(kPieceSize / TruckRecord::kSize);
  // Records eachTruckAt gathers before it gives them out.
  static constexpr std::size_t kRecordsPerBatch = 8192;
  // Records read at a time by eachNumber and findTruck, whose callers keep
  // little of what they see: a look-up over the largest file in 32 reads,
  // each into the same memory again (about 120 KB, under the size the
  // allocator maps afresh, whose pages each cost a fault).
  static constexpr int kRecordsPerScan = 1024;

  // How a reader keeps its state of the file: `severalPasses` as above;
  // `onePass`, for a reader that makes one pass and writes only after it,
  // holds the data lock while it lives and copies nothing.
  enum class Passes { severalPasses, onePass };

  StoredTruckReader(StoredTruckReader&&) noexcept;
  StoredTruckReader& operator=(StoredTruckReader&&) noexcept;
  ~StoredTruckReader();

  // The whole records of the file when the reading began: the trucks read.
  int count() const { return count_; }
  // Each truck in record order.
  void eachTruck(const std::function<void(const StoredTruck&)>& take);
  // Each record's number as the record stores it (storedTruckNumberKey), in
  // record order, with its record number; no record is decoded.
  void eachNumber(const std::function<void(int recordNumber, std::string_view number)>& take);
  // The trucks of these record numbers (each from 1 to count()), in the
  // order given: for a listing in an order of its own, which sorts record
  // numbers by keys worked out before.
  void eachTruckAt(const std::vector<int>& recordNumbers, const std::function<void(const StoredTruck&)>& take);
  // As findStoredTruck over every truck; only the match is decoded.
  std::optional<StoredTruck> findTruck(std::string_view number);

 private:
  friend class StoredFleet;
  StoredTruckReader();
  std::string run(int first, int count);
  StoredTruck truckOf(int recordNumber, std::string_view bytes) const;

  std::unique_ptr<FileSystem> folder_;  // the folder's files, when the reader opened them
  std::unique_ptr<TruckFile> trucks_;   // none: there is no truck file
  std::unique_ptr<DataSnapshot> state_;  // the state read, while there are trucks_
  std::vector<bool> marked_;
  int count_ = 0;
};

class StoredFleet {
 public:
  // Told what was found beside the data and not believed (another user's
  // journal or marks, a damaged journal, a list of marks too large to be
  // one), a message at a time ("trucknum.dat-journal: belongs to ...").
  using Notice = std::function<void(std::string_view message)>;

  // Without a notice, each message goes to standard error as it stands,
  // after "lodewise: ".
  explicit StoredFleet(std::string folder, Notice notice = {});
  // Over files of the caller's (an in-memory folder, say), which must outlive it.
  explicit StoredFleet(FileSystem& files, Notice notice = {});

  // Every truck in record order; none when there is no truck file. A
  // journal or del.dat that is not believed is told and left out: the file
  // is read as it is, no truck marked.
  std::vector<StoredTruck> readTrucks() const;
  // The same trucks, read a run at a time (see StoredTruckReader). What was
  // not believed is told, and an oversized file refused, before it returns.
  StoredTruckReader truckReader(StoredTruckReader::Passes passes = StoredTruckReader::Passes::severalPasses) const;

  // With the folder held: `choose` sees the stored trucks and gives the
  // records to add (none: nothing is written). What it raises passes up,
  // with nothing written. A journal beside the truck file that is not
  // believed refuses the addition before anything is read.
  void addTrucks(const std::function<std::vector<TruckRecord>(const std::vector<StoredTruck>&)>& choose) const;
  // As addTrucks, and the stored trucks `choose` gives are rewritten at
  // their record numbers in the same one change under the journal: after a
  // crash at any moment every truck is as before or every truck as after.
  void changeTrucks(const std::function<TruckChanges(const std::vector<StoredTruck>&)>& choose) const;

 private:
  std::string folder_;
  Notice notice_;
  FileSystem* files_ = nullptr;
};

}  // namespace lodewise
