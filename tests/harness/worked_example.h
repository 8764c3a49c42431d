#pragma once
// The worked-example truck that many tests type in, look up or print: its
// figures as typed, and the annual fuel cost (104000 miles / 5 * 1.25) that
// computing it stores. With fixed expenses counted once its analysis is:
// variable 49920, fixed 20950, revenue 108040, net 37170, 5905.833 a month
// and .6814423 a mile.

#include <string_view>

#include "core/truck_record.h"

namespace lodewise::testing {

inline TruckRecord workedExampleTruck(std::string_view number) {
  TruckRecord r;
  r.setTruckNumber(number);
  r.milesPerWeek = 2000;
  r.fuelPrice = 1.25f;
  r.fuelMileage = 5;
  r.maintenancePerMile = 0.1f;
  r.tirePerMile = 0.05f;
  r.mealPerWeek = 100;
  r.lodgingPerWeek = 50;
  r.miscPerWeek = 10;
  r.tractorPaymentPerMonth = 1000;
  r.tractorInsurancePerMonth = 500;
  r.basePlatesPerYear = 1200;
  r.highwayTaxPerYear = 550;
  r.miscOtherPerMonth = 100;
  r.stopChargesPerWeek = 20;
  r.loadedMilesPerWeek = 1600;
  r.emptyMilesPerWeek = 400;
  r.fuelSurchargePerYear = 3000;
  r.handlingPer100Lb = 0.1f;
  r.loadedPayPerMile = 1.1f;
  r.emptyPayPerMile = 0.5f;
  r.poundsPerWeek = 40000;
  r.annualFuelCost = 26000;
  return r;
}

}  // namespace lodewise::testing
