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

  // The number as typed, up to 10 bytes. On disk it is padded with blanks to
  // 10; a record read back has those trailing blanks taken off again, so a
  // number reads back as it was set. Other bytes (a record of zeros has ten
  // NULs) are kept as they are.
  std::string truckNumber;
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

  // Sets the number as the record keeps it (truckNumberKey): cut to 10
  // characters, trailing blanks dropped (padding is added on disk).
  void setTruckNumber(std::string_view typed);

  // The 118 bytes of the record, little-endian figures, number padded with
  // blanks. encode(decode(bytes)) gives back any 118 bytes unchanged.
  std::string encode() const;
  // A record from its bytes; missing bytes read as zero.
  static TruckRecord decode(std::string_view bytes);

  // Field by field, figures compared bit for bit (so 0 and -0 differ, and a
  // NaN equals the same NaN).
  bool operator==(const TruckRecord& other) const;
};

// A truck number as the record keeps it and as every look-up compares it:
// cut to the record's 10 characters, trailing blanks dropped. The file pads a
// number with blanks, so a blank typed at its end cannot be told from the
// padding: "T100 " is the truck T100. Leading blanks and letter case count.
// An empty result is no number at all (nothing typed, or blanks only). Every
// place that takes a truck number from a user or another file goes through
// this, so that no two records can carry one number.
std::string truckNumberKey(std::string_view number);

// truckNumberKey of the number a record's bytes hold, read in place: a view
// of `record` (of which fewer than the number's 10 bytes must not be given).
// A look-up over many records compares this and decodes only the match.
std::string_view storedTruckNumberKey(std::string_view record);

// The same of a record of any length: one cut short (the file shortened
// since it was counted) has zeros for its missing bytes, as decode reads them.
std::string truckNumberKeyOfRecord(std::string_view record);

// The 26 entered figures, by member, in record order (annualFuelCost excluded).
using TruckFigure = float TruckRecord::*;

inline constexpr std::array<TruckFigure, 26> kTruckFigures{
    &TruckRecord::loadedPayPerMile,     &TruckRecord::emptyPayPerMile,
    &TruckRecord::poundsPerWeek,        &TruckRecord::milesPerWeek,
    &TruckRecord::fuelMileage,          &TruckRecord::fuelPrice,
    &TruckRecord::addlFuelTaxPerMile,   &TruckRecord::maintenancePerMile,
    &TruckRecord::tirePerMile,          &TruckRecord::workersCompPerMile,
    &TruckRecord::mealPerWeek,          &TruckRecord::coDriverPayPerWeek,
    &TruckRecord::helperPerWeek,        &TruckRecord::lodgingPerWeek,
    &TruckRecord::miscPerWeek,          &TruckRecord::tractorPaymentPerMonth,
    &TruckRecord::tractorInsurancePerMonth, &TruckRecord::basePlatesPerYear,
    &TruckRecord::highwayTaxPerYear,    &TruckRecord::miscOtherPerMonth,
    &TruckRecord::stopChargesPerWeek,   &TruckRecord::loadedMilesPerWeek,
    &TruckRecord::emptyMilesPerWeek,    &TruckRecord::fuelSurchargePerYear,
    &TruckRecord::handlingPer100Lb,     &TruckRecord::accessorialsPerWeek,
};

// Offset in the record of the first figure; figure i (kTruckFigures order,
// then annualFuelCost as 26) is at kFirstFigureOffset + 4 * i.
inline constexpr std::size_t kFirstFigureOffset = TruckRecord::kNumberLength;

}  // namespace lodewise
