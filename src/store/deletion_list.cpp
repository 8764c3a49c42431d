#include "store/deletion_list.h"

#include <cmath>
#include <limits>
#include <string>

#include "core/error.h"
#include "core/number_text.h"
#include "store/file_trust.h"
#include "store/truck_file.h"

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

// The list marks the records of the truck file.
DataFileFacts truckFileFacts(FileSystem& files) { return dataFileFacts(files, kTruckFileName); }

ProgramError tooLarge(std::uint64_t size) {
  ProgramError error(err::outOfMemory);
  error.withReason("too large to be a list of marks (" + std::to_string(size) + " bytes; at most " +
                   std::to_string(kMostDeletionListBytes) + "): it was not used; remove it");
  error.withSubject(std::string{kDeletionListName});
  return error;
}

// Why a list found so may not be read: refused, or too large; nothing when it may.
std::optional<ProgramError> refusalOf(const FoundFile& found) {
  if (found.refused()) return found.refusal;
  if (found.usable() && found.status->size > kMostDeletionListBytes) return tooLarge(found.status->size);
  return std::nullopt;
}

// The list open for reading, once it is judged usable. A link under its
// name is not a list of the program's: it holds no marks (53), and a mark
// replaces it with a list of its own.
std::unique_ptr<File> openList(FileSystem& files, const FoundFile& found) {
  if (const auto refusal = refusalOf(found)) throw *refusal;
  if (found.standing == FoundFile::Standing::link) raiseError(err::fileNotFound, "del.dat is a link, not a list of marks");
  auto list = files.open(kDeletionListName, OpenMode::readOnly);
  // What was opened is what was judged (its size included).
  const FileStatus opened = list->status();
  if (!found.status || !opened.sameFileAs(*found.status)) raiseError(err::fileNotFound, "del.dat was replaced");
  if (opened.size > kMostDeletionListBytes) throw tooLarge(opened.size);
  return list;
}

std::unique_ptr<File> openList(FileSystem& files) {
  return openList(files, examineFoundFile(files, kDeletionListName, truckFileFacts(files)));
}

}  // namespace

Durability appendDeletionMark(FileSystem& files, int recordNumber) {
  return aboutFile(kDeletionListName, [&] {
    const DataFileFacts trucks = truckFileFacts(files);
    const FoundFile found = examineFoundFile(files, kDeletionListName, trucks);
    if (found.refused()) throw *found.refusal;
    std::string line = formatFileNumber(static_cast<float>(recordNumber)) + std::string{kLineEnd};
    // A new list, or one in place of a link, is the mark alone.
    std::unique_ptr<File> old;
    if (found.usable()) old = openList(files, found);
    const std::uint64_t size = old ? old->size() : 0;
    // A list whose last line has lost its line end (cut short outside the
    // program) would run its last number into this one and lose both.
    if (size > 0 && old->readAt(size - 1, 1) != "\n") line.insert(0, kLineEnd);
    // The marks go in whole, beside the list, and take its place at once: a
    // power cut can never leave half a line that names another record.
    return replaceWholeFile(
        files, kDeletionListName,
        [&](File& list) {
          std::uint64_t at = 0;
          if (old) {
            forEachPiece(size, [&](std::uint64_t from, std::size_t count) {
              const std::string piece = old->readAt(from, count);
              if (piece.size() != count) raiseError(err::inputPastEndOfFile, "the list changed while it was read");
              list.writeAt(at, piece);
              at += piece.size();
            });
          }
          list.writeAt(at, line);
        },
        trucks.status);
  });
}

std::optional<ProgramError> deletionListRefusal(FileSystem& files) {
  return refusalOf(examineFoundFile(files, kDeletionListName, truckFileFacts(files)));
}

void removeDeletionList(FileSystem& files) {
  bestEffort([&] {
    if (deletionListRefusal(files)) return;
    removeIfThere(files, kDeletionListName);
  });
}

float firstDeletionMark(FileSystem& files) {
  try {
    const FoundFile found = examineFoundFile(files, kDeletionListName, truckFileFacts(files));
    // No list is the usual case: nothing is marked, and nothing is opened
    // only to fail.
    if (found.standing == FoundFile::Standing::missing) return 0;
    return DeletionMarkReader(openList(files, found)).next().value_or(0.0f);
  } catch (const ProgramError&) {
    return 0;
  }
}

DeletionMarkReader::DeletionMarkReader(FileSystem& files) : DeletionMarkReader(openList(files)) {}

DeletionMarkReader::DeletionMarkReader(std::unique_ptr<File> list) : reader_(piecesOf(std::move(list))) {}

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
