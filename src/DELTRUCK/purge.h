#pragma once
// The purge at the exit: trucknum.dat written again without the trucks
// marked in del.dat.

#include "data/session.h"

namespace lodewise {

inline constexpr std::string_view kPurgeWorkFileName = "trucknum.bak";
// Where del.dat is put while trucknum.dat is being replaced, so that the
// marks can never be applied a second time to the renumbered records.
inline constexpr std::string_view kSetAsideListName = "del.bak";

struct PurgeResult {
  int recordsBefore = 0;
  int recordsAfter = 0;
  // Not 0 when the trucks are gone from trucknum.dat but the disk did not
  // confirm that the change is on it (the folder could not be synced): the
  // number of that error.
  int unconfirmedError = 0;
};

// Writes the records that are not marked, in their order, to trucknum.bak,
// makes it durable and puts it in place of trucknum.dat in one atomic
// rename; del.dat is gone afterwards. The session's truck file is closed
// for the rename and opened again on the new file; the index and
// recordCount are left describing the old file, since the program ends
// right after.
//
// At every moment, a crash included, trucknum.dat is whole: the old file or
// the new one. When a step before the rename fails, nothing has changed:
// trucknum.dat is as it was, del.dat is kept (as far as it can be put back)
// and trucknum.bak is removed; the error is raised. Once the rename is
// done the purge has happened, and later failures are not raised.
PurgeResult purgeMarkedRecords(Session& session);

}  // namespace lodewise
