#include "DOMATH/compute_analysis.h"

#include <cmath>

#include "console/error.h"

namespace lodewise {

namespace {

// Intermediate results are carried in long double: the 64-bit significand
// of the x87 extended format on the machines this runs on, so the rounding
// of each figure to single precision happens once, when it is stored.
using Wide = long double;

constexpr Wide kWeeksPerYear = 52;
constexpr Wide kMonthsPerYear = 12;
constexpr Wide kPoundsPerHandlingUnit = 100;

// The smallest magnitude that rounds to infinity in single precision:
// halfway between the largest float and 2^128 (ties go to the even
// neighbour, which is 2^128).
const Wide kFloatOverflow = std::ldexp(Wide{1}, 128) - std::ldexp(Wide{1}, 103);

// Rounds a figure to single precision as it is stored. A value that does
// not fit (or is not a number at all, from a damaged record) raises 6.
float store(Wide value) {
  if (std::isnan(value) || std::fabs(value) >= kFloatOverflow) raiseError(err::overflow);
  return static_cast<float>(value);
}

// Division as the arithmetic of amounts defines it: no infinities, no
// undefined values. 0 / 0 is reported as a division by zero too.
Wide divide(Wide dividend, Wide divisor) {
  if (divisor == 0) raiseError(err::divisionByZero);
  return dividend / divisor;
}

AnalysisTotals compute(const TruckRecord& r) {
  AnalysisTotals t;
  const Wide weeks = kWeeksPerYear;
  const Wide months = kMonthsPerYear;

  t.annualMiles = store(Wide{r.milesPerWeek} * weeks);
  t.annualFuelCost = store(divide(Wide{t.annualMiles}, r.fuelMileage) * r.fuelPrice);
  t.addlFuelTaxCost = store(Wide{r.addlFuelTaxPerMile} * t.annualMiles);
  t.maintenanceCost = store(Wide{r.maintenancePerMile} * t.annualMiles);
  t.tireCost = store(Wide{r.tirePerMile} * t.annualMiles);
  t.workersCompCost = store(Wide{r.workersCompPerMile} * t.annualMiles);
  t.mealCost = store(Wide{r.mealPerWeek} * weeks);
  t.coDriverCost = store(Wide{r.coDriverPayPerWeek} * weeks);
  t.helperCost = store(Wide{r.helperPerWeek} * weeks);
  t.lodgingCost = store(Wide{r.lodgingPerWeek} * weeks);
  t.miscCost = store(Wide{r.miscPerWeek} * weeks);
  t.totalVariableExpenses =
      store(Wide{t.miscCost} + t.lodgingCost + t.helperCost + t.coDriverCost + t.mealCost +
            t.workersCompCost + t.tireCost + t.maintenanceCost + t.addlFuelTaxCost + t.annualFuelCost);

  t.tractorPaymentYear = store(Wide{r.tractorPaymentPerMonth} * months);
  t.tractorInsuranceYear = store(Wide{r.tractorInsurancePerMonth} * months);
  t.miscOtherYear = store(Wide{r.miscOtherPerMonth} * months);
  // Each fixed item once: the payment and the insurance are yearly costs
  // like the others, not to be added in a second time.
  t.totalFixedExpenses = store(Wide{t.tractorPaymentYear} + t.tractorInsuranceYear + t.miscOtherYear +
                               r.basePlatesPerYear + r.highwayTaxPerYear);
  t.totalExpenses = store(Wide{t.totalFixedExpenses} + t.totalVariableExpenses);

  t.stopChargesYear = store(Wide{r.stopChargesPerWeek} * weeks);
  t.loadedRevenue = store(Wide{r.loadedPayPerMile} * (Wide{r.loadedMilesPerWeek} * weeks));
  t.emptyRevenue = store(Wide{r.emptyMilesPerWeek} * weeks * r.emptyPayPerMile);
  t.handlingRevenue = store(Wide{r.poundsPerWeek} * weeks / kPoundsPerHandlingUnit * r.handlingPer100Lb);
  t.accessorialsYear = store(Wide{r.accessorialsPerWeek} * weeks);
  t.totalRevenue = store(Wide{t.stopChargesYear} + t.loadedRevenue + t.emptyRevenue + t.handlingRevenue +
                         t.accessorialsYear + r.fuelSurchargePerYear);

  t.netPreTaxEarnings = store(Wide{t.totalRevenue} - t.totalExpenses);
  t.averageCostPerMonth = store(divide(t.totalExpenses, months));
  t.averageCostPerMile = store(divide(t.totalExpenses, t.annualMiles));
  return t;
}

}  // namespace

AnalysisTotals computeAnalysis(TruckRecord& record) {
  // The record changes only when the whole computation succeeded, so an
  // error leaves it as it was.
  const AnalysisTotals totals = inModule("DOMATH", [&] { return compute(record); });
  record.annualFuelCost = totals.annualFuelCost;
  return totals;
}

}  // namespace lodewise
