#pragma once
// What the truck list shows: a line per stored truck, in the order of the
// truck-number index (by number), with its figures and whether it is marked
// for deletion, and the sums of the whole fleet.

#include <optional>
#include <string_view>
#include <vector>

#include "core/truck_figures.h"
#include "tui/session.h"

namespace lodewise {

// For record numbers 1 to the record count, whether del.dat marks them
// (index 0 unused); nothing when del.dat could not be read.
using DeletionMarks = std::optional<std::vector<bool>>;

struct TruckListLine {
  int recordNumber = 0;
  bool marked = false;
  // Its number as stored, and the figures worked out from its record.
  TruckFigures figures;
};

struct TruckList {
  std::vector<TruckListLine> lines;
  FleetTotals fleet;
  bool marksKnown = true;
};

// Every truck of the file, read in one go, its figures worked out once.
TruckList loadTruckList(Session& session, const DeletionMarks& marks);

// The first line whose number starts with `typed`, letter case as typed;
// failing that, the first one that does in any letter case (a user typing
// "t1" means T100). Nothing when no number starts with it.
std::optional<int> firstLineStartingWith(const std::vector<TruckListLine>& lines, std::string_view typed);

}  // namespace lodewise
