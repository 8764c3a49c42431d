#include "core/truck_record.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

#include "store/data_fixture.h"

namespace lodewise::testing {
namespace {

std::uint32_t littleEndianAt(std::string_view bytes, std::size_t offset) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i)
    value |= std::uint32_t{static_cast<unsigned char>(bytes[offset + i])} << (8 * i);
  return value;
}

struct FieldPlace {
  const char* name;
  float TruckRecord::*member;
  std::size_t offset;
};

// The layout of trucknum.dat, written out field by field.
const FieldPlace kLayout[] = {
    {"loadedPayPerMile", &TruckRecord::loadedPayPerMile, 10},
    {"emptyPayPerMile", &TruckRecord::emptyPayPerMile, 14},
    {"poundsPerWeek", &TruckRecord::poundsPerWeek, 18},
    {"milesPerWeek", &TruckRecord::milesPerWeek, 22},
    {"fuelMileage", &TruckRecord::fuelMileage, 26},
    {"fuelPrice", &TruckRecord::fuelPrice, 30},
    {"addlFuelTaxPerMile", &TruckRecord::addlFuelTaxPerMile, 34},
    {"maintenancePerMile", &TruckRecord::maintenancePerMile, 38},
    {"tirePerMile", &TruckRecord::tirePerMile, 42},
    {"workersCompPerMile", &TruckRecord::workersCompPerMile, 46},
    {"mealPerWeek", &TruckRecord::mealPerWeek, 50},
    {"coDriverPayPerWeek", &TruckRecord::coDriverPayPerWeek, 54},
    {"helperPerWeek", &TruckRecord::helperPerWeek, 58},
    {"lodgingPerWeek", &TruckRecord::lodgingPerWeek, 62},
    {"miscPerWeek", &TruckRecord::miscPerWeek, 66},
    {"tractorPaymentPerMonth", &TruckRecord::tractorPaymentPerMonth, 70},
    {"tractorInsurancePerMonth", &TruckRecord::tractorInsurancePerMonth, 74},
    {"basePlatesPerYear", &TruckRecord::basePlatesPerYear, 78},
    {"highwayTaxPerYear", &TruckRecord::highwayTaxPerYear, 82},
    {"miscOtherPerMonth", &TruckRecord::miscOtherPerMonth, 86},
    {"stopChargesPerWeek", &TruckRecord::stopChargesPerWeek, 90},
    {"loadedMilesPerWeek", &TruckRecord::loadedMilesPerWeek, 94},
    {"emptyMilesPerWeek", &TruckRecord::emptyMilesPerWeek, 98},
    {"fuelSurchargePerYear", &TruckRecord::fuelSurchargePerYear, 102},
    {"handlingPer100Lb", &TruckRecord::handlingPer100Lb, 106},
    {"accessorialsPerWeek", &TruckRecord::accessorialsPerWeek, 110},
    {"annualFuelCost", &TruckRecord::annualFuelCost, 114},
};

TEST(TruckRecordLayout, EveryFigureIsStoredLittleEndianAtItsOffset) {
  TruckRecord record;
  record.setTruckNumber("T-1");
  float value = 0.125f;
  for (const auto& field : kLayout) {
    record.*field.member = value;
    value = value * 3.0f + 1.0f;  // distinct, and not small integers
  }
  const std::string bytes = record.encode();
  ASSERT_EQ(bytes.size(), 118u);
  for (const auto& field : kLayout)
    EXPECT_EQ(littleEndianAt(bytes, field.offset), std::bit_cast<std::uint32_t>(record.*field.member))
        << field.name;
}

TEST(TruckRecordLayout, KnownBytesOfKnownFigures) {
  TruckRecord record;
  record.loadedPayPerMile = 1.0f;     // 3F800000
  record.annualFuelCost = -2.5f;      // C0200000
  record.handlingPer100Lb = 0.1f;     // 3DCCCCCD
  const std::string bytes = record.encode();
  EXPECT_EQ(bytes.substr(10, 4), std::string("\x00\x00\x80\x3F", 4));
  EXPECT_EQ(bytes.substr(114, 4), std::string("\x00\x00\x20\xC0", 4));
  EXPECT_EQ(bytes.substr(106, 4), std::string("\xCD\xCC\xCC\x3D", 4));
}

TEST(TruckRecordLayout, TheFigureTableFollowsTheRecordOrder) {
  ASSERT_EQ(kTruckFigures.size() + 1, std::size(kLayout));
  for (std::size_t i = 0; i < kTruckFigures.size(); ++i) {
    EXPECT_EQ(kTruckFigures[i], kLayout[i].member) << kLayout[i].name;
    EXPECT_EQ(kFirstFigureOffset + 4 * i, kLayout[i].offset) << kLayout[i].name;
  }
}

TEST(TruckRecordNumber, PaddedWithBlanksOnDiskCutToTen) {
  struct Case {
    const char* typed;
    const char* stored;  // the first 10 bytes on disk
    const char* readBack;
  };
  const Case cases[] = {
      {"ABC", "ABC       ", "ABC"},
      {"", "          ", ""},
      {"1234567890", "1234567890", "1234567890"},
      {"12345678901", "1234567890", "1234567890"},  // answer of 10 and an end mark
      {"AB CD", "AB CD     ", "AB CD"},             // inner blanks stay
      {"xy ", "xy        ", "xy"},                  // a trailing blank is padding on disk
  };
  for (const auto& c : cases) {
    TruckRecord record;
    record.setTruckNumber(c.typed);
    const std::string bytes = record.encode();
    EXPECT_EQ(bytes.substr(0, 10), c.stored) << '"' << c.typed << '"';
    EXPECT_EQ(TruckRecord::decode(bytes).truckNumber, c.readBack) << '"' << c.typed << '"';
  }
}

// The one rule by which a number is kept and compared.
TEST(TruckRecordNumber, KeyIsTheNumberAsTheRecordKeepsIt) {
  const struct {
    const char* number;
    std::string key;
  } cases[] = {
      {"T100", "T100"},
      {"T100 ", "T100"},                // a trailing blank is padding on disk
      {"T100      ", "T100"},
      {" T100", " T100"},               // a leading blank is kept
      {"T 100 ", "T 100"},              // inner blanks too
      {"   ", ""},                      // blanks only: no number
      {"", ""},
      {"1234567890X", "1234567890"},    // cut to the record's 10
      {"123456789 X", "123456789"},     // the cut leaves a blank at the end
  };
  for (const auto& c : cases) {
    EXPECT_EQ(truckNumberKey(c.number), c.key) << '"' << c.number << '"';
    TruckRecord record;
    record.setTruckNumber(c.number);
    EXPECT_EQ(record.truckNumber, c.key) << '"' << c.number << '"';
    EXPECT_EQ(TruckRecord::decode(record.encode()).truckNumber, c.key) << '"' << c.number << '"';
  }
  // A record of zeros keeps its ten NULs: only blanks are padding.
  EXPECT_EQ(truckNumberKey(std::string(10, '\0')), std::string(10, '\0'));
}

TEST(TruckRecordNumber, LongerNumberSetDirectlyIsCutOnDisk) {
  TruckRecord record;
  record.truckNumber = "ABCDEFGHIJKLMNOP";
  EXPECT_EQ(record.encode().substr(0, 10), "ABCDEFGHIJ");
  EXPECT_EQ(record.encode().size(), 118u);
}

TEST(TruckRecordRoundTrip, FiguresComeBackBitForBit) {
  TruckRecord record = distinctRecord("R2D2");
  // Values that a careless conversion would change.
  record.loadedPayPerMile = -0.0f;
  record.emptyPayPerMile = std::numeric_limits<float>::denorm_min();
  record.poundsPerWeek = std::numeric_limits<float>::infinity();
  record.milesPerWeek = std::bit_cast<float>(std::uint32_t{0x7FC01234});  // a NaN with a payload
  record.fuelPrice = 1.07f;
  record.annualFuelCost = 12345.678f;
  const TruckRecord back = TruckRecord::decode(record.encode());
  EXPECT_EQ(back.truckNumber, "R2D2");
  for (const auto& field : kLayout)
    EXPECT_EQ(std::bit_cast<std::uint32_t>(back.*field.member), std::bit_cast<std::uint32_t>(record.*field.member))
        << field.name;
  EXPECT_TRUE(back == record);
}

TEST(TruckRecordRoundTrip, AnyStoredBytesAreWrittenBackUnchanged) {
  // What a purge reads and writes again must not change a byte.
  std::mt19937 random(118);
  for (int trial = 0; trial < 200; ++trial) {
    std::string bytes(118, '\0');
    for (auto& byte : bytes) byte = static_cast<char>(random() & 0xFFu);
    if (trial % 3 == 0) bytes.replace(6, 4, "    ");  // trailing blanks in the number
    EXPECT_EQ(TruckRecord::decode(bytes).encode(), bytes) << "trial " << trial;
  }
}

TEST(TruckRecordRoundTrip, EqualityIsBitForBit) {
  TruckRecord a;
  TruckRecord b;
  b.fuelPrice = -0.0f;
  EXPECT_FALSE(a == b);  // 0 and -0 are different bytes on disk
  a.fuelPrice = std::bit_cast<float>(std::uint32_t{0x7FC00001});
  b.fuelPrice = a.fuelPrice;
  EXPECT_TRUE(a == b);
  b.truckNumber = "X";
  EXPECT_FALSE(a == b);
}

TEST(TruckRecordDecode, MissingBytesReadAsZero) {
  const TruckRecord empty = TruckRecord::decode("");
  EXPECT_EQ(empty.truckNumber, std::string(10, '\0'));  // NULs are not padding
  for (const auto& field : kLayout) EXPECT_EQ(std::bit_cast<std::uint32_t>(empty.*field.member), 0u) << field.name;

  // A record cut off in the middle of its second figure.
  TruckRecord whole = distinctRecord("CUT");
  whole.emptyPayPerMile = 0.1f;  // 3DCCCCCD: its first two bytes are CD CC
  const std::string full = whole.encode();
  const TruckRecord cut = TruckRecord::decode(std::string_view(full).substr(0, 16));
  EXPECT_EQ(cut.truckNumber, "CUT");
  EXPECT_EQ(cut.loadedPayPerMile, 1.0f);
  EXPECT_EQ(std::bit_cast<std::uint32_t>(cut.emptyPayPerMile),
            0x0000CCCDu);
  EXPECT_EQ(cut.poundsPerWeek, 0.0f);
}

}  // namespace
}  // namespace lodewise::testing
