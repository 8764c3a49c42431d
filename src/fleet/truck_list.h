#pragma once
// What the truck list shows: a line per stored truck, in the order of the
// truck-number index (by number), with its figures and whether it is marked
// for deletion, and the sums of the whole fleet.

#include <optional>
#include <string_view>
#include <vector>

#include "core/truck_figures.h"
#include "fleet/deletion_marks.h"
#include "store/truck_file.h"
#include "store/truck_index.h"

namespace lodewise {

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

// Every truck of the file's first `recordCount` records, read in one go, its
// figures worked out once, in the order of the index.
TruckList loadTruckList(TruckFile& file, const TruckIndex& index, int recordCount, const DeletionMarks& marks);

// The first line whose number starts with `typed`, letter case as typed;
// failing that, the first one that does in any letter case (a user typing
// "t1" means T100). Nothing when no number starts with it.
std::optional<int> firstLineStartingWith(const std::vector<TruckListLine>& lines, std::string_view typed);

}  // namespace lodewise
