#pragma once
// The 26 figures of a truck as one table: prompt, range, place on the
// analysis form and change code. New-truck entry asks them in table order;
// the change screen picks them by code; the form prints them at their place.

#include <array>
#include <string_view>

#include "core/truck_record.h"

namespace lodewise {

struct FigureEntry {
  TruckFigure field;
  std::string_view prompt;
  bool mustBePositive;  // 0 is refused
  float upperBound;     // inclusive
  int row;              // where the value is printed
  int column;
  int room;             // free columns from `column` to the next frame or label
  int blanks;           // blanks that clear the prompt line before the prompt (new-truck entry)
  std::string_view changeCode;  // as highlighted on the label
  int codeRow;
  int codeColumn;
};

// In the order in which new-truck entry asks them.
extern const std::array<FigureEntry, 26> kFigureTable;

// The range test of the figure's prompt, on the value as stored.
bool acceptsValue(const FigureEntry& figure, float value);

// The rule that ties the three miles figures together: loaded plus empty
// miles, rounded to a whole number (halves to even), make miles per week.
bool milesAgree(const TruckRecord& record);

// The figure whose change code is `code`, compared without regard to letter case.
const FigureEntry* figureByChangeCode(std::string_view code);
const FigureEntry& figureFor(TruckFigure field);

}  // namespace lodewise
