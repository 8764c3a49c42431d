#include "core/truck_figures.h"

#include <cmath>

namespace lodewise {

namespace {

// Worked out as computeAnalysis works: in extended precision, rounded to
// single precision once, when the figure is stored.
using Wide = long double;

constexpr Wide kWeeksPerYear = 52;
constexpr Wide kPercent = 100;

const std::string kTooLarge = "too large";

// The smallest magnitude that rounds to infinity in single precision.
const Wide kFloatOverflow = std::ldexp(Wide{1}, 128) - std::ldexp(Wide{1}, 103);

ComputedFigure stored(Wide value) {
  if (std::isnan(value)) return ComputedFigure::notComputable("not a number");
  if (std::fabs(value) >= kFloatOverflow) return ComputedFigure::notComputable(kTooLarge);
  return ComputedFigure::of(static_cast<float>(value));
}

// numerator / denominator x scale, or the reason why not: either operand's
// own reason first, then `zeroReason` for a zero denominator.
ComputedFigure ratio(const ComputedFigure& numerator, const ComputedFigure& denominator,
                     const std::string& zeroReason, Wide scale = 1) {
  if (!numerator.computable()) return numerator;
  if (!denominator.computable()) return denominator;
  if (denominator.value() == 0) return ComputedFigure::notComputable(zeroReason);
  return stored(Wide{numerator.value()} / denominator.value() * scale);
}

bool allFinite(const TruckRecord& record) {
  for (const TruckFigure field : kTruckFigures) {
    if (!std::isfinite(record.*field)) return false;
  }
  return true;
}

// Why the analysis of the record is not complete, in the user's terms: the
// cause of its first figure that cannot be worked out.
std::string whyNotComputable(const TruckRecord& record) {
  if (!allFinite(record)) return "a stored figure is not a number";
  if (record.fuelMileage == 0) return "fuel mileage is 0";
  if (record.milesPerWeek == 0) return "miles per week is 0";
  return kTooLarge;
}

}  // namespace

TruckFigures computeTruckFigures(const TruckRecord& record, std::optional<float> targetNet) {
  TruckFigures f;
  f.truckNumber = record.truckNumber;
  f.annualMiles = stored(Wide{record.milesPerWeek} * kWeeksPerYear);
  f.annualLoadedMiles = stored(Wide{record.loadedMilesPerWeek} * kWeeksPerYear);

  // Each total as the analysis screen shows it: blank only where its own
  // formula, or a figure it is made from, cannot be worked out (a division
  // by zero or an overflow), so a fuel mileage of 0 leaves the fixed
  // expenses and the revenue, and miles per week 0 all but the cost per mile.
  const PartialAnalysis analysis = computePartialAnalysis(record);
  f.incomplete = analysis.complete() ? std::string{} : whyNotComputable(record);
  auto total = [&](AnalysisFigure member) {
    return analysis.computed(member) ? ComputedFigure::of(analysis.totals.*member)
                                     : ComputedFigure::notComputable(f.incomplete);
  };
  f.totalVariableExpenses = total(&AnalysisTotals::totalVariableExpenses);
  f.totalFixedExpenses = total(&AnalysisTotals::totalFixedExpenses);
  f.totalExpenses = total(&AnalysisTotals::totalExpenses);
  f.totalRevenue = total(&AnalysisTotals::totalRevenue);
  f.loadedRevenue = total(&AnalysisTotals::loadedRevenue);
  f.netPreTaxEarnings = total(&AnalysisTotals::netPreTaxEarnings);
  f.averageCostPerMonth = total(&AnalysisTotals::averageCostPerMonth);
  f.averageCostPerMile = total(&AnalysisTotals::averageCostPerMile);
  f.annualFuelCost = total(&AnalysisTotals::annualFuelCost);

  const std::string noMiles = "no miles";
  f.variableCostPerMile = ratio(f.totalVariableExpenses, f.annualMiles, noMiles);
  f.fixedCostPerMile = ratio(f.totalFixedExpenses, f.annualMiles, noMiles);
  f.fuelCostPerMile = ratio(f.annualFuelCost, f.annualMiles, noMiles);
  f.revenuePerMile = ratio(f.totalRevenue, f.annualMiles, noMiles);
  f.profitPerMile = ratio(f.netPreTaxEarnings, f.annualMiles, noMiles);
  f.marginPercent = ratio(f.netPreTaxEarnings, f.totalRevenue, "no revenue", kPercent);

  // What the loaded miles must bring in: the expenses (and the target) less
  // what the other revenue already covers.
  auto payPerLoadedMile = [&](Wide target) {
    for (const ComputedFigure* term : {&f.totalExpenses, &f.totalRevenue, &f.loadedRevenue})
      if (!term->computable()) return *term;
    if (!f.annualLoadedMiles.computable()) return f.annualLoadedMiles;
    if (f.annualLoadedMiles.value() == 0) return ComputedFigure::notComputable("no loaded miles");
    const Wide needed =
        Wide{f.totalExpenses.value()} + target - (Wide{f.totalRevenue.value()} - f.loadedRevenue.value());
    return stored(needed / f.annualLoadedMiles.value());
  };
  f.breakEvenPayPerLoadedMile = payPerLoadedMile(0);
  if (!targetNet) {
    f.rateForTargetNet = ComputedFigure::notComputable("no target net");
  } else if (!std::isfinite(*targetNet)) {
    f.rateForTargetNet = ComputedFigure::notComputable("the target net is not a number");
  } else {
    f.rateForTargetNet = payPerLoadedMile(*targetNet);
  }
  return f;
}

FleetTotals computeFleetTotals(const std::vector<TruckFigures>& trucks) {
  FleetTotalsSum sum;
  for (const TruckFigures& truck : trucks) sum.add(truck);
  return sum.totals();
}

void FleetTotalsSum::Sum::add(const TruckFigures& truck, const ComputedFigure& figure) {
  if (failure) return;
  if (!figure.computable()) {
    failure = "truck " + truck.truckNumber + ": " + figure.reason();
    return;
  }
  total += figure.value();
}

ComputedFigure FleetTotalsSum::Sum::result() const {
  return failure ? ComputedFigure::notComputable(*failure) : stored(total);
}

void FleetTotalsSum::add(const TruckFigures& truck) {
  ++trucks_;
  revenue_.add(truck, truck.totalRevenue);
  expenses_.add(truck, truck.totalExpenses);
  net_.add(truck, truck.netPreTaxEarnings);
  miles_.add(truck, truck.annualMiles);
}

FleetTotals FleetTotalsSum::totals() const {
  FleetTotals fleet;
  fleet.trucks = trucks_;
  fleet.totalRevenue = revenue_.result();
  fleet.totalExpenses = expenses_.result();
  fleet.netPreTaxEarnings = net_.result();
  fleet.costPerMile = ratio(fleet.totalExpenses, miles_.result(), "no miles");
  return fleet;
}

}  // namespace lodewise
