#pragma once
// The purge at the exit: trucknum.dat written again without the trucks
// marked in del.dat.

#include <string>
#include <string_view>

#include "store/file_system.h"
#include "store/truck_file.h"

namespace lodewise {

inline constexpr std::string_view kPurgeWorkFileName = "trucknum.bak";
// Where del.dat is put while trucknum.dat is being replaced, so that the
// marks can never be applied a second time to the renumbered records.
inline constexpr std::string_view kSetAsideListName = "del.bak";

// The purge's work file for a truck file: trucknum.bak beside the file
// itself, named after it ("trucks.dat" has "trucks.bak"), so that the rename
// that puts it in place stays in one folder.
std::string purgeWorkFileFor(std::string_view truckFileName);

struct PurgeResult {
  int recordsBefore = 0;
  int recordsAfter = 0;
  // Not 0 when the trucks are gone from trucknum.dat but the disk did not
  // confirm that the change is on it (the folder could not be synced): the
  // number of that error.
  int unconfirmedError = 0;
};

// Writes the records that are not marked, in their order, as trucknum.dat's
// new content; del.dat is gone afterwards. Whatever the caller keeps of the
// old file (its index, its count) is left describing it: the program ends
// right after.
//
// The file stays the user's: where the new file can be given the old one's
// mode, owner and group and the file has no other names, the records go to
// trucknum.bak beside it, which is made durable and put in its place by one
// rename; otherwise (a file with other names, an owner this process cannot
// give) the file is rewritten in place under its journal. Either way a crash
// at any moment leaves the old file or the new one, and the marks stay until
// the new one is in place (finishInterruptedPurge puts them back).
//
// A file that may not be written, or that was removed or replaced while the
// program ran, is not touched: the error is raised and the marks are kept.
// When a step before the new content is in place fails, nothing has
// changed: trucknum.dat is as it was, del.dat is kept (as far as it can be
// put back) and the work file is removed; the error is raised. Once the new
// content is in place the purge has happened, and later failures are not raised.
PurgeResult purgeMarkedRecords(FileSystem& files, TruckFile& truckFile);

// At start-up, after the truck file's own journal was dealt with (`undone`:
// a save in place was rolled back): a purge that a crash cut short is
// finished or undone, decided by the work files it left. The marks set
// aside come back to del.dat unless the new content was in place; the work
// file goes.
void finishInterruptedPurge(FileSystem& files, TruckFile& truckFile, bool undone);

}  // namespace lodewise
