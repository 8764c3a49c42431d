#pragma once
// del.dat: the record numbers of the trucks marked for deletion, one per
// line in the file form of numbers, in the order of marking. Marking adds to
// it; the exit reads it, offers the purge and deletes it. It is a work file
// of the program's own: a link under its name is replaced, never written
// through, and the list is always read piece by piece.
//
// It is found beside the data, so it is judged by the rules of
// file_trust.h against trucknum.dat, whose records it marks: a list another
// user put there, or one larger than marking ever makes one, is refused,
// never read as marks, added to or removed.

#include <optional>
#include <string_view>
#include <vector>

#include "core/number_text.h"
#include "store/file_system.h"
#include "core/error.h"

namespace lodewise {

inline constexpr std::string_view kDeletionListName = "del.dat";

// The largest list that is read: over two million marks, where a truck file
// holds at most 32767 records and every mark is typed by hand. A larger one
// is damaged, and reading it would cost seconds for nothing.
inline constexpr std::uint64_t kMostDeletionListBytes = 16 * 1024 * 1024;

// Adds record number n as one line. The list is there with the line whole
// or as it was, also across a crash or a power cut: the old lines and the
// new one go to a work file that is synced and renamed over del.dat. A
// failure before the rename raises with the list as it was; a folder that
// does not confirm the rename is told in what is returned, the mark made.
// A refused list (see above) raises its refusal, with nothing written.
Durability appendDeletionMark(FileSystem& files, int recordNumber);

// Why the list is not used when it is refused; nothing when it can be
// used, or there is none.
std::optional<ProgramError> deletionListRefusal(FileSystem& files);

// Removes the list, unless it is refused (it is not the program's); a
// failure is not raised.
void removeDeletionList(FileSystem& files);

// The first number of the list as a single-precision amount; 0 when the
// list is missing, empty, refused or cannot be read.
float firstDeletionMark(FileSystem& files);

// Reads the marks of the list one after another. A missing list raises 53,
// a refused one its refusal.
class DeletionMarkReader {
 public:
  explicit DeletionMarkReader(FileSystem& files);
  // Over a list already opened for reading.
  explicit DeletionMarkReader(std::unique_ptr<File> list);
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
