/*
 * Keeps the record count and the index in step with the truck file; countRecords must run before
 * indexRecords, which relies on count_.
 */
#include "fleet/fleet.h"

namespace lodewise {

void Fleet::countRecords() { count_ = file_.countTruckRecords(); }

void Fleet::indexRecords() {
  if (count_ == 0) return;
  TruckRecord last;
  index_.loadTruckIndex(file_, count_, last);
}

void Fleet::add(const TruckRecord& record) {
  const int recordNumber = count_ + 1;
  // Written first, so a write that raises leaves count_ and index_ as they were.
  file_.writeTruckRecord(record, recordNumber);
  count_ = recordNumber;
  index_.addTruckIndexEntry(record, recordNumber);
}

Durability Fleet::mark(int recordNumber) {
  file_.dataFile().requireSaveable();
  return appendDeletionMark(files_, recordNumber);
}

void Fleet::dropMarks() { removeDeletionList(files_); }

}  // namespace lodewise
