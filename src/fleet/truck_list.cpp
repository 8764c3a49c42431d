/*
 * Builds the list's lines from the truck file, the number index and the deletion marks, and
 * searches those lines by the start of a number. The records are read at once in file order, then
 * visited in index order, so figures[i] and entries[i] belong to the same truck throughout.
 */
#include "fleet/truck_list.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace lodewise {

namespace {

bool startsWith(std::string_view number, std::string_view typed, bool ignoreCase) {
  if (number.size() < typed.size()) return false;
  return std::equal(typed.begin(), typed.end(), number.begin(), [&](char a, char b) {
    if (!ignoreCase) return a == b;
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
  });
}

std::optional<int> firstMatch(const std::vector<TruckListLine>& lines, std::string_view typed, bool ignoreCase) {
  const auto found = std::find_if(lines.begin(), lines.end(), [&](const TruckListLine& line) {
    return startsWith(line.figures.truckNumber, typed, ignoreCase);
  });
  if (found == lines.end()) return std::nullopt;
  return static_cast<int>(found - lines.begin());
}

}  // namespace

TruckList loadTruckList(TruckFile& file, const TruckIndex& index, int recordCount, const DeletionMarks& marks) {
  const std::vector<TruckRecord> records = file.readTruckRecords(1, recordCount);
  const std::vector<TruckIndexEntry>& entries = index.entries();

  std::vector<TruckFigures> figures;
  figures.reserve(entries.size());
  for (const TruckIndexEntry& entry : entries) {
    // Record 1 is at position 0. An entry beyond the records read gets the figures of a blank
    // record instead of reading past the end.
    const auto at = static_cast<std::size_t>(entry.recordNumber - 1);
    figures.push_back(computeTruckFigures(at < records.size() ? records[at] : TruckRecord{}));
  }

  TruckList list;
  list.fleet = computeFleetTotals(figures);
  list.marksKnown = marks.has_value();
  list.lines.reserve(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const auto recordNumber = static_cast<std::size_t>(entries[i].recordNumber);
    // Marks are indexed by the record number itself, not one less. Unknown marks, or a number past
    // their end, show the truck as unmarked.
    const bool marked = marks && recordNumber < marks->size() && (*marks)[recordNumber];
    list.lines.push_back({entries[i].recordNumber, marked, std::move(figures[i])});
  }
  return list;
}

std::optional<int> firstLineStartingWith(const std::vector<TruckListLine>& lines, std::string_view typed) {
  // The whole list is tried as typed first: "t1" finds a t150 further down before a T100 above it.
  if (const auto exact = firstMatch(lines, typed, false)) return exact;
  return firstMatch(lines, typed, true);
}

}  // namespace lodewise
