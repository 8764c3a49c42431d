#include "core/miles_check.h"

#include "core/figure_table.h"
#include "core/number_text.h"

namespace lodewise {

std::string_view milesMessage(const TruckRecord& record) {
  const double miles = record.milesPerWeek;
  return roundToWhole(miles) != miles ? kMilesHaveAFraction : kMilesDoNotAgree;
}

bool milesCanAgree(const TruckRecord& record, bool emptyAskedToo) {
  const double miles = record.milesPerWeek;
  if (roundToWhole(miles) != miles) return false;
  const double loadedMost = figureFor(&TruckRecord::loadedMilesPerWeek).upperBound;
  if (emptyAskedToo) {
    const double emptyMost = figureFor(&TruckRecord::emptyMilesPerWeek).upperBound;
    return miles >= 0 && miles <= roundToWhole(loadedMost + emptyMost);
  }
  // Loaded miles run from 0 to their bound, and rounding the sum never goes
  // down as they rise: the sums reach every whole number between these two.
  const double empty = record.emptyMilesPerWeek;
  return roundToWhole(empty) <= miles && miles <= roundToWhole(empty + loadedMost);
}

}  // namespace lodewise
