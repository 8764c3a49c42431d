#pragma once
// The truck list: the stored trucks over the whole screen, a line each with
// its revenue, expenses, net pre-tax earnings, cost per mile and break-even
// pay per loaded mile, a sign on the trucks marked for deletion, and the
// fleet's sums on the last line. Opened from a truck-number prompt to pick
// a truck instead of typing its number.

#include <optional>
#include <string>

#include "fleet/truck_list.h"
#include "tui/screen_context.h"

namespace lodewise {

inline constexpr int kTruckListPageSize = 15;

// Shows the list and lets the user move in it until Enter, which gives the
// number of the selected truck as stored, or Escape or F10, which give
// nothing. Either way the screen is then exactly as it was when the list
// opened.
std::optional<std::string> chooseTruckFromList(ScreenContext& context, const DeletionMarks& marks);

}  // namespace lodewise
