/*
 * Checks the yearly, per-mile and fleet figures worked out from truck records. The tests start
 * from the worked example truck, change a few of its fields and compare the results with sums done
 * by hand. A ComputedFigure holds either a value or the reason it is blank, so computable() is the
 * question to ask before value(). Fleet totals are built from the trucks' finished figures, not
 * from their records, and so take over the blanks and reasons found there.
 */
#include "core/truck_figures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "core/number_text.h"
#include "harness/worked_example.h"

namespace lodewise {
namespace {

using testing::workedExampleTruck;

struct Member {
  const char* name;
  ComputedFigure TruckFigures::*member;
};

// Pairs each figure with its name so that one loop can visit them and look the name up in a case's
// lists. The loop sees only what stands here: a new figure goes unchecked until it is added, and a
// name in a case's list must match its entry here exactly.
const std::vector<Member> kAllFigures = {
    {"totalVariableExpenses", &TruckFigures::totalVariableExpenses},
    {"totalFixedExpenses", &TruckFigures::totalFixedExpenses},
    {"totalExpenses", &TruckFigures::totalExpenses},
    {"totalRevenue", &TruckFigures::totalRevenue},
    {"loadedRevenue", &TruckFigures::loadedRevenue},
    {"netPreTaxEarnings", &TruckFigures::netPreTaxEarnings},
    {"averageCostPerMonth", &TruckFigures::averageCostPerMonth},
    {"averageCostPerMile", &TruckFigures::averageCostPerMile},
    {"annualFuelCost", &TruckFigures::annualFuelCost},
    {"annualMiles", &TruckFigures::annualMiles},
    {"annualLoadedMiles", &TruckFigures::annualLoadedMiles},
    {"variableCostPerMile", &TruckFigures::variableCostPerMile},
    {"fixedCostPerMile", &TruckFigures::fixedCostPerMile},
    {"fuelCostPerMile", &TruckFigures::fuelCostPerMile},
    {"revenuePerMile", &TruckFigures::revenuePerMile},
    {"profitPerMile", &TruckFigures::profitPerMile},
    {"marginPercent", &TruckFigures::marginPercent},
    {"breakEvenPayPerLoadedMile", &TruckFigures::breakEvenPayPerLoadedMile},
    {"rateForTargetNet", &TruckFigures::rateForTargetNet},
};

// Comparing bit patterns demands the very same float, where EXPECT_EQ on the values would take 0
// and -0 as equal and fail on two equal NaNs.
std::uint32_t bits(float value) { return std::bit_cast<std::uint32_t>(value); }

// The single-precision value nearest to a / b: what a figure worked out by
// hand must come to.
float nearest(long double a, long double b) { return static_cast<float>(a / b); }

TEST(TruckFigures, WorkedExampleGivesTheHandComputedFigures) {
  // 2000 miles a week, 1600 of them loaded; fixed 20950, variable 49920 (fuel
  // 26000), expenses 70870; revenue 108040 of which 91520 from loaded miles.
  const TruckFigures f = computeTruckFigures(workedExampleTruck("T-100"), 50000.0f);
  struct Expected {
    const char* name;
    // A reference into f, so f has to stay alive, as the named local above does, for as long as
    // the table is used.
    const ComputedFigure& figure;
    float value;
    const char* onScreen;  // the figure as the hand computation gives it
  };
  // The 16520 is the revenue that does not depend on the loaded miles, 108040 - 91520. Break-even
  // pay has to cover what is left of the expenses, 70870 - 16520 = 54350, over 83200 loaded miles,
  // which is .6532452. A target net is added to the expenses first: 104350 over the same miles is
  // 1.254207.
  const std::vector<Expected> expected = {
      {"annual miles", f.annualMiles, 104000, " 104000 "},
      {"annual loaded miles", f.annualLoadedMiles, 83200, " 83200 "},
      {"variable cost per mile", f.variableCostPerMile, nearest(49920, 104000), " .48 "},
      {"fixed cost per mile", f.fixedCostPerMile, nearest(20950, 104000), " .2014423 "},
      {"fuel cost per mile", f.fuelCostPerMile, nearest(26000, 104000), " .25 "},
      {"revenue per mile", f.revenuePerMile, nearest(108040, 104000), " 1.038846 "},
      {"profit per mile", f.profitPerMile, nearest(37170, 104000), " .3574038 "},
      {"margin", f.marginPercent, nearest(3717000, 108040), " 34.40392 "},
      {"break-even pay per loaded mile", f.breakEvenPayPerLoadedMile, nearest(70870 - 16520, 83200), " .6532452 "},
      {"rate for a net of 50000", f.rateForTargetNet, nearest(70870 + 50000 - 16520, 83200), " 1.254207 "},
      {"net", f.netPreTaxEarnings, 37170, " 37170 "},
      {"annual fuel cost", f.annualFuelCost, 26000, " 26000 "},
      {"total expenses", f.totalExpenses, 70870, " 70870 "},
      {"fixed expenses, each item once", f.totalFixedExpenses, 20950, " 20950 "},
  };
  for (const Expected& e : expected) {
    ASSERT_TRUE(e.figure.computable()) << e.name << ": " << e.figure.reason();
    // A mismatch of bits would print only two large integers, so the figure itself is added to the
    // message.
    EXPECT_EQ(bits(e.figure.value()), bits(e.value)) << e.name << " is " << e.figure.value();
    EXPECT_EQ(formatDisplayNumber(e.figure.value()), e.onScreen) << e.name;
  }
  EXPECT_EQ(f.truckNumber, "T-100");
}

TEST(TruckFigures, BreakEvenIsThePayAtWhichTheNetIsZero) {
  // Stored with the break-even pay, the truck's net comes to (nearly) 0, and
  // with the target rate to (nearly) the target: the formula means what it says.
  TruckRecord truck = workedExampleTruck("T-100");
  const TruckFigures f = computeTruckFigures(truck, 20000.0f);
  truck.loadedPayPerMile = f.breakEvenPayPerLoadedMile.value();
  // Not exactly zero, because the pay is rounded to a float: an error of up to about 3e-8 a mile
  // grows to some 0.0025 over 83200 miles. The tolerance leaves room for that and for the rounding
  // of the sums.
  EXPECT_NEAR(computeTruckFigures(truck).netPreTaxEarnings.value(), 0.0f, 0.01f);
  truck.loadedPayPerMile = f.rateForTargetNet.value();
  EXPECT_NEAR(computeTruckFigures(truck).netPreTaxEarnings.value(), 20000.0f, 0.01f);
}

TEST(TruckFigures, TruckWithoutLoadedMilesHasNoBreakEvenPay) {
  TruckRecord truck = workedExampleTruck("E-1");
  // Miles per week stay at 2000, so the expenses remain 70870 and the per-mile figures still
  // divide by 104000. Only the two pay figures divide by the loaded miles, and they must give a
  // reason instead of an infinity.
  truck.loadedMilesPerWeek = 0;
  truck.emptyMilesPerWeek = 2000;
  const TruckFigures f = computeTruckFigures(truck, 1000.0f);
  EXPECT_FALSE(f.breakEvenPayPerLoadedMile.computable());
  EXPECT_EQ(f.breakEvenPayPerLoadedMile.reason(), "no loaded miles");
  EXPECT_EQ(f.rateForTargetNet.reason(), "no loaded miles");
  EXPECT_EQ(f.annualLoadedMiles.value(), 0.0f);
  // Everything else still comes out: the revenue without the loaded miles'
  // 91520 and the old empty miles' 10400, with 2000 * 52 * .5 for the new ones.
  EXPECT_EQ(f.totalRevenue.value(), 108040.0f - 91520 - 10400 + 52000);
  EXPECT_EQ(bits(f.profitPerMile.value()), bits(nearest(58120 - 70870, 104000)));
  EXPECT_LT(f.marginPercent.value(), 0.0f);
}

TEST(TruckFigures, NoTargetAndNoRevenueAreReasonsToo) {
  TruckRecord truck;
  truck.milesPerWeek = 1000;
  truck.loadedMilesPerWeek = 1000;
  truck.fuelMileage = 5;
  truck.fuelPrice = 2;
  // Without a second argument there is no target to work from. The record has miles but no pay, so
  // the revenue is 0 and a margin would divide by it. Fuel is the only expense: 52000 miles at 5
  // to the gallon and 2 a gallon come to 20800, or .4 a loaded mile.
  const TruckFigures f = computeTruckFigures(truck);
  EXPECT_EQ(f.rateForTargetNet.reason(), "no target net");
  EXPECT_EQ(f.marginPercent.reason(), "no revenue");
  EXPECT_EQ(f.totalRevenue.value(), 0.0f);
  EXPECT_EQ(bits(f.breakEvenPayPerLoadedMile.value()), bits(nearest(20800, 52000)));
}

// Each figure is blank only where its own formula, or a figure it is made
// from, cannot be worked out; every other one is computed, and is finite.
TEST(TruckFigures, RecordsWhoseAnalysisCannotBeComputedBlankOnlyTheFiguresThatNeedTheFailingOne) {
  struct Case {
    const char* name;
    void (*damage)(TruckRecord&);
    const char* reason;                  // of every blank figure not in noMiles
    std::vector<std::string> computable;  // the others are blank
    std::vector<std::string> noMiles;     // blank because a year has no miles
  };
  // The lists follow from what each formula uses. Without miles the break-even pay still comes
  // out, because loaded miles are a field of their own; averageCostPerMile is in neither list and
  // so must give the case's own reason, while the other per-mile figures say "no miles". The
  // largest float times 52 weeks overflows, which blanks whatever needs the annual miles. A bad
  // tire or meal figure reaches only the variable expenses and what is built on them.
  const std::vector<Case> cases = {
      {"fuel mileage 0 (a file made elsewhere)", [](TruckRecord& r) { r.fuelMileage = 0; }, "fuel mileage is 0",
       {"totalFixedExpenses", "totalRevenue", "loadedRevenue", "annualMiles", "annualLoadedMiles",
        "fixedCostPerMile", "revenuePerMile"},
       {}},
      {"miles per week 0", [](TruckRecord& r) { r.milesPerWeek = 0; }, "miles per week is 0",
       {"totalVariableExpenses", "totalFixedExpenses", "totalExpenses", "totalRevenue", "loadedRevenue",
        "netPreTaxEarnings", "averageCostPerMonth", "annualFuelCost", "annualMiles", "annualLoadedMiles",
        "marginPercent", "breakEvenPayPerLoadedMile", "rateForTargetNet"},
       {"variableCostPerMile", "fixedCostPerMile", "fuelCostPerMile", "revenuePerMile", "profitPerMile"}},
      {"miles too large for a year of them",
       [](TruckRecord& r) { r.milesPerWeek = std::numeric_limits<float>::max(); }, "too large",
       {"totalFixedExpenses", "totalRevenue", "loadedRevenue", "annualLoadedMiles"},
       {}},
      {"revenue overflows",
       [](TruckRecord& r) {
         // The surcharge is already the largest float, so the accessorials added to it push the
         // total revenue out of range. The loaded revenue does not include either of them and
         // stays computable.
         r.fuelSurchargePerYear = std::numeric_limits<float>::max();
         r.accessorialsPerWeek = 1e37f;
       },
       "too large",
       {"totalVariableExpenses", "totalFixedExpenses", "totalExpenses", "loadedRevenue", "averageCostPerMonth",
        "averageCostPerMile", "annualFuelCost", "annualMiles", "annualLoadedMiles", "variableCostPerMile",
        "fixedCostPerMile", "fuelCostPerMile"},
       {}},
      {"a NaN in a damaged record", [](TruckRecord& r) { r.tirePerMile = std::nanf(""); },
       "a stored figure is not a number",
       {"totalFixedExpenses", "totalRevenue", "loadedRevenue", "annualFuelCost", "annualMiles", "annualLoadedMiles",
        "fixedCostPerMile", "fuelCostPerMile", "revenuePerMile"},
       {}},
      {"an infinity in a damaged record", [](TruckRecord& r) { r.mealPerWeek = -std::numeric_limits<float>::infinity(); },
       "a stored figure is not a number",
       {"totalFixedExpenses", "totalRevenue", "loadedRevenue", "annualFuelCost", "annualMiles", "annualLoadedMiles",
        "fixedCostPerMile", "fuelCostPerMile", "revenuePerMile"},
       {}},
  };
  auto listed = [](const std::vector<std::string>& names, const char* name) {
    return std::find(names.begin(), names.end(), name) != names.end();
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TruckRecord truck = workedExampleTruck("X");
    c.damage(truck);
    const TruckRecord before = truck;
    const TruckFigures f = computeTruckFigures(truck, 50000.0f);
    // This works for the NaN case too, because records compare bit for bit; an ordinary float
    // comparison would find the NaN unequal to itself.
    EXPECT_TRUE(truck == before) << "the record is left as it was";
    EXPECT_EQ(f.incomplete, c.reason);
    for (const Member& m : kAllFigures) {
      const ComputedFigure& figure = f.*m.member;
      if (listed(c.computable, m.name)) {
        ASSERT_TRUE(figure.computable()) << m.name << ": " << figure.reason();
        EXPECT_TRUE(std::isfinite(figure.value())) << m.name;
      } else {
        EXPECT_FALSE(figure.computable()) << m.name;
        // The reason is checked as well as the blank, so a figure that is blank for the wrong
        // cause fails.
        EXPECT_EQ(figure.reason(), listed(c.noMiles, m.name) ? "no miles" : c.reason) << m.name;
      }
    }
  }
}

// The totals that do not need the failing figure are the analysis screen's,
// to the bit: the worked example's fixed expenses and revenue without a fuel
// mileage, and everything but the cost per mile without miles.
TEST(TruckFigures, TheTotalsThatCanBeWorkedOutAreThoseOfTheForm) {
  TruckRecord noFuelMileage = workedExampleTruck("NOFUEL");
  noFuelMileage.fuelMileage = 0;
  const TruckFigures f = computeTruckFigures(noFuelMileage);
  EXPECT_EQ(f.totalFixedExpenses.value(), 20950.0f);
  EXPECT_EQ(f.totalRevenue.value(), 108040.0f);
  EXPECT_EQ(f.loadedRevenue.value(), 91520.0f);
  EXPECT_EQ(bits(f.revenuePerMile.value()), bits(nearest(108040, 104000)));

  TruckRecord noMiles = workedExampleTruck("NOMILES");
  noMiles.milesPerWeek = 0;
  const TruckFigures g = computeTruckFigures(noMiles);
  // Meals 5200, lodging 2600 and miscellaneous 520 a year; no fuel.
  EXPECT_EQ(g.totalVariableExpenses.value(), 8320.0f);
  EXPECT_EQ(g.annualFuelCost.value(), 0.0f);
  // The 8320 above plus the same fixed expenses of 20950. Revenue has its own mileage fields and
  // does not fall, so the net rises to 108040 - 29270 = 78770.
  EXPECT_EQ(g.totalExpenses.value(), 29270.0f);
  EXPECT_EQ(g.totalRevenue.value(), 108040.0f);
  EXPECT_EQ(g.netPreTaxEarnings.value(), 78770.0f);
  EXPECT_EQ(bits(g.averageCostPerMonth.value()), bits(nearest(29270, 12)));
  EXPECT_EQ(bits(g.breakEvenPayPerLoadedMile.value()), bits(nearest(29270 - 16520, 83200)));
  EXPECT_EQ(f.incomplete, "fuel mileage is 0");
  EXPECT_EQ(computeTruckFigures(workedExampleTruck("T")).incomplete, "");
}

TEST(TruckFigures, ATargetNetThatIsNotANumberIsRefused) {
  const TruckFigures f = computeTruckFigures(workedExampleTruck("T"), std::numeric_limits<float>::infinity());
  // The target enters only this one figure, so an infinite target must leave the break-even pay
  // untouched.
  EXPECT_FALSE(f.rateForTargetNet.computable());
  EXPECT_TRUE(f.breakEvenPayPerLoadedMile.computable());
}

TEST(FleetTotals, SumsEveryTruckAndDividesTheExpensesByTheMiles) {
  TruckRecord second = workedExampleTruck("T-200");
  // The three mileage fields are stored separately, so they are changed together to keep 800 + 200
  // = 1000. With half the miles, the fixed expenses come to .4028846 a mile instead of .2014423,
  // so the two trucks differ in cost per mile and a plain mean would not give the fleet's figure.
  second.milesPerWeek = 1000;
  second.loadedMilesPerWeek = 800;
  second.emptyMilesPerWeek = 200;
  const std::vector<TruckFigures> trucks = {computeTruckFigures(workedExampleTruck("T-100")),
                                            computeTruckFigures(second)};
  const FleetTotals fleet = computeFleetTotals(trucks);
  EXPECT_EQ(fleet.trucks, 2);
  // Added as floats in the order of the trucks, which lets the sums below be compared exactly.
  const float revenue = trucks[0].totalRevenue.value() + trucks[1].totalRevenue.value();
  const float expenses = trucks[0].totalExpenses.value() + trucks[1].totalExpenses.value();
  EXPECT_EQ(fleet.totalRevenue.value(), revenue);
  EXPECT_EQ(fleet.totalExpenses.value(), expenses);
  EXPECT_EQ(fleet.netPreTaxEarnings.value(),
            trucks[0].netPreTaxEarnings.value() + trucks[1].netPreTaxEarnings.value());
  // Not the mean of the trucks' costs per mile: expenses over all the miles.
  EXPECT_EQ(bits(fleet.costPerMile.value()), bits(nearest(expenses, 104000 + 52000)));
}

TEST(FleetTotals, ATruckThatCannotBeComputedBlanksOnlyTheSumsOfItsBlankFigures) {
  TruckRecord broken = workedExampleTruck("BAD-1");
  broken.fuelMileage = 0;
  const FleetTotals fleet =
      computeFleetTotals({computeTruckFigures(workedExampleTruck("T-100")), computeTruckFigures(broken)});
  EXPECT_EQ(fleet.trucks, 2);
  // Its revenue is known; its expenses, and so its net, are not.
  EXPECT_EQ(fleet.totalRevenue.value(), 2 * 108040.0f);
  // The truck's number is put in front of its reason, so that a blank total shows which record to
  // look at. The cost per mile divides the total expenses and therefore passes on their reason.
  EXPECT_EQ(fleet.totalExpenses.reason(), "truck BAD-1: fuel mileage is 0");
  EXPECT_EQ(fleet.netPreTaxEarnings.reason(), "truck BAD-1: fuel mileage is 0");
  EXPECT_EQ(fleet.costPerMile.reason(), "truck BAD-1: fuel mileage is 0");
}

// A sum over no trucks is a true 0, but the cost per mile would be 0 divided by 0, so it gives a
// reason instead.
TEST(FleetTotals, AnEmptyFleetHasZeroSumsAndNoCostPerMile) {
  const FleetTotals fleet = computeFleetTotals({});
  EXPECT_EQ(fleet.trucks, 0);
  EXPECT_EQ(fleet.totalRevenue.value(), 0.0f);
  EXPECT_EQ(fleet.netPreTaxEarnings.value(), 0.0f);
  EXPECT_EQ(fleet.costPerMile.reason(), "no miles");
}

}  // namespace
}  // namespace lodewise
