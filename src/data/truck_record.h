#pragma once
// One truck: its number and 27 single-precision figures, 118 bytes on disk.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace lodewise {

struct TruckRecord {
  static constexpr std::size_t kSize = 118;
  static constexpr std::size_t kNumberLength = 10;

  std::string truckNumber;  // as stored: up to 10 bytes (blanks padded on disk)
  float loadedPayPerMile = 0;
  float emptyPayPerMile = 0;
  float poundsPerWeek = 0;
  float milesPerWeek = 0;
  float fuelMileage = 0;
  float fuelPrice = 0;
  float addlFuelTaxPerMile = 0;
  float maintenancePerMile = 0;
  float tirePerMile = 0;
  float workersCompPerMile = 0;
  float mealPerWeek = 0;
  float coDriverPayPerWeek = 0;
  float helperPerWeek = 0;
  float lodgingPerWeek = 0;
  float miscPerWeek = 0;
  float tractorPaymentPerMonth = 0;
  float tractorInsurancePerMonth = 0;
  float basePlatesPerYear = 0;
  float highwayTaxPerYear = 0;
  float miscOtherPerMonth = 0;
  float stopChargesPerWeek = 0;
  float loadedMilesPerWeek = 0;
  float emptyMilesPerWeek = 0;
  float fuelSurchargePerYear = 0;
  float handlingPer100Lb = 0;
  float accessorialsPerWeek = 0;
  float annualFuelCost = 0;

  // Sets the number as typed: cut to 10 characters (padding is added on disk).
  void setTruckNumber(std::string_view typed);

  // The 118 bytes of the record, little-endian figures, number padded with blanks.
  std::string encode() const;
  // A record from its bytes; missing bytes read as zero.
  static TruckRecord decode(std::string_view bytes);
};

// The 26 entered figures, by member, in record order (annualFuelCost excluded).
using TruckFigure = float TruckRecord::*;

}  // namespace lodewise
