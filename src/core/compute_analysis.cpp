#include "core/compute_analysis.h"

#include <array>
#include <cmath>
#include <limits>
#include <utility>

#include "core/error.h"

namespace lodewise {

namespace {

// Intermediate results are carried in long double: the 64-bit significand
// of the x87 extended format on the machines this runs on, so the rounding
// of each figure to single precision happens once, when it is stored.
using Wide = long double;

// The smallest magnitude that rounds to infinity in single precision:
// halfway between the largest float and 2^128 (ties go to the even
// neighbour, which is 2^128).
const Wide kFloatOverflow = std::ldexp(Wide{1}, 128) - std::ldexp(Wide{1}, 103);

// A quantity that cannot be computed is carried as NaN: IEEE arithmetic
// gives NaN for every figure computed from it, so one failure stops exactly
// the figures that need it, without a test at every step.
const Wide kNotComputed = std::numeric_limits<Wide>::quiet_NaN();

constexpr Wide kWeeksPerYear = 52;
constexpr Wide kMonthsPerYear = 12;
constexpr Wide kPoundsPerHandlingUnit = 100;

// The 26 figures in the order in which they are computed.
constexpr std::array<AnalysisFigure, 26> kFigureOrder{
    &AnalysisTotals::annualMiles,        &AnalysisTotals::annualFuelCost,
    &AnalysisTotals::addlFuelTaxCost,    &AnalysisTotals::maintenanceCost,
    &AnalysisTotals::tireCost,           &AnalysisTotals::workersCompCost,
    &AnalysisTotals::mealCost,           &AnalysisTotals::coDriverCost,
    &AnalysisTotals::helperCost,         &AnalysisTotals::lodgingCost,
    &AnalysisTotals::miscCost,           &AnalysisTotals::totalVariableExpenses,
    &AnalysisTotals::tractorPaymentYear, &AnalysisTotals::tractorInsuranceYear,
    &AnalysisTotals::miscOtherYear,      &AnalysisTotals::totalFixedExpenses,
    &AnalysisTotals::totalExpenses,      &AnalysisTotals::stopChargesYear,
    &AnalysisTotals::loadedRevenue,      &AnalysisTotals::emptyRevenue,
    &AnalysisTotals::handlingRevenue,    &AnalysisTotals::accessorialsYear,
    &AnalysisTotals::totalRevenue,       &AnalysisTotals::netPreTaxEarnings,
    &AnalysisTotals::averageCostPerMonth, &AnalysisTotals::averageCostPerMile,
};

std::size_t positionOf(AnalysisFigure figure) {
  for (std::size_t i = 0; i < kFigureOrder.size(); ++i)
    if (kFigureOrder[i] == figure) return i;
  raiseError(err::subscriptOutOfRange);
}

// Works the figures out one by one into a PartialAnalysis.
class Computation {
 public:
  explicit Computation(PartialAnalysis& result) : result_(result) {}

  // Division as the arithmetic of amounts defines it: no infinities, no
  // undefined values. A division by 0 (0 / 0 too) fails the figure with
  // error 11.
  Wide divide(Wide dividend, Wide divisor) {
    if (divisor == 0) {
      divisionByZero_ = true;
      return kNotComputed;
    }
    return dividend / divisor;
  }

  // Rounds the next figure to single precision as it is stored; later
  // formulas use the stored value. A value that does not fit (or is not a
  // number, from a damaged record) fails the figure with error 6.
  Wide store(AnalysisFigure figure, Wide value) {
    const std::size_t position = next_++;
    const bool divided = std::exchange(divisionByZero_, false);
    if (std::isnan(value) || std::fabs(value) >= kFloatOverflow) {
      // The first figure to fail fails by its own formula: everything it is
      // computed from was computed.
      if (result_.firstError == 0) {
        result_.firstError = divided ? err::divisionByZero : err::overflow;
        result_.firstFailure = figure;
      }
      result_.missing.set(position);
      return kNotComputed;
    }
    const float stored = static_cast<float>(value);
    result_.totals.*figure = stored;
    return stored;
  }

 private:
  PartialAnalysis& result_;
  std::size_t next_ = 0;
  bool divisionByZero_ = false;  // in the formula being worked out
};

// The formulas, each in its evaluation order, left to right.
void compute(const TruckRecord& r, Computation& c) {
  using T = AnalysisTotals;
  const Wide weeks = kWeeksPerYear;
  const Wide months = kMonthsPerYear;

  const Wide annualMiles = c.store(&T::annualMiles, Wide{r.milesPerWeek} * weeks);
  const Wide fuel = c.store(&T::annualFuelCost, c.divide(annualMiles, r.fuelMileage) * r.fuelPrice);
  const Wide tax = c.store(&T::addlFuelTaxCost, Wide{r.addlFuelTaxPerMile} * annualMiles);
  const Wide maintenance = c.store(&T::maintenanceCost, Wide{r.maintenancePerMile} * annualMiles);
  const Wide tires = c.store(&T::tireCost, Wide{r.tirePerMile} * annualMiles);
  const Wide workersComp = c.store(&T::workersCompCost, Wide{r.workersCompPerMile} * annualMiles);
  const Wide meals = c.store(&T::mealCost, Wide{r.mealPerWeek} * weeks);
  const Wide coDriver = c.store(&T::coDriverCost, Wide{r.coDriverPayPerWeek} * weeks);
  const Wide helper = c.store(&T::helperCost, Wide{r.helperPerWeek} * weeks);
  const Wide lodging = c.store(&T::lodgingCost, Wide{r.lodgingPerWeek} * weeks);
  const Wide misc = c.store(&T::miscCost, Wide{r.miscPerWeek} * weeks);
  const Wide variable = c.store(&T::totalVariableExpenses, misc + lodging + helper + coDriver + meals +
                                                               workersComp + tires + maintenance + tax + fuel);

  const Wide payment = c.store(&T::tractorPaymentYear, Wide{r.tractorPaymentPerMonth} * months);
  const Wide insurance = c.store(&T::tractorInsuranceYear, Wide{r.tractorInsurancePerMonth} * months);
  const Wide miscOther = c.store(&T::miscOtherYear, Wide{r.miscOtherPerMonth} * months);
  // Each fixed item once: the payment and the insurance are yearly costs
  // like the others, not to be added in a second time.
  const Wide fixed =
      c.store(&T::totalFixedExpenses, payment + insurance + miscOther + r.basePlatesPerYear + r.highwayTaxPerYear);
  const Wide expenses = c.store(&T::totalExpenses, fixed + variable);

  const Wide stops = c.store(&T::stopChargesYear, Wide{r.stopChargesPerWeek} * weeks);
  const Wide loaded = c.store(&T::loadedRevenue, Wide{r.loadedPayPerMile} * (Wide{r.loadedMilesPerWeek} * weeks));
  const Wide empty = c.store(&T::emptyRevenue, Wide{r.emptyMilesPerWeek} * weeks * r.emptyPayPerMile);
  const Wide handling =
      c.store(&T::handlingRevenue, Wide{r.poundsPerWeek} * weeks / kPoundsPerHandlingUnit * r.handlingPer100Lb);
  const Wide accessorials = c.store(&T::accessorialsYear, Wide{r.accessorialsPerWeek} * weeks);
  const Wide revenue =
      c.store(&T::totalRevenue, stops + loaded + empty + handling + accessorials + r.fuelSurchargePerYear);

  c.store(&T::netPreTaxEarnings, revenue - expenses);
  c.store(&T::averageCostPerMonth, c.divide(expenses, months));
  c.store(&T::averageCostPerMile, c.divide(expenses, annualMiles));
}

bool isNumber(float figure) { return !std::isnan(figure); }

}  // namespace

bool PartialAnalysis::computed(AnalysisFigure figure) const { return !missing.test(positionOf(figure)); }

PartialAnalysis computePartialAnalysis(const TruckRecord& record) {
  PartialAnalysis result;
  Computation computation(result);
  compute(record, computation);
  return result;
}

AnalysisTotals computeAnalysis(TruckRecord& record) {
  // The record changes only when the whole computation succeeded, so an
  // error leaves it as it was.
  const AnalysisTotals totals = inModule("DOMATH", [&] {
    const PartialAnalysis analysis = computePartialAnalysis(record);
    if (!analysis.complete()) raiseError(analysis.firstError);
    return analysis.totals;
  });
  record.annualFuelCost = totals.annualFuelCost;
  return totals;
}

std::string notComputedCause(const PartialAnalysis& analysis, const TruckRecord& record) {
  if (analysis.complete()) return {};
  if (analysis.firstError == err::divisionByZero)
    return analysis.firstFailure == &AnalysisTotals::annualFuelCost ? "Fuel mileage is 0" : "Miles per week is 0";
  for (const TruckFigure figure : kTruckFigures)
    if (!isNumber(record.*figure)) return "A stored figure is not a number";
  return "A figure is too large";
}

}  // namespace lodewise
