#pragma once
// The annual analysis of one truck: what it costs in variable and fixed
// expenses, what it earns, and the averages, from the figures of its record.

#include "data/truck_record.h"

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

}  // namespace lodewise
