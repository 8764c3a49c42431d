#pragma once
// A truck's plan (the figures of its form) beside what the log says it
// actually ran over a period. A figure that cannot be worked out (no loads,
// no fuel, no diesel) is left empty, never 0 or infinite.

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "core/truck_record.h"
#include "store/actuals_log.h"

namespace lodewise {

using Measure = std::optional<double>;

// The figures compared, in the order every front end shows them.
enum class ComparedFigure {
  milesPerWeek,
  loadedMilesPerWeek,
  emptyMilesPerWeek,
  deadheadPercent,
  fuelPrice,
  milesPerGallon,
  fuelCostPerMile,
  revenue,
  revenuePerMile,
  expenses,
  costPerMile,
  net,
};
inline constexpr std::size_t kComparedFigureCount = 12;

struct ComparedFigureName {
  ComparedFigure figure;
  std::string_view key;    // miles_per_week: after plan_ and actual_ in JSON and CSV
  std::string_view label;  // "Miles per week"
};
const std::array<ComparedFigureName, kComparedFigureCount>& comparedFigureNames();

struct FigureSet {
  std::array<Measure, kComparedFigureCount> values{};
  Measure& operator[](ComparedFigure figure) { return values[static_cast<std::size_t>(figure)]; }
  const Measure& operator[](ComparedFigure figure) const { return values[static_cast<std::size_t>(figure)]; }
};

struct PlanAgainstActual {
  double weeks = 0;  // days of the period / 7
  FigureSet plan;
  FigureSet actual;
};

// The days from `from` to `to`, both included (ISO dates).
long daysOf(const DatePeriod& period);

// Today in the local time zone, and the ISO date some days from another.
std::string localToday();
std::string daysAfter(const std::string& iso, long days);
// The 13 weeks (91 days) up to and including `to`.
DatePeriod thirteenWeeksTo(const std::string& to);

// A truck's name in the log: its number as the index knows it (trailing
// blanks dropped), in UTF-8.
std::string actualsTruckName(const TruckRecord& record);

// The plan over a period of `weeks`:
// - miles, loaded and empty miles per week, fuel price and fuel mileage as
//   the form holds them; deadhead percent = empty / (loaded + empty) x 100;
//   fuel cost per mile = fuel price / fuel mileage;
// - revenue, expenses and net: the form's totals x weeks / 52; revenue per
//   mile = total revenue / annual miles; cost per mile the form's average.
// The actual, from the period's sums:
// - miles = loaded + empty; per week = / weeks; deadhead = empty / miles x 100;
// - fuel price = diesel amount / diesel gallons; miles per gallon = miles /
//   diesel gallons; fuel cost per mile = all fuel (diesel, reefer, DEF) / miles;
// - revenue = the loads' pay; expenses = the per-mile figures x miles + the
//   weekly figures x weeks + the fixed expenses of a year (as the form sums
//   them) x weeks / 52 + all fuel; cost per mile = expenses / miles; net =
//   revenue - expenses.
// Without loads no figure of miles, revenue or expenses is known; without
// fuel neither the fuel figures nor the expenses, cost per mile and net,
// which would leave out the largest cost.
PlanAgainstActual comparePlanWithActual(const TruckRecord& record, const ActualSums& sums, double weeks);

}  // namespace lodewise
