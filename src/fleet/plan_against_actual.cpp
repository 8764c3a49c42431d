/*
 * Works out two sets of the same figures for one truck, one from its record and one from logged
 * sums, and supplies the date arithmetic for choosing a period. comparePlanWithActual takes the
 * yearly totals from computePartialAnalysis and scales them to the period. Unknown values travel
 * as empty Measures through ratio, times and analysisFigure, so one missing input empties each
 * figure built on it with those helpers. Dates travel as ISO text and become day counts only for
 * arithmetic.
 */
#include "fleet/plan_against_actual.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "core/compute_analysis.h"
#include "core/cp437.h"
#include "store/truck_index.h"

namespace lodewise {

namespace {

// A quotient, or nothing when it has no finite value.
Measure ratio(Measure top, Measure bottom) {
  // Testing the divisor here lets callers pass zero miles, gallons or weeks without a check of
  // their own.
  if (!top || !bottom || *bottom == 0) return std::nullopt;
  const double value = *top / *bottom;
  if (!std::isfinite(value)) return std::nullopt;
  return value;
}

Measure analysisFigure(const PartialAnalysis& analysis, AnalysisFigure figure) {
  if (!analysis.computed(figure)) return std::nullopt;
  return static_cast<double>(analysis.totals.*figure);
}

Measure times(Measure value, double factor) {
  if (!value) return std::nullopt;
  return *value * factor;
}

// Reads year, month and day at fixed positions 0, 5 and 8, so the text must have the form
// YYYY-MM-DD; stoi throws where no number starts.
std::chrono::sys_days dayOf(const std::string& iso) {
  const int year = std::stoi(iso.substr(0, 4));
  const unsigned month = static_cast<unsigned>(std::stoi(iso.substr(5, 2)));
  const unsigned day = static_cast<unsigned>(std::stoi(iso.substr(8, 2)));
  return std::chrono::sys_days(std::chrono::year(year) / std::chrono::month(month) / std::chrono::day(day));
}

}  // namespace

const std::array<ComparedFigureName, kComparedFigureCount>& comparedFigureNames() {
  // Rows follow the order of the enum. FigureSet uses the enum value as an array index, so a new
  // figure needs a row here and a higher kComparedFigureCount.
  static const std::array<ComparedFigureName, kComparedFigureCount> names{{
      {ComparedFigure::milesPerWeek, "miles_per_week", "Miles per week"},
      {ComparedFigure::loadedMilesPerWeek, "loaded_miles_per_week", "Loaded miles per week"},
      {ComparedFigure::emptyMilesPerWeek, "empty_miles_per_week", "Empty miles per week"},
      {ComparedFigure::deadheadPercent, "deadhead_percent", "Deadhead percent"},
      {ComparedFigure::fuelPrice, "fuel_price", "Fuel price"},
      {ComparedFigure::milesPerGallon, "miles_per_gallon", "Miles per gallon"},
      {ComparedFigure::fuelCostPerMile, "fuel_cost_per_mile", "Fuel cost per mile"},
      {ComparedFigure::revenue, "revenue", "Revenue"},
      {ComparedFigure::revenuePerMile, "revenue_per_mile", "Revenue per mile"},
      {ComparedFigure::expenses, "expenses", "Expenses"},
      {ComparedFigure::costPerMile, "cost_per_mile", "Cost per mile"},
      {ComparedFigure::net, "net", "Net"},
  }};
  return names;
}

// The added 1 counts the first day too: 2024-01-01 to 2024-01-07 is 6 days apart and gives 7.
long daysOf(const DatePeriod& period) { return (dayOf(period.to) - dayOf(period.from)).count() + 1; }

namespace {

std::string isoOf(int year, unsigned month, unsigned day) {
  // Holds even the longest int and unsigned values: 11 + 10 + 10 characters, two hyphens and the
  // terminator make 34.
  char text[48];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", year, month, day);
  return text;
}

}  // namespace

std::string localToday() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  // tm_year counts from 1900 and tm_mon from 0.
  return isoOf(local.tm_year + 1900, static_cast<unsigned>(local.tm_mon + 1), static_cast<unsigned>(local.tm_mday));
}

std::string daysAfter(const std::string& iso, long days) {
  const std::chrono::year_month_day moved{dayOf(iso) + std::chrono::days(days)};
  return isoOf(static_cast<int>(moved.year()), static_cast<unsigned>(moved.month()), static_cast<unsigned>(moved.day()));
}

// Goes back 90 days, not 91, because both ends count: 2024-03-31 gives 2024-01-01.
DatePeriod thirteenWeeksTo(const std::string& to) { return DatePeriod{daysAfter(to, -90), to}; }

std::string actualsTruckName(const TruckRecord& record) {
  return cp437::toUtf8(TruckIndex::keyOf(record.truckNumber));
}

PlanAgainstActual comparePlanWithActual(const TruckRecord& record, const ActualSums& sums, double weeks) {
  PlanAgainstActual result;
  result.weeks = weeks;
  using F = ComparedFigure;

  const PartialAnalysis analysis = computePartialAnalysis(record);
  // Scales a yearly total to the period: 13 weeks give 0.25, so 200,000 a year becomes 50,000.
  const double share = weeks / 52;
  FigureSet& plan = result.plan;
  plan[F::milesPerWeek] = record.milesPerWeek;
  plan[F::loadedMilesPerWeek] = record.loadedMilesPerWeek;
  plan[F::emptyMilesPerWeek] = record.emptyMilesPerWeek;
  // 2,000 loaded and 500 empty miles give 20. With no miles at all the ratio is empty and times
  // passes that on.
  plan[F::deadheadPercent] = times(ratio(static_cast<double>(record.emptyMilesPerWeek),
                                         static_cast<double>(record.loadedMilesPerWeek) + record.emptyMilesPerWeek),
                                   100);
  plan[F::fuelPrice] = record.fuelPrice;
  plan[F::milesPerGallon] = record.fuelMileage;
  plan[F::fuelCostPerMile] = ratio(static_cast<double>(record.fuelPrice), static_cast<double>(record.fuelMileage));
  plan[F::revenue] = times(analysisFigure(analysis, &AnalysisTotals::totalRevenue), share);
  // Both totals are yearly, so share would cancel out and is left off.
  plan[F::revenuePerMile] = ratio(analysisFigure(analysis, &AnalysisTotals::totalRevenue),
                                  analysisFigure(analysis, &AnalysisTotals::annualMiles));
  plan[F::expenses] = times(analysisFigure(analysis, &AnalysisTotals::totalExpenses), share);
  plan[F::costPerMile] = analysisFigure(analysis, &AnalysisTotals::averageCostPerMile);
  plan[F::net] = times(analysisFigure(analysis, &AnalysisTotals::netPreTaxEarnings), share);

  FigureSet& actual = result.actual;
  const bool loads = sums.loads > 0;
  const bool fuel = sums.fuelPurchases > 0;
  // Without loads this is empty rather than 0, which also empties miles per gallon and fuel cost
  // per mile below.
  const Measure miles = loads ? Measure(sums.loadedMiles + sums.emptyMiles) : std::nullopt;
  const Measure diesel = sums.dieselGallons > 0 ? Measure(sums.dieselGallons) : std::nullopt;
  const Measure allFuel = fuel ? Measure(sums.dieselAmount + sums.otherFuelAmount) : std::nullopt;
  if (loads) {
    actual[F::milesPerWeek] = ratio(miles, weeks);
    actual[F::loadedMilesPerWeek] = ratio(sums.loadedMiles, weeks);
    actual[F::emptyMilesPerWeek] = ratio(sums.emptyMiles, weeks);
    actual[F::deadheadPercent] = times(ratio(sums.emptyMiles, miles), 100);
    // Already a sum over the period, so it compares with the scaled plan revenue without using
    // weeks.
    actual[F::revenue] = sums.pay;
    actual[F::revenuePerMile] = ratio(sums.pay, miles);
  }
  actual[F::fuelPrice] = ratio(diesel ? Measure(sums.dieselAmount) : std::nullopt, diesel);
  actual[F::milesPerGallon] = ratio(miles, diesel);
  actual[F::fuelCostPerMile] = ratio(allFuel, miles);
  const Measure fixedYear = analysisFigure(analysis, &AnalysisTotals::totalFixedExpenses);
  // These three checks also guarantee that miles, allFuel and fixedYear hold values before they
  // are dereferenced below.
  if (loads && fuel && fixedYear) {
    const double perMile = static_cast<double>(record.addlFuelTaxPerMile) + record.maintenancePerMile +
                           record.tirePerMile + record.workersCompPerMile;
    const double perWeek = static_cast<double>(record.mealPerWeek) + record.coDriverPayPerWeek + record.helperPerWeek +
                           record.lodgingPerWeek + record.miscPerWeek;
    // With 0.20 a mile over 10,000 miles, 300 a week for 13 weeks, 26,000 fixed a year and 5,000
    // of fuel: 2,000 + 3,900 + 6,500 + 5,000 = 17,400, or 1.74 a mile.
    const double expenses = perMile * *miles + perWeek * weeks + *fixedYear * share + *allFuel;
    // An infinite or NaN sum leaves expenses, cost per mile and net empty together.
    if (std::isfinite(expenses)) {
      actual[F::expenses] = expenses;
      actual[F::costPerMile] = ratio(expenses, miles);
      actual[F::net] = sums.pay - expenses;
    }
  }
  return result;
}

}  // namespace lodewise
