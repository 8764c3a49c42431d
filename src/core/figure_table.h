#pragma once
// The 26 figures of a truck as one table: the range each takes, in the
// order new-truck entry asks them. The full-screen program keeps their
// prompts and places on the analysis form beside it (tui/form/form_figures.h);
// the command line checks imported figures against the same ranges.

#include <array>
#include <string_view>

#include "core/truck_record.h"

namespace lodewise {

struct FigureEntry {
  TruckFigure field;
  bool mustBePositive;  // 0 is refused
  float upperBound;     // inclusive
};

// In the order in which new-truck entry asks them.
extern const std::array<FigureEntry, 26> kFigureTable;

// The range test of the figure's prompt, on the value as stored.
bool acceptsValue(const FigureEntry& figure, float value);

// The rule that ties the three miles figures together: loaded plus empty
// miles, rounded to a whole number (halves to even), make miles per week.
bool milesAgree(const TruckRecord& record);

const FigureEntry& figureFor(TruckFigure field);

}  // namespace lodewise
