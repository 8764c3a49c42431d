#pragma once
// The marks of del.dat as both front ends show them: for each record of the
// truck file, whether it is marked for deletion at the exit.

#include <optional>
#include <vector>

#include "store/file_system.h"

namespace lodewise {

// For record numbers 1 to the record count, whether del.dat marks them
// (index 0 unused); nothing when del.dat could not be read.
using DeletionMarks = std::optional<std::vector<bool>>;

// For records 1 to `count`: none is marked while there is no del.dat (a
// link under its name is no list of the program's either); whatever else
// keeps the list from being read is raised.
std::vector<bool> deletionMarksOf(FileSystem& files, int count);

// The same for a list that is shown either way: nothing (marks unknown)
// when del.dat cannot be read. Never raises.
DeletionMarks shownDeletionMarks(FileSystem& files, int count);

}  // namespace lodewise
