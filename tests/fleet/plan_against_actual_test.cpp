// The plan beside the actual, checked against figures worked out by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "fleet/plan_against_actual.h"
#include "harness/worked_example.h"

namespace lodewise {
namespace {

using F = ComparedFigure;

// Two weeks of the worked-example truck (fixed 20950 a year, revenue 108040,
// expenses 70870, net 37170, .6814423 a mile): two loads of 1500 + 400 and
// 1700 + 600 miles paying 5200 in all; diesel 500 gal for 2000 and 300 gal
// for 1300, reefer fuel 80 and DEF 40.
ActualSums twoWeeksLogged() {
  ActualSums sums;
  sums.loads = 2;
  sums.loadedMiles = 3200;
  sums.emptyMiles = 1000;
  sums.pay = 5200;
  sums.fuelPurchases = 4;
  sums.dieselGallons = 800;
  sums.dieselAmount = 3300;
  // Reefer fuel and DEF, 80 + 40, count towards the fuel cost but not towards the fuel price or
  // the miles per gallon, which rest on diesel alone: 3300 / 800 = 4.125 and 4200 / 800 = 5.25.
  sums.otherFuelAmount = 120;
  return sums;
}

struct Expected {
  F figure;
  double plan;
  double actual;
};

// The plan's yearly sums are scaled to the period, so revenue is 108040 x 2 / 52 = 4155.3846,
// while its per-mile figures are those of the year, 108040 / 104000 = 1.0388462. The logged miles
// are averaged instead, 4200 / 2 = 2100 a week.
TEST(PlanAgainstActual, MatchesTheHandWorkedExample) {
  const PlanAgainstActual result = comparePlanWithActual(testing::workedExampleTruck("T-100"), twoWeeksLogged(), 2);
  // By hand. Actual expenses: per mile (.1 + .05) x 4200 = 630, weekly
  // (100 + 50 + 10) x 2 = 320, fixed 20950 x 2 / 52 = 805.76923, fuel 3420:
  // 5175.76923; net 5200 - 5175.76923 = 24.23077.
  const Expected table[] = {
      {F::milesPerWeek, 2000, 2100},
      {F::loadedMilesPerWeek, 1600, 1600},
      {F::emptyMilesPerWeek, 400, 500},
      {F::deadheadPercent, 20, 23.809524},
      {F::fuelPrice, 1.25, 4.125},
      {F::milesPerGallon, 5, 5.25},
      {F::fuelCostPerMile, 0.25, 0.8142857},
      {F::revenue, 4155.3846, 5200},
      {F::revenuePerMile, 1.0388462, 1.2380952},
      {F::expenses, 2725.7692, 5175.7692},
      {F::costPerMile, 0.6814423, 1.2323260},
      {F::net, 1429.6154, 24.230769},
  };
  for (const Expected& row : table) {
    SCOPED_TRACE(std::string(comparedFigureNames()[static_cast<std::size_t>(row.figure)].key));
    ASSERT_TRUE(result.plan[row.figure].has_value());
    ASSERT_TRUE(result.actual[row.figure].has_value());
    // The tolerance is relative above 1 and absolute below it: about .005 on 5200, but 1e-6 on
    // .25.
    EXPECT_NEAR(*result.plan[row.figure], row.plan, 1e-6 * std::max(1.0, std::abs(row.plan)));
    EXPECT_NEAR(*result.actual[row.figure], row.actual, 1e-6 * std::max(1.0, std::abs(row.actual)));
  }
}

TEST(PlanAgainstActual, LeavesOutWhatTheLogCannotTell) {
  struct Case {
    const char* what;
    ActualSums sums;
    std::vector<F> known;
  };
  // Without any fuel purchase the expenses are unknown too, and the net with them: a sum that
  // lacked the fuel would look too low.
  ActualSums noFuel = twoWeeksLogged();
  noFuel.fuelPurchases = 0;
  noFuel.dieselGallons = noFuel.dieselAmount = noFuel.otherFuelAmount = 0;
  // Only the fuel price, 3300 / 800, needs neither miles nor pay.
  ActualSums noLoads = twoWeeksLogged();
  noLoads.loads = 0;
  noLoads.loadedMiles = noLoads.emptyMiles = noLoads.pay = 0;
  // The other fuel still gives a fuel cost per mile, 120 / 4200, but with no gallons there is no
  // price and no miles per gallon.
  ActualSums onlyDef = twoWeeksLogged();
  onlyDef.dieselGallons = onlyDef.dieselAmount = 0;
  // Two loads of no miles make the miles a known 0, and 0 / 800 a known miles per gallon; only
  // what divides by miles is left out.
  ActualSums emptyRuns = twoWeeksLogged();  // loads logged with no miles
  emptyRuns.loadedMiles = emptyRuns.emptyMiles = 0;
  const Case cases[] = {
      {"no fuel", noFuel,
       {F::milesPerWeek, F::loadedMilesPerWeek, F::emptyMilesPerWeek, F::deadheadPercent, F::revenue,
        F::revenuePerMile}},
      {"no loads", noLoads, {F::fuelPrice}},
      {"no diesel", onlyDef,
       {F::milesPerWeek, F::loadedMilesPerWeek, F::emptyMilesPerWeek, F::deadheadPercent, F::fuelCostPerMile,
        F::revenue, F::revenuePerMile, F::expenses, F::costPerMile, F::net}},
      {"no miles", emptyRuns,
       {F::milesPerWeek, F::loadedMilesPerWeek, F::emptyMilesPerWeek, F::fuelPrice, F::milesPerGallon, F::revenue,
        F::expenses, F::net}},
      {"nothing", ActualSums{}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const PlanAgainstActual result = comparePlanWithActual(testing::workedExampleTruck("T-100"), c.sums, 2);
    // Going over every figure also catches one that is given though the log cannot tell it. The
    // plan must be whole whatever the log lacks.
    for (const ComparedFigureName& name : comparedFigureNames()) {
      const bool known = std::find(c.known.begin(), c.known.end(), name.figure) != c.known.end();
      EXPECT_EQ(result.actual[name.figure].has_value(), known) << name.key;
      EXPECT_TRUE(result.plan[name.figure].has_value()) << name.key;
    }
  }
}

TEST(PlanAgainstActual, APlanThatCannotBeWorkedOutIsLeftOutNotZero) {
  TruckRecord broken = testing::workedExampleTruck("BAD");
  broken.fuelMileage = 0;
  const PlanAgainstActual result = comparePlanWithActual(broken, twoWeeksLogged(), 2);
  EXPECT_FALSE(result.plan[F::fuelCostPerMile].has_value());
  EXPECT_FALSE(result.plan[F::expenses].has_value());
  EXPECT_FALSE(result.plan[F::net].has_value());
  // Compared exactly, so the yearly sum must be scaled in this order, times the weeks and then
  // divided by 52, or the rounding could differ.
  EXPECT_EQ(*result.plan[F::revenue], 108040.0 * 2 / 52);  // revenue does not need the fuel mileage
}

TEST(PlanAgainstActual, CountsTheDaysOfAPeriodWithBothEnds) {
  // Both ends count: 14 - 1 + 1 = 14, two whole weeks.
  EXPECT_EQ(daysOf({"2026-03-01", "2026-03-14"}), 14);
  EXPECT_EQ(daysOf({"2024-02-28", "2024-03-01"}), 3);  // a leap year
  EXPECT_EQ(daysOf({"2025-12-31", "2026-01-01"}), 2);
  EXPECT_EQ(daysOf({"2026-05-05", "2026-05-05"}), 1);
}

}  // namespace
}  // namespace lodewise
