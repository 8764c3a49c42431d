// The trucks read a run at a time are the trucks readTrucks reads whole:
// the same records, numbers and marks, whatever bytes the file holds, and a
// look-up finds the truck findStoredTruck finds among them.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <optional>
#include <ostream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "fleet/stored_fleet.h"
#include "harness/temp_folder.h"

namespace lodewise::testing {
namespace {

// A record whose number field is `number` byte for byte (10 bytes), told
// apart from the others by its miles per week.
std::string rawRecord(std::string_view number, float milesPerWeek) {
  TruckRecord record;
  record.milesPerWeek = milesPerWeek;
  record.fuelMileage = 6;
  record.fuelPrice = 4;
  std::string bytes = record.encode();
  bytes.replace(0, TruckRecord::kNumberLength, std::string(number).substr(0, TruckRecord::kNumberLength));
  return bytes;
}

std::string field(std::string_view number) {
  std::string padded(number);
  padded.resize(TruckRecord::kNumberLength, ' ');
  return padded;
}

struct Fixture {
  std::string name;
  std::optional<std::string> trucks;  // none: no trucknum.dat
  std::vector<std::string> typed;     // numbers to look up, beside every stored one
};

void PrintTo(const Fixture& fixture, std::ostream* out) { *out << fixture.name; }

std::vector<Fixture> fixtures() {
  std::vector<Fixture> list;
  {
    // Numbers with blanks on either side, NULs, the upper half of code page
    // 437, ten characters without padding, blanks only, letter case; a
    // number twice (the first one is the one found); a damaged record of
    // 0xFF throughout; the file ending in part of a record.
    std::string bytes;
    float miles = 100;
    for (const std::string& number :
         {field("T1"), field("  T1"), std::string("T1\0\0\0\0\0\0\0\0", 10), field("\xFF\xFE"), field("ABCDEFGHIJ"),
          field(""), field("t1"), field("T1"), field("\x80-2")})
      bytes += rawRecord(number, miles++);
    bytes += std::string(TruckRecord::kSize, '\xFF');
    bytes += rawRecord(field("LAST"), miles).substr(0, 60);
    list.push_back({"odd numbers", bytes, {"T1 ", "  T1", "T1", std::string("T1\0", 3), "ABCDEFGHIJK", "", " ", "x"}});
  }
  {
    // More records than a run and than a batch; the last has the first's number.
    std::string bytes;
    const int count = static_cast<int>(StoredTruckReader::kRecordsPerBatch) + 3 * StoredTruckReader::kRecordsPerRun;
    for (int n = 1; n < count; ++n) bytes += rawRecord(field("N" + std::to_string((n * 7919) % 100003)), static_cast<float>(n));
    bytes += rawRecord(field("N7919"), 0.5f);
    bytes += "T";
    list.push_back({"many", bytes, {"N7919", "N" + std::to_string((4000 * 7919) % 100003), "N0"}});
  }
  list.push_back({"empty", std::string{}, {"T1"}});
  list.push_back({"part of a record", rawRecord(field("T1"), 1).substr(0, 50), {"T1"}});
  list.push_back({"no truck file", std::nullopt, {"T1"}});
  return list;
}

void expectSameTruck(const StoredTruck& got, const StoredTruck& wanted) {
  EXPECT_EQ(got.recordNumber, wanted.recordNumber);
  EXPECT_EQ(got.record, wanted.record) << "record " << wanted.recordNumber;
  EXPECT_EQ(got.markedForDeletion, wanted.markedForDeletion) << "record " << wanted.recordNumber;
}

class StoredTruckReaderTest : public ::testing::TestWithParam<Fixture> {
 protected:
  void SetUp() override {
    if (GetParam().trucks) folder.writeFile("trucknum.dat", *GetParam().trucks);
    folder.writeFile("del.dat", "1\r\n3\r\n8\r\n");
    all = StoredFleet(folder.path()).readTrucks();
  }

  StoredTruckReader reader() const { return StoredFleet(folder.path()).truckReader(); }

  TempFolder folder;
  std::vector<StoredTruck> all;
};

TEST_P(StoredTruckReaderTest, GivesEveryTruckInRecordOrderAsTheWholeReadingDoes) {
  StoredTruckReader trucks = reader();
  ASSERT_EQ(trucks.count(), static_cast<int>(all.size()));
  std::size_t seen = 0;
  trucks.eachTruck([&](const StoredTruck& truck) {
    ASSERT_LT(seen, all.size());
    expectSameTruck(truck, all[seen++]);
  });
  EXPECT_EQ(seen, all.size());

  seen = 0;
  trucks.eachNumber([&](int recordNumber, std::string_view number) {
    ASSERT_LT(seen, all.size());
    EXPECT_EQ(recordNumber, all[seen].recordNumber);
    EXPECT_EQ(std::string(number), all[seen].record.truckNumber) << "record " << recordNumber;
    ++seen;
  });
  EXPECT_EQ(seen, all.size());
}

TEST_P(StoredTruckReaderTest, GivesTheTrucksAskedForInTheOrderAsked) {
  // Every record in a shuffled order, the first and the last again, one
  // asked for twice running.
  std::vector<int> order;
  for (int n = 1; n <= static_cast<int>(all.size()); ++n) order.push_back(n);
  std::shuffle(order.begin(), order.end(), std::mt19937(5));
  if (!all.empty()) {
    order.push_back(1);
    order.push_back(static_cast<int>(all.size()));
    order.push_back(static_cast<int>(all.size()));
  }
  std::size_t at = 0;
  StoredTruckReader trucks = reader();
  trucks.eachTruckAt(order, [&](const StoredTruck& truck) {
    ASSERT_LT(at, order.size());
    expectSameTruck(truck, all[static_cast<std::size_t>(order[at++] - 1)]);
  });
  EXPECT_EQ(at, order.size());
  for (const int beyond : {0, static_cast<int>(all.size()) + 1})
    EXPECT_THROW(trucks.eachTruckAt({beyond}, [](const StoredTruck&) {}), std::logic_error) << beyond;
}

TEST_P(StoredTruckReaderTest, FindsTheTruckTheWholeReadingFinds) {
  std::vector<std::string> typed = GetParam().typed;
  // Every stored number when there are few; the first and the last of many.
  if (all.size() < 100) {
    for (const StoredTruck& truck : all) typed.push_back(truck.record.truckNumber);
  } else {
    typed.push_back(all.front().record.truckNumber);
    typed.push_back(all.back().record.truckNumber);
  }
  StoredTruckReader trucks = reader();
  for (const std::string& number : typed) {
    const StoredTruck* wanted = findStoredTruck(all, number);
    const std::optional<StoredTruck> found = trucks.findTruck(number);
    ASSERT_EQ(found.has_value(), wanted != nullptr) << "'" << number << "'";
    if (found) expectSameTruck(*found, *wanted);
  }
}

INSTANTIATE_TEST_SUITE_P(Files, StoredTruckReaderTest, ::testing::ValuesIn(fixtures()),
                         [](const ::testing::TestParamInfo<Fixture>& param) {
                           std::string name = param.param.name;
                           std::replace(name.begin(), name.end(), ' ', '_');
                           return name;
                         });

TEST(StoredTruckReader, ADuplicateNumberFindsTheFirstRecordOfIt) {
  TempFolder folder;
  folder.writeFile("trucknum.dat", rawRecord(field("A"), 1) + rawRecord(field("T1"), 2) + rawRecord(field("T1 "), 3) +
                                       rawRecord(field("T1"), 4));
  const std::optional<StoredTruck> found = StoredFleet(folder.path()).truckReader().findTruck("T1");
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->recordNumber, 2);
  EXPECT_EQ(found->record.milesPerWeek, 2.0f);
}

}  // namespace
}  // namespace lodewise::testing
