#pragma once
// The annual analysis of one truck: what it costs in variable and fixed
// expenses, what it earns, and the averages, from the figures of its record.

#include <bitset>
#include <string>

#include "core/truck_record.h"

namespace lodewise {

// The 26 annual figures, in the order in which they are computed.
struct AnalysisTotals {
  float annualMiles = 0;
  float annualFuelCost = 0;  // also stored in the record
  float addlFuelTaxCost = 0;
  float maintenanceCost = 0;
  float tireCost = 0;
  float workersCompCost = 0;
  float mealCost = 0;
  float coDriverCost = 0;
  float helperCost = 0;
  float lodgingCost = 0;
  float miscCost = 0;
  float totalVariableExpenses = 0;
  float tractorPaymentYear = 0;
  float tractorInsuranceYear = 0;
  float miscOtherYear = 0;
  float totalFixedExpenses = 0;
  float totalExpenses = 0;
  float stopChargesYear = 0;
  float loadedRevenue = 0;
  float emptyRevenue = 0;
  float handlingRevenue = 0;
  float accessorialsYear = 0;
  float totalRevenue = 0;
  float netPreTaxEarnings = 0;
  float averageCostPerMonth = 0;
  float averageCostPerMile = 0;
};

// Computes the totals of the record and overwrites its annualFuelCost (in
// memory only). Each figure is worked out in extended precision and rounded
// to single precision when stored; later figures use the stored value.
// A division by zero raises error 11, a figure too large for single
// precision error 6 (the errors name module DOMATH); the record is then
// left as it was.
AnalysisTotals computeAnalysis(TruckRecord& record);

// A figure of the analysis, by member.
using AnalysisFigure = float AnalysisTotals::*;

// The analysis of a record as far as it can be worked out. A record made
// outside the program can hold a fuel mileage of 0, or figures whose totals
// do not fit in single precision; computeAnalysis refuses it, but every
// figure that does not depend on the failing one (the fixed expenses and the
// revenue when only the fuel mileage is 0) can still be shown.
struct PartialAnalysis {
  // Each figure as computeAnalysis gives it, to the bit; 0 for a figure that
  // cannot be computed.
  AnalysisTotals totals;
  // The first figure, in the order of computation, that cannot be computed,
  // and the error that stops it (err::divisionByZero or err::overflow); the
  // figures computed from it cannot be computed either. Nothing and 0 when
  // every figure is computed.
  AnalysisFigure firstFailure = nullptr;
  int firstError = 0;

  bool complete() const { return firstError == 0; }
  bool computed(AnalysisFigure figure) const;

  std::bitset<26> missing;  // by position in the order of computation
};

// The record is not changed.
PartialAnalysis computePartialAnalysis(const TruckRecord& record);

// Why an analysis is not complete, in the user's words, to start a message:
// "Fuel mileage is 0", "Miles per week is 0", "A stored figure is not a
// number" or "A figure is too large". Empty for a complete analysis.
std::string notComputedCause(const PartialAnalysis& analysis, const TruckRecord& record);

}  // namespace lodewise
