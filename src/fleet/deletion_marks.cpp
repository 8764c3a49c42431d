/*
 * Turns del.dat into one mark per record, in a form that raises read failures and a form that
 * answers a ProgramError with no marks.
 */
#include "fleet/deletion_marks.h"

#include "core/error.h"
#include "store/deletion_list.h"

namespace lodewise {

std::vector<bool> deletionMarksOf(FileSystem& files, int count) {
  try {
    return markedRecords(files, count);
  } catch (const ProgramError& error) {
    // Only a missing list counts as an empty one.
    if (error.number() == err::fileNotFound) return markedRecords({}, count);
    throw;
  }
}

DeletionMarks shownDeletionMarks(FileSystem& files, int count) {
  try {
    return deletionMarksOf(files, count);
  } catch (const ProgramError&) {
    return std::nullopt;
  }
}

}  // namespace lodewise
