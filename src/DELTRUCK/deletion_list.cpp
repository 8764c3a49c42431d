#include "DELTRUCK/deletion_list.h"

#include <cmath>
#include <limits>
#include <string>

#include "console/error.h"
#include "console/number_text.h"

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

}  // namespace

void appendDeletionMark(FileSystem& files, int recordNumber) {
  std::string line = formatFileNumber(static_cast<float>(recordNumber)) + std::string{kLineEnd};
  const bool existed = files.exists(kDeletionListName);
  auto file = files.open(kDeletionListName, OpenMode::readWriteCreate);
  try {
    const std::uint64_t size = file->size();
    // A list whose last line has lost its line end (cut short outside the
    // program) would run its last number into this one and lose both.
    if (size > 0 && file->readAt(size - 1, 1) != "\n") line.insert(0, kLineEnd);
    writeAllOrNothing(*file, size, line);
    // A new list is only safe from a power cut once the folder holds its name.
    if (!existed) files.syncFolder();
  } catch (const ProgramError&) {
    // The user is told that the truck is not marked, so it must not be: a
    // list made for this mark goes again, emptied first in case it stays.
    if (!existed) {
      bestEffort([&] {
        file->truncate(0);
        file->sync();
      });
      file.reset();
      bestEffort([&] { files.remove(kDeletionListName); });
    }
    throw;
  }
}

float firstDeletionMark(FileSystem& files) {
  try {
    FileNumberReader reader(readWholeFile(files, kDeletionListName));
    return asSingle(reader.readFileNumber());
  } catch (const ProgramError&) {
    return 0;
  }
}

std::vector<float> readDeletionMarks(FileSystem& files) {
  FileNumberReader reader(readWholeFile(files, kDeletionListName));
  std::vector<float> marks;
  while (!reader.atEnd()) marks.push_back(asSingle(reader.readFileNumber()));
  return marks;
}

std::vector<bool> markedRecords(const std::vector<float>& marks, int count) {
  std::vector<bool> marked(static_cast<std::size_t>(count < 0 ? 1 : count + 1), false);
  for (const float mark : marks) {
    // Comparisons with a NaN are false, so it names nothing either.
    if (!(mark >= 1) || mark > static_cast<float>(count) || mark != std::floor(mark)) continue;
    const auto n = static_cast<std::size_t>(mark);
    if (n < marked.size()) marked[n] = true;
  }
  return marked;
}

}  // namespace lodewise
