#pragma once
// The marks of del.dat as the truck list shows them: for each record of the
// truck file, whether it is marked for deletion at the exit.

#include "tui/truck_list/truck_list_lines.h"
#include "tui/session.h"

namespace lodewise {

// No record is marked while there is no del.dat; nothing (marks unknown)
// when it cannot be read. Never raises: the list is shown either way.
DeletionMarks readMarkedRecords(Session& session);

}  // namespace lodewise
