#pragma once
// del.dat: the record numbers of the trucks marked for deletion, one per
// line in the file form of numbers, in the order of marking. Marking adds to
// it; the exit reads it, offers the purge and deletes it. It is a work file
// of the program's own: a link under its name is replaced, never written
// through, and the list is always read piece by piece, whatever its size.

#include <optional>
#include <string_view>
#include <vector>

#include "core/number_text.h"
#include "store/file_system.h"

namespace lodewise {

inline constexpr std::string_view kDeletionListName = "del.dat";

// Adds record number n as one line. The line is there whole or not at all,
// also across a power cut: a new list is made beside and renamed into
// place; a line added to a list goes in one synced write under the list's
// journal. A write that fails is cut back off (a del.dat made for it is
// taken away again) before the error is raised.
void appendDeletionMark(FileSystem& files, int recordNumber);
// At start-up: a mark that a crash cut short is taken off again, from the
// journal it left, so that no part of a line is read as a mark.
void finishInterruptedMark(FileSystem& files);

// The first number of the list as a single-precision amount; 0 when the
// list is missing, empty or cannot be read.
float firstDeletionMark(FileSystem& files);

// Reads the marks of the list one after another. A missing list raises 53.
class DeletionMarkReader {
 public:
  explicit DeletionMarkReader(FileSystem& files);
  // The next mark as a single-precision amount; nothing at the end.
  std::optional<float> next();

 private:
  FileNumberReader reader_;
};

// For record numbers 1 to count, whether the marks of the list name them
// (index 0 is unused). Only whole numbers from 1 to count name a record; a
// number listed twice names it once. A missing list raises 53.
std::vector<bool> markedRecords(FileSystem& files, int count);
// The same for marks already read.
std::vector<bool> markedRecords(const std::vector<float>& marks, int count);

}  // namespace lodewise
