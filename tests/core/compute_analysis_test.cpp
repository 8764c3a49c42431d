/*
 * Checks the yearly cost and revenue arithmetic for a truck record, comparing float results bit
 * for bit where exactness matters. Two routes are exercised: computeAnalysis either returns all
 * totals and stores the yearly fuel cost in the record, or throws a ProgramError;
 * computePartialAnalysis leaves the record alone and reports which figures could not be computed.
 * The tests start from one example truck, damage chosen fields, and check that both routes agree
 * on the error and on the figures that survive. A shared table of names and member pointers lets
 * the loops visit the totals generically.
 */
#include "core/compute_analysis.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "core/error.h"

namespace lodewise {
namespace {

// The truck of the worked example in the program's documentation.
TruckRecord exampleTruck() {
  // Loaded and empty miles (1600 + 400) add up to the 2000 miles per week. annualFuelCost is not
  // set here because it is a result that computeAnalysis writes back.
  TruckRecord r;
  r.truckNumber = "T-100";
  r.milesPerWeek = 2000;
  r.fuelMileage = 5;
  r.fuelPrice = 1.25f;
  r.addlFuelTaxPerMile = 0;
  r.maintenancePerMile = 0.1f;
  r.tirePerMile = 0.05f;
  r.workersCompPerMile = 0;
  r.mealPerWeek = 100;
  r.coDriverPayPerWeek = 0;
  r.helperPerWeek = 0;
  r.lodgingPerWeek = 50;
  r.miscPerWeek = 10;
  r.tractorPaymentPerMonth = 1000;
  r.tractorInsurancePerMonth = 500;
  r.miscOtherPerMonth = 100;
  r.basePlatesPerYear = 1200;
  r.highwayTaxPerYear = 550;
  r.stopChargesPerWeek = 20;
  r.loadedPayPerMile = 1.1f;
  r.loadedMilesPerWeek = 1600;
  r.emptyMilesPerWeek = 400;
  r.emptyPayPerMile = 0.5f;
  r.poundsPerWeek = 40000;
  r.handlingPer100Lb = 0.1f;
  r.accessorialsPerWeek = 0;
  r.fuelSurchargePerYear = 3000;
  return r;
}

// Pairs a total with a printable name, so a failure inside a loop can say which figure was wrong.
struct Field {
  const char* name;
  float AnalysisTotals::*member;
};

// The order matters: the worked example walks its own list in parallel with this one and stops at
// the first pair of members that differ. A new total therefore goes at the same position in both
// lists.
const std::vector<Field> kAllTotals = {
    {"annualMiles", &AnalysisTotals::annualMiles},
    {"annualFuelCost", &AnalysisTotals::annualFuelCost},
    {"addlFuelTaxCost", &AnalysisTotals::addlFuelTaxCost},
    {"maintenanceCost", &AnalysisTotals::maintenanceCost},
    {"tireCost", &AnalysisTotals::tireCost},
    {"workersCompCost", &AnalysisTotals::workersCompCost},
    {"mealCost", &AnalysisTotals::mealCost},
    {"coDriverCost", &AnalysisTotals::coDriverCost},
    {"helperCost", &AnalysisTotals::helperCost},
    {"lodgingCost", &AnalysisTotals::lodgingCost},
    {"miscCost", &AnalysisTotals::miscCost},
    {"totalVariableExpenses", &AnalysisTotals::totalVariableExpenses},
    {"tractorPaymentYear", &AnalysisTotals::tractorPaymentYear},
    {"tractorInsuranceYear", &AnalysisTotals::tractorInsuranceYear},
    {"miscOtherYear", &AnalysisTotals::miscOtherYear},
    {"totalFixedExpenses", &AnalysisTotals::totalFixedExpenses},
    {"totalExpenses", &AnalysisTotals::totalExpenses},
    {"stopChargesYear", &AnalysisTotals::stopChargesYear},
    {"loadedRevenue", &AnalysisTotals::loadedRevenue},
    {"emptyRevenue", &AnalysisTotals::emptyRevenue},
    {"handlingRevenue", &AnalysisTotals::handlingRevenue},
    {"accessorialsYear", &AnalysisTotals::accessorialsYear},
    {"totalRevenue", &AnalysisTotals::totalRevenue},
    {"netPreTaxEarnings", &AnalysisTotals::netPreTaxEarnings},
    {"averageCostPerMonth", &AnalysisTotals::averageCostPerMonth},
    {"averageCostPerMile", &AnalysisTotals::averageCostPerMile},
};

// Weekly items are multiplied by 52 and monthly ones by 12. Fuel is 2000 * 52 = 104000 miles / 5 *
// 1.25 = 26000. Fixed expenses are 12000 + 6000 + 1200 plus the yearly 1200 for plates and 550 for
// highway tax, giving 20950. Revenue is 1040 + 91520 + 10400 + 2080 plus the yearly surcharge of
// 3000, giving 108040. Plates, highway tax and surcharge have no row of their own below and show
// up just in the sums.
TEST(ComputeAnalysis, WorkedExampleGivesEveryFigureExactly) {
  struct Expected {
    float AnalysisTotals::*member;
    float value;
  };
  // Every value is the exact single-precision result. The averages are the
  // floats nearest to 70870 / 12 (5905.833 on paper) and 70870 / 104000
  // (.6814423 on paper).
  const std::vector<Expected> expected = {
      {&AnalysisTotals::annualMiles, 104000},
      {&AnalysisTotals::annualFuelCost, 26000},
      {&AnalysisTotals::addlFuelTaxCost, 0},
      {&AnalysisTotals::maintenanceCost, 10400},
      {&AnalysisTotals::tireCost, 5200},
      {&AnalysisTotals::workersCompCost, 0},
      {&AnalysisTotals::mealCost, 5200},
      {&AnalysisTotals::coDriverCost, 0},
      {&AnalysisTotals::helperCost, 0},
      {&AnalysisTotals::lodgingCost, 2600},
      {&AnalysisTotals::miscCost, 520},
      {&AnalysisTotals::totalVariableExpenses, 49920},
      {&AnalysisTotals::tractorPaymentYear, 12000},
      {&AnalysisTotals::tractorInsuranceYear, 6000},
      {&AnalysisTotals::miscOtherYear, 1200},
      {&AnalysisTotals::totalFixedExpenses, 20950},
      {&AnalysisTotals::totalExpenses, 70870},
      {&AnalysisTotals::stopChargesYear, 1040},
      {&AnalysisTotals::loadedRevenue, 91520},
      {&AnalysisTotals::emptyRevenue, 10400},
      {&AnalysisTotals::handlingRevenue, 2080},
      {&AnalysisTotals::accessorialsYear, 0},
      {&AnalysisTotals::totalRevenue, 108040},
      {&AnalysisTotals::netPreTaxEarnings, 37170},
      {&AnalysisTotals::averageCostPerMonth, 0x1.711d56p+12f},
      {&AnalysisTotals::averageCostPerMile, 0x1.5ce602p-1f},
  };
  ASSERT_EQ(expected.size(), kAllTotals.size());

  TruckRecord record = exampleTruck();
  record.annualFuelCost = -1;  // whatever was there before
  const AnalysisTotals totals = computeAnalysis(record);

  for (std::size_t i = 0; i < expected.size(); ++i) {
    ASSERT_EQ(expected[i].member, kAllTotals[i].member);
    // Comparing bit patterns leaves no tolerance: a result one rounding step away fails, and so
    // does -0 where 0 is expected.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(totals.*expected[i].member),
              std::bit_cast<std::uint32_t>(expected[i].value))
        << kAllTotals[i].name << " is " << totals.*expected[i].member;
  }
  // The -1 set before the call must have been overwritten by the computed fuel cost, not merely
  // returned in the totals.
  EXPECT_EQ(record.annualFuelCost, 26000.0f);
}

// The fuel price and the other costs keep their zero defaults, so the expenses consist of the
// fixed items alone: 100 * 12 + 50 * 12 = 1800. With no revenue, the net is the same amount
// negated.
TEST(ComputeAnalysis, FixedExpensesCountEachItemOnce) {
  TruckRecord record;
  record.milesPerWeek = 1000;
  record.fuelMileage = 6;
  record.tractorPaymentPerMonth = 100;
  record.tractorInsurancePerMonth = 50;
  AnalysisTotals totals = computeAnalysis(record);
  EXPECT_EQ(totals.totalFixedExpenses, 1800.0f);
  EXPECT_EQ(totals.totalExpenses, 1800.0f);
  EXPECT_EQ(totals.netPreTaxEarnings, -1800.0f);

  // Plates and highway tax are yearly already: added as they are.
  record.basePlatesPerYear = 300;
  record.highwayTaxPerYear = 25;
  record.miscOtherPerMonth = 2;
  totals = computeAnalysis(record);
  // The 24 is the monthly 2 * 12. The record is reused after an earlier computation, so this also
  // shows that a second call starts its sums afresh.
  EXPECT_EQ(totals.totalFixedExpenses, 1800.0f + 300 + 25 + 24);
}

// Miles and mileage must be nonzero because both serve as divisors. With them set, 1500 * 52 =
// 78000 is the one nonzero figure, and both averages are 0 divided by a nonzero number.
TEST(ComputeAnalysis, TruckWithOnlyMilesAndMileageCostsNothing) {
  TruckRecord record;
  record.milesPerWeek = 1500;
  record.fuelMileage = 7.5f;
  const AnalysisTotals totals = computeAnalysis(record);
  EXPECT_EQ(totals.annualMiles, 78000.0f);
  for (const Field& field : kAllTotals) {
    if (field.member == &AnalysisTotals::annualMiles) continue;
    EXPECT_EQ(totals.*field.member, 0.0f) << field.name;
  }
  EXPECT_EQ(record.annualFuelCost, 0.0f);
}

TEST(ComputeAnalysis, RepeatedComputationIsBitForBitTheSame) {
  // Awkward figures whose products and sums all round.
  TruckRecord record = exampleTruck();
  record.milesPerWeek = 2345.67f;
  record.fuelMileage = 6.3f;
  record.fuelPrice = 1.379f;
  record.maintenancePerMile = 0.0731f;
  record.loadedPayPerMile = 1.17f;
  record.handlingPer100Lb = 0.37f;
  record.tractorInsurancePerMonth = 433.33f;

  TruckRecord first = record;
  TruckRecord second = record;
  const AnalysisTotals a = computeAnalysis(first);
  const AnalysisTotals b = computeAnalysis(second);
  // The second call on the same record starts with annualFuelCost already filled in. An equal
  // result proves that the stored value is not fed back into the computation.
  const AnalysisTotals c = computeAnalysis(second);  // again, on the changed record
  // memcmp covers the whole struct at once, so a total missing from kAllTotals is compared too.
  EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
  EXPECT_EQ(std::memcmp(&a, &c, sizeof a), 0);
  EXPECT_EQ(std::bit_cast<std::uint32_t>(first.annualFuelCost),
            std::bit_cast<std::uint32_t>(a.annualFuelCost));
  // The fuel cost used in the variable expenses is the one stored.
  EXPECT_EQ(std::bit_cast<std::uint32_t>(second.annualFuelCost),
            std::bit_cast<std::uint32_t>(a.annualFuelCost));
}

// Expects a failed computation to throw a numbered error and leave the record as it was.
// Not-a-number is reported with the overflow number.
TEST(ComputeAnalysis, ArithmeticFaultsRaiseNumberedErrors) {
  struct Case {
    const char* name;
    // A plain function pointer suffices because the lambdas below capture nothing.
    void (*damage)(TruckRecord&);
    int error;
  };
  // The large figures are picked around the float limit of about 3.4e38, so that the intended step
  // fails. 1e37 * 52 is already too large as a product, while 5e36 * 52 = 2.6e38 fits and two such
  // items overflow when added.
  const std::vector<Case> cases = {
      {"fuel mileage 0", [](TruckRecord& r) { r.fuelMileage = 0; }, err::divisionByZero},
      {"no miles, cost per mile of real expenses", [](TruckRecord& r) { r.milesPerWeek = 0; },
       err::divisionByZero},
      {"no miles and no mileage: 0 / 0",
       [](TruckRecord& r) {
         r.milesPerWeek = 0;
         r.fuelMileage = 0;
       },
       err::divisionByZero},
      {"no miles and no expenses: 0 / 0 at the cost per mile",
       [](TruckRecord& r) {
         // A blank record brings the expenses to 0, unlike the earlier case without miles, where
         // meals, lodging, miscellaneous and fixed items still leave 29270 to divide by 0. Both
         // must give the same error.
         r = TruckRecord{};
         r.fuelMileage = 5;
       },
       err::divisionByZero},
      {"annual miles too large", [](TruckRecord& r) { r.milesPerWeek = 1e37f; }, err::overflow},
      {"a product too large", [](TruckRecord& r) { r.fuelPrice = 3e38f; }, err::overflow},
      {"a sum too large",
       [](TruckRecord& r) {
         r.mealPerWeek = 5e36f;
         r.lodgingPerWeek = 5e36f;
       },
       err::overflow},
      // Only a damaged record holds negative figures.
      {"a difference too large",
       [](TruckRecord& r) {
         // Revenue near 3e38 and expenses near -3e38 each fit, but subtracting a negative adds
         // them up to about 6e38.
         r.fuelSurchargePerYear = 3e38f;
         r.highwayTaxPerYear = -3e38f;
       },
       err::overflow},
      {"not a number in a damaged record",
       [](TruckRecord& r) { r.tirePerMile = std::numeric_limits<float>::quiet_NaN(); }, err::overflow},
  };
  for (const Case& c : cases) {
    TruckRecord record = exampleTruck();
    c.damage(record);
    // Set after the damage, since one case replaces the whole record and would wipe the marker.
    record.annualFuelCost = 123;
    try {
      computeAnalysis(record);
      ADD_FAILURE() << c.name << ": no error";
    } catch (const ProgramError& e) {
      EXPECT_EQ(e.number(), c.error) << c.name;
      EXPECT_EQ(e.module(), "DOMATH") << c.name;
    }
    // Without miles the fuel cost itself computes to 0 and the failure comes later, at the cost
    // per mile. The 123 survives only if the record is written after all the checks have passed.
    EXPECT_EQ(record.annualFuelCost, 123.0f) << c.name << ": the record changed";
  }
}

using F = AnalysisFigure;
using T = AnalysisTotals;

bool sameBits(float a, float b) { return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b); }

// A record computeAnalysis refuses: every figure that does not need the
// failing one is computed, to the bit as for the whole worked example where
// the damage does not reach it, and the first failure is named.
TEST(PartialAnalysis, ComputesEveryFigureThatDoesNotNeedTheFailingOne) {
  // A failed fuel cost spreads along this chain: variable expenses, total expenses, then earnings
  // and both averages. Mileage errors therefore lose these six figures, while revenue and fixed
  // expenses survive.
  const std::vector<F> needFuel{&T::annualFuelCost, &T::totalVariableExpenses, &T::totalExpenses,
                                &T::netPreTaxEarnings, &T::averageCostPerMonth, &T::averageCostPerMile};
  struct Case {
    const char* name;
    void (*damage)(TruckRecord&);
    F firstFailure;
    int error;
    // The exact set, not a sample: its size is compared with the number of missing figures.
    // Figures that are computed but differ from the undamaged truck belong in neither list, such
    // as the maintenance cost when there are no miles.
    std::vector<F> missing;
    std::vector<F> asWhole;  // computed, and equal to the whole truck's
    const char* cause;
  };
  // With both miles and mileage at 0 there are two divisions by zero; the fuel cost comes first,
  // so it supplies the reported failure and the cause. Revenue survives without miles because it
  // is built from the separate loaded and empty miles.
  const std::vector<Case> cases = {
      {"fuel mileage 0", [](TruckRecord& r) { r.fuelMileage = 0; }, &T::annualFuelCost, err::divisionByZero,
       needFuel, {&T::annualMiles, &T::maintenanceCost, &T::totalFixedExpenses, &T::totalRevenue},
       "Fuel mileage is 0"},
      {"no miles: the cost per mile alone", [](TruckRecord& r) { r.milesPerWeek = 0; }, &T::averageCostPerMile,
       err::divisionByZero, {&T::averageCostPerMile}, {&T::mealCost, &T::totalFixedExpenses, &T::totalRevenue},
       "Miles per week is 0"},
      {"no miles and no mileage: 0 / 0 at the fuel cost",
       [](TruckRecord& r) {
         r.milesPerWeek = 0;
         r.fuelMileage = 0;
       },
       &T::annualFuelCost, err::divisionByZero, needFuel, {&T::totalFixedExpenses, &T::totalRevenue},
       "Fuel mileage is 0"},
      {"meals too large", [](TruckRecord& r) { r.mealPerWeek = 3e38f; }, &T::mealCost, err::overflow,
       {&T::mealCost, &T::totalVariableExpenses, &T::totalExpenses, &T::netPreTaxEarnings,
        &T::averageCostPerMonth, &T::averageCostPerMile},
       {&T::annualFuelCost, &T::totalFixedExpenses, &T::totalRevenue}, "A figure is too large"},
      {"revenue too large",
       [](TruckRecord& r) {
         // The surcharge fits by itself; 3e37 * 52 is what overflows. Costs do not depend on
         // revenue, so both averages remain available.
         r.fuelSurchargePerYear = 3e38f;
         r.accessorialsPerWeek = 3e37f;
       },
       &T::accessorialsYear, err::overflow, {&T::accessorialsYear, &T::totalRevenue, &T::netPreTaxEarnings},
       {&T::totalVariableExpenses, &T::totalFixedExpenses, &T::averageCostPerMonth, &T::averageCostPerMile},
       "A figure is too large"},
      {"a sum of fixed items too large",
       [](TruckRecord& r) {
         r.basePlatesPerYear = 3e38f;
         r.highwayTaxPerYear = 3e38f;
       },
       &T::totalFixedExpenses, err::overflow,
       {&T::totalFixedExpenses, &T::totalExpenses, &T::netPreTaxEarnings, &T::averageCostPerMonth,
        &T::averageCostPerMile},
       {&T::totalVariableExpenses, &T::totalRevenue}, "A figure is too large"},
      {"not a number in a damaged record",
       [](TruckRecord& r) { r.handlingPer100Lb = std::numeric_limits<float>::quiet_NaN(); },
       &T::handlingRevenue, err::overflow, {&T::handlingRevenue, &T::totalRevenue, &T::netPreTaxEarnings},
       {&T::totalVariableExpenses, &T::totalFixedExpenses, &T::averageCostPerMile},
       "A stored figure is not a number"},
  };
  TruckRecord whole = exampleTruck();
  const AnalysisTotals wholeTotals = computeAnalysis(whole);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TruckRecord record = exampleTruck();
    c.damage(record);
    const TruckRecord before = record;
    const PartialAnalysis analysis = computePartialAnalysis(record);
    EXPECT_EQ(record, before) << "the record is not changed";
    EXPECT_FALSE(analysis.complete());
    EXPECT_EQ(analysis.firstError, c.error);
    EXPECT_TRUE(analysis.firstFailure == c.firstFailure);
    EXPECT_EQ(notComputedCause(analysis, record), c.cause);
    EXPECT_EQ(analysis.missing.count(), c.missing.size()) << "every other figure is computed";
    for (const F figure : c.missing) {
      EXPECT_FALSE(analysis.computed(figure));
      // A figure that failed reads as 0, which is also a legitimate result, as with the helper
      // cost of the example truck. Callers have to ask computed() to tell the two apart.
      EXPECT_EQ(analysis.totals.*figure, 0.0f);
    }
    for (const F figure : c.asWhole) {
      EXPECT_TRUE(analysis.computed(figure));
      EXPECT_TRUE(sameBits(analysis.totals.*figure, wholeTotals.*figure)) << analysis.totals.*figure;
    }
    // computeAnalysis refuses it with the error of the first failure.
    try {
      // Runs last because this is the call that may write to the record.
      computeAnalysis(record);
      ADD_FAILURE() << "no error";
    } catch (const ProgramError& e) {
      EXPECT_EQ(e.number(), c.error);
    }
  }
}

TEST(PartialAnalysis, OfAWholeRecordIsComputeAnalysisToTheBit) {
  // The loop variable is a copy, since its fields are adjusted and computeAnalysis needs a record
  // it can modify.
  for (TruckRecord record : {exampleTruck(), TruckRecord{}}) {
    // Affects the blank record alone, giving it nonzero divisors; the example truck keeps 5 and
    // 2000. The blank one then has 52 yearly miles and an average cost of 0 / 52 = 0.
    record.fuelMileage = record.fuelMileage == 0 ? 7 : record.fuelMileage;
    record.milesPerWeek = record.milesPerWeek == 0 ? 1 : record.milesPerWeek;
    const PartialAnalysis analysis = computePartialAnalysis(record);
    EXPECT_TRUE(analysis.complete());
    EXPECT_TRUE(analysis.missing.none());
    EXPECT_TRUE(analysis.computed(&T::averageCostPerMile));
    EXPECT_EQ(notComputedCause(analysis, record), "");
    const AnalysisTotals totals = computeAnalysis(record);
    EXPECT_EQ(std::memcmp(&analysis.totals, &totals, sizeof totals), 0);
  }
}

}  // namespace
}  // namespace lodewise
