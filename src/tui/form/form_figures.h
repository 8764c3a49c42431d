#pragma once
// The 26 figures as the analysis form shows and asks them: the prompt, the
// place of the value on the form and the change code, row for row beside
// the figures' table of ranges (core/figure_table.h), in its order.

#include <array>
#include <string_view>

#include "core/figure_table.h"
#include "core/truck_record.h"

namespace lodewise {

struct FormFigure {
  TruckFigure field;
  std::string_view prompt;
  int row;     // where the value is printed
  int column;
  int room;    // free columns from `column` to the next frame or label
  int blanks;  // blanks that clear the prompt line before the prompt (new-truck entry)
  std::string_view changeCode;  // as highlighted on the label
  int codeRow;
  int codeColumn;
};

// In the order in which new-truck entry asks them: kFormFigures[i] is
// kFigureTable[i]'s figure.
extern const std::array<FormFigure, 26> kFormFigures;

// The range test of the figure's prompt, on the value as stored.
bool acceptsValue(const FormFigure& figure, float value);

// The figure whose change code is `code`, compared without regard to letter case.
const FormFigure* figureByChangeCode(std::string_view code);
const FormFigure& formFigureFor(TruckFigure field);

}  // namespace lodewise
