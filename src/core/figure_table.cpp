/*
 * Holds one constant table of range limits per truck figure, keyed by pointer to the record's
 * member, and the checks built on it. A caller finds a row with figureFor and passes it with a
 * value to acceptsValue. milesAgree stands apart: it compares three fields of one record and does
 * not consult the table.
 */
#include "core/figure_table.h"

#include <algorithm>

#include "core/error.h"
#include "core/number_text.h"

namespace lodewise {

// Rows are in entry order: the order in which new-truck entry asks the
// figures, and the command line lists them.
const std::array<FigureEntry, 26> kFigureTable{{
    // field, > 0, bound
    {&TruckRecord::milesPerWeek, true, 9999},
    {&TruckRecord::fuelPrice, true, 99},
    {&TruckRecord::fuelMileage, true, 99},
    {&TruckRecord::addlFuelTaxPerMile, false, 999},
    {&TruckRecord::maintenancePerMile, false, 999},
    {&TruckRecord::tirePerMile, false, 999},
    {&TruckRecord::workersCompPerMile, false, 999},
    {&TruckRecord::mealPerWeek, false, 9999},
    {&TruckRecord::coDriverPayPerWeek, false, 99999},
    {&TruckRecord::helperPerWeek, false, 99999},
    {&TruckRecord::lodgingPerWeek, false, 99999},
    {&TruckRecord::miscPerWeek, false, 99999},
    {&TruckRecord::tractorPaymentPerMonth, false, 99999},
    {&TruckRecord::tractorInsurancePerMonth, false, 99999},
    {&TruckRecord::basePlatesPerYear, false, 99999},
    {&TruckRecord::highwayTaxPerYear, false, 999999},
    {&TruckRecord::miscOtherPerMonth, false, 99999},
    {&TruckRecord::stopChargesPerWeek, false, 99999},
    {&TruckRecord::loadedMilesPerWeek, false, 9999},
    {&TruckRecord::emptyMilesPerWeek, false, 9999},
    {&TruckRecord::fuelSurchargePerYear, false, 999999},
    {&TruckRecord::handlingPer100Lb, false, 9999},
    {&TruckRecord::accessorialsPerWeek, false, 99999},
    {&TruckRecord::loadedPayPerMile, false, 9999},
    {&TruckRecord::emptyPayPerMile, false, 9999},
    {&TruckRecord::poundsPerWeek, false, 2999999},
}};

bool acceptsValue(const FigureEntry& figure, float value) {
  const bool tooSmall = figure.mustBePositive && value <= 0;
  // A NaN passes the test above, since it compares false with 0, but fails this one and so is
  // refused.
  return !tooSmall && value <= figure.upperBound;
}

bool milesAgree(const TruckRecord& record) {
  // Widening the first operand makes the addition run in double, so single precision does not
  // round the sum before roundToWhole does.
  const double sum = static_cast<double>(record.loadedMilesPerWeek) + record.emptyMilesPerWeek;
  // 1200.25 + 1300.25 gives 2500.5, which rounds to 2500 and agrees with 2500 but not 2501.
  return roundToWhole(sum) == static_cast<double>(record.milesPerWeek);
}

// The reference points into the constant table, so it stays valid after the call; a field without
// a row raises error 9.
const FigureEntry& figureFor(TruckFigure field) {
  const auto it = std::find_if(kFigureTable.begin(), kFigureTable.end(),
                               [&](const FigureEntry& figure) { return figure.field == field; });
  // Every entered figure has its row in the table.
  if (it == kFigureTable.end()) raiseError(err::subscriptOutOfRange);
  return *it;
}

}  // namespace lodewise
