/*
 * Reads the marks, taking a missing del.dat as an empty deletion list and any other ProgramError
 * as marks unknown.
 */
#include "tui/truck_list/marked_records.h"

#include "store/deletion_list.h"
#include "core/error.h"

namespace lodewise {

DeletionMarks readMarkedRecords(Session& session) {
  try {
    return markedRecords(session.files, session.recordCount);
  } catch (const ProgramError& error) {
    if (error.number() == err::fileNotFound) return markedRecords({}, session.recordCount);
    return std::nullopt;
  }
}

}  // namespace lodewise
