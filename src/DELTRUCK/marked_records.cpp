/*
 * Turns the deletion list into per-record flags, keeping a missing list apart from one that fails
 * to read.
 */
#include "DELTRUCK/marked_records.h"

#include "DELTRUCK/deletion_list.h"
#include "console/error.h"

namespace lodewise {

DeletionMarks readMarkedRecords(Session& session) {
  try {
    return markedRecords(session.files, session.recordCount);
  } catch (const ProgramError& error) {
    // No list means no marks: every flag is false, whereas nullopt says the marks are unknown.
    if (error.number() == err::fileNotFound) return markedRecords({}, session.recordCount);
    return std::nullopt;
  }
}

}  // namespace lodewise
