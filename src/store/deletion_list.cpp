#include "store/deletion_list.h"

#include <cmath>
#include <limits>
#include <string>

#include "core/error.h"
#include "core/number_text.h"
#include "store/journal.h"

namespace lodewise {

namespace {

constexpr std::string_view kLineEnd = "\r\n";

// A number read from the file stored as an amount. Text such as 1E+99 is
// beyond single precision and becomes infinite, which names no record.
float asSingle(double value) {
  constexpr double kLargest = std::numeric_limits<float>::max();
  if (value > kLargest) return std::numeric_limits<float>::infinity();
  if (value < -kLargest) return -std::numeric_limits<float>::infinity();
  return static_cast<float>(value);
}

// A link under the list's name is not a list of the program's: it holds no
// marks, and a mark replaces it with a list of its own.
bool isLink(FileSystem& files) { return files.resolve(kDeletionListName) != kDeletionListName; }

std::unique_ptr<File> openList(FileSystem& files) {
  if (isLink(files)) raiseError(err::fileNotFound, "del.dat is a link, not a list of marks");
  return files.open(kDeletionListName, OpenMode::readOnly);
}

}  // namespace

void appendDeletionMark(FileSystem& files, int recordNumber) {
  aboutFile(kDeletionListName, [&] {
    std::string line = formatFileNumber(static_cast<float>(recordNumber)) + std::string{kLineEnd};
    if (isLink(files)) files.remove(kDeletionListName);
    if (!files.exists(kDeletionListName)) {
      // A new list appears whole, with its mark, or not at all: it is
      // written beside and renamed into place, durably. One whose name the
      // disk did not confirm goes again: the user is told the truck is not
      // marked.
      try {
        writeWholeFile(files, kDeletionListName, line);
      } catch (const ProgramError&) {
        removeIfThere(files, kDeletionListName);
        throw;
      }
      return;
    }
    const auto file = files.open(kDeletionListName, OpenMode::readWriteCreate);
    const std::uint64_t size = file->size();
    // A list whose last line has lost its line end (cut short outside the
    // program) would run its last number into this one and lose both.
    if (size > 0 && file->readAt(size - 1, 1) != "\n") line.insert(0, kLineEnd);
    // The user is told that the truck is not marked when this fails, so it
    // must not be: a failed write is cut back off. A power cut can let the
    // line through only in part ("1" of "12" would mark another truck), so
    // it goes in under the list's journal, which the next start rolls back.
    changeUnderJournal(files, *file, kDeletionListName, overwriteWith(size, line, size));
  });
}

void finishInterruptedMark(FileSystem& files) {
  const std::string journal = journalNameFor(kDeletionListName);
  aboutFile(journal, [&] {
    if (!files.exists(journal)) return;
    if (isLink(files) || !files.exists(kDeletionListName)) {
      // It has no list of the program's to act on.
      files.remove(journal);
      files.syncFolder();
      return;
    }
    const auto list = files.open(kDeletionListName, OpenMode::readWriteCreate);
    rollBackJournal(files, *list, kDeletionListName);
  });
}

float firstDeletionMark(FileSystem& files) {
  try {
    return DeletionMarkReader(files).next().value_or(0.0f);
  } catch (const ProgramError&) {
    return 0;
  }
}

DeletionMarkReader::DeletionMarkReader(FileSystem& files) : reader_(piecesOf(openList(files))) {}

std::optional<float> DeletionMarkReader::next() {
  if (reader_.atEnd()) return std::nullopt;
  return asSingle(reader_.readFileNumber());
}

namespace {
std::vector<bool> noneMarked(int count) { return std::vector<bool>(static_cast<std::size_t>(count < 0 ? 1 : count + 1), false); }

// Only a whole number from 1 to the count names a record; comparisons with
// a NaN are false, so it names nothing either.
void markNamedRecord(std::vector<bool>& marked, float mark) {
  const auto count = static_cast<float>(marked.size() - 1);
  if (!(mark >= 1) || mark > count || mark != std::floor(mark)) return;
  marked[static_cast<std::size_t>(mark)] = true;
}
}  // namespace

std::vector<bool> markedRecords(FileSystem& files, int count) {
  std::vector<bool> marked = noneMarked(count);
  DeletionMarkReader reader(files);
  while (const auto mark = reader.next()) markNamedRecord(marked, *mark);
  return marked;
}

std::vector<bool> markedRecords(const std::vector<float>& marks, int count) {
  std::vector<bool> marked = noneMarked(count);
  for (const float mark : marks) markNamedRecord(marked, mark);
  return marked;
}

}  // namespace lodewise
