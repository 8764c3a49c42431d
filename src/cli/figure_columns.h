#pragma once
// The columns of the export, and of every other output: the stable
// snake_case names of a truck's 26 figures and of its computed figures,
// with the label that the text outputs show.

#include <span>
#include <string_view>

#include "core/figure_table.h"
#include "core/truck_figures.h"

namespace lodewise::command {

inline constexpr std::string_view kTruckNumberColumn = "truck_number";
inline constexpr std::string_view kMarkedColumn = "marked_for_deletion";

// One of the 26 figures a user types, in the order the form asks them.
struct FigureColumn {
  std::string_view name;
  std::string_view label;
  const FigureEntry* entry;  // its prompt's field and range
};

// A figure worked out from the others.
struct ComputedColumn {
  std::string_view name;
  std::string_view label;
  ComputedFigure TruckFigures::*member;
};

std::span<const FigureColumn> figureColumns();
std::span<const ComputedColumn> computedColumns();

const FigureColumn* findFigureColumn(std::string_view name);

}  // namespace lodewise::command
