#pragma once
// The small fleet the command-line tests run on: four trucks saved as the
// program saves them (the fuel cost computed), one marked for deletion.
//   T-100  the worked example: net 37170, break-even .6532452
//   T-7    the same at fuel 4.25 and loaded pay .6: a loss of 66830 (marked)
//   Ç-2    half the miles, a number with a character of code page 437's upper half
//   BAD    fuel mileage 0, as a file made elsewhere may hold: not computable

#include <string>

#include "core/compute_analysis.h"
#include "core/cp437.h"
#include "harness/temp_folder.h"
#include "harness/worked_example.h"

namespace lodewise::testing {

inline TruckRecord savedTruck(TruckRecord record) {
  TruckRecord work = record;
  if (record.fuelMileage != 0) record.annualFuelCost = computeAnalysis(work).annualFuelCost;
  return record;
}

inline std::string smallFleetBytes() {
  TruckRecord loss = workedExampleTruck("T-7");
  loss.fuelPrice = 4.25f;
  loss.loadedPayPerMile = 0.6f;
  TruckRecord half = workedExampleTruck(cp437::fromUtf8("Ç-2"));
  half.milesPerWeek = 1000;
  half.loadedMilesPerWeek = 800;
  half.emptyMilesPerWeek = 200;
  TruckRecord broken = workedExampleTruck("BAD");
  broken.fuelMileage = 0;
  broken.annualFuelCost = 0;
  return savedTruck(workedExampleTruck("T-100")).encode() + savedTruck(loss).encode() + savedTruck(half).encode() +
         broken.encode();
}

// The fleet in the folder: trucknum.dat, and del.dat marking T-7.
inline void writeSmallFleet(const TempFolder& folder) {
  folder.writeFile("trucknum.dat", smallFleetBytes());
  folder.writeFile("del.dat", "2\r\n");
}

}  // namespace lodewise::testing
