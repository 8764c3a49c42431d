#include "fleet/fleet.h"

namespace lodewise {

void Fleet::load() {
  count_ = file_.countTruckRecords();
  if (count_ == 0) return;
  TruckRecord last;
  index_.loadTruckIndex(file_, count_, last);
}

void Fleet::add(const TruckRecord& record) {
  const int recordNumber = count_ + 1;
  file_.writeTruckRecord(record, recordNumber);
  count_ = recordNumber;
  index_.addTruckIndexEntry(record, recordNumber);
}

void Fleet::mark(int recordNumber) {
  file_.dataFile().requireSaveable();
  appendDeletionMark(files_, recordNumber);
}

void Fleet::dropMarks() { removeIfThere(files_, kDeletionListName); }

}  // namespace lodewise
