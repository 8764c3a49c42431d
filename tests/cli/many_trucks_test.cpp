// fleet, show and export over a file of more trucks than they read at a
// time, with numbers as another program may store them: duplicates, blanks,
// NULs, the upper half of code page 437, a damaged record, and the file
// ending in part of a record. Record n has n miles per week, so every row
// says which record it is.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

#include "cli/json.h"
#include "cli/run_lodewise.h"
#include "core/cp437.h"
#include "core/truck_record.h"
#include "harness/temp_folder.h"

namespace lodewise::testing {

using command::Json;
namespace {

constexpr int kTrucks = 9500;  // more than a run and a batch of records

std::string numberField(int n) {
  std::string number;
  switch (n % 9) {
    case 0: number = "  L" + std::to_string(n % 50); break;  // leading blanks, and many of one number
    case 7: number = std::string("N\0", 2) + std::to_string(n); break;
    case 2: number = "\x80-" + std::to_string(n % 700); break;
    case 3: number = "t" + std::to_string(n); break;
    default: number = "T" + std::to_string((n * 7919) % 3001); break;  // duplicates spread over the file
  }
  number.resize(10, ' ');
  return number;
}

std::string fileBytes(std::vector<std::string>& keys) {
  std::string bytes;
  for (int n = 1; n <= kTrucks; ++n) {
    TruckRecord record;
    record.milesPerWeek = static_cast<float>(n);
    record.loadedMilesPerWeek = static_cast<float>(n);
    record.loadedPayPerMile = 2;
    record.fuelMileage = 6;
    record.fuelPrice = 4;
    std::string one = record.encode();
    if (n == kTrucks / 2) {
      one.assign(TruckRecord::kSize, '\xFF');  // damaged: its figures are no numbers
    } else {
      one.replace(0, 10, numberField(n));
    }
    keys.push_back(TruckRecord::decode(one).truckNumber);
    bytes += one;
  }
  return bytes + std::string(40, 'x');
}

class ManyTrucksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder.writeFile("trucknum.dat", fileBytes(keys));
    folder.writeFile("del.dat", "1\r\n9500\r\n4750\r\n");
  }

  ProcessResult run(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {"-C", folder.path()});
    return runLodewise(arguments);
  }

  // The record numbers ordered by stored number, by character code, ties
  // in record order.
  std::vector<int> byNumber() const {
    std::vector<int> order(keys.size());
    std::iota(order.begin(), order.end(), 1);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
      return keys[static_cast<std::size_t>(a - 1)] < keys[static_cast<std::size_t>(b - 1)];
    });
    return order;
  }

  TempFolder folder;
  std::vector<std::string> keys;  // of record n at n - 1
};

// The record numbers of the rows, by their annual miles (52 a mile a week),
// the damaged record (no miles) as 0.
std::vector<int> recordsOfCsvRows(const std::string& csv, std::size_t milesColumn) {
  std::vector<int> records;
  std::istringstream lines(csv);
  std::string line;
  std::getline(lines, line);
  while (std::getline(lines, line)) {
    if (!line.starts_with("truck,")) continue;
    std::vector<std::string> cells;
    std::istringstream row(line);
    for (std::string cell; std::getline(row, cell, ',');) cells.push_back(cell);
    records.push_back(cells.size() > milesColumn && !cells[milesColumn].empty()
                          ? static_cast<int>(std::stod(cells[milesColumn]) / 52)
                          : 0);
  }
  return records;
}

std::size_t columnOf(const std::string& csv, const std::string& name) {
  std::istringstream header(csv.substr(0, csv.find('\r')));
  std::size_t at = 0;
  for (std::string cell; std::getline(header, cell, ','); ++at)
    if (cell == name) return at;
  return std::string::npos;
}

TEST_F(ManyTrucksTest, FleetListsEveryWholeRecordByNumberWithTiesInRecordOrder) {
  std::vector<int> expected = byNumber();
  std::replace(expected.begin(), expected.end(), kTrucks / 2, 0);
  const ProcessResult csv = run({"fleet", "--format", "csv"});
  ASSERT_EQ(csv.status, 0) << csv.err;
  EXPECT_EQ(recordsOfCsvRows(csv.out, columnOf(csv.out, "annual_miles")), expected);

  const ProcessResult json = run({"fleet", "--format", "json"});
  ASSERT_EQ(json.status, 0) << json.err;
  const Json document = Json::parse(json.out);
  std::vector<int> listed;
  for (const Json& truck : document["trucks"])
    listed.push_back(truck["annual_miles"].is_null() ? 0 : static_cast<int>(truck["annual_miles"].get<double>() / 52));
  EXPECT_EQ(listed, expected);
  EXPECT_EQ(document["fleet"]["trucks"], kTrucks);
}

TEST_F(ManyTrucksTest, ExportGivesEveryWholeRecordInRecordOrder) {
  const ProcessResult csv = run({"export"});
  ASSERT_EQ(csv.status, 0) << csv.err;
  std::vector<int> expected(kTrucks);
  std::iota(expected.begin(), expected.end(), 1);
  expected[kTrucks / 2 - 1] = 0;
  std::vector<int> exported;
  std::istringstream lines(csv.out);
  std::string line;
  std::getline(lines, line);
  const std::size_t miles = columnOf(csv.out, "miles_per_week");
  const std::size_t marked = columnOf(csv.out, "marked_for_deletion");
  std::vector<int> marks;
  int n = 0;
  while (std::getline(lines, line)) {
    ++n;
    std::vector<std::string> cells;
    std::istringstream row(line);
    for (std::string cell; std::getline(row, cell, ',');) cells.push_back(cell);
    // The damaged record's figures are NaN: its miles read as none.
    exported.push_back(std::isdigit(static_cast<unsigned char>(cells[miles].front())) ? std::stoi(cells[miles]) : 0);
    if (cells[marked].starts_with("true")) marks.push_back(n);
  }
  EXPECT_EQ(exported, expected);
  EXPECT_EQ(marks, (std::vector<int>{1, kTrucks / 2, kTrucks}));
}

TEST_F(ManyTrucksTest, ShowFindsTheFirstRecordOfANumberWhereverItIs) {
  struct Case {
    std::string typed;
    int record;  // 0: none
  };
  const std::vector<std::string>& k = keys;
  const auto firstOf = [&](const std::string& key) {
    return static_cast<int>(std::find(k.begin(), k.end(), key) - k.begin()) + 1;
  };
  const std::vector<Case> cases = {
      {cp437::toUtf8(k.front()), 1},
      {cp437::toUtf8(k.back()), firstOf(k.back())},
      {cp437::toUtf8(k.back()) + " ", firstOf(k.back())},
      {"  L0", 9 * 50},                      // many of this number: the first
      {"L0", 0},                             // leading blanks count
      {"\u00c7-5", firstOf("\x80-5")},       // code page 437's upper half, typed in UTF-8
      {cp437::toUtf8(k[kTrucks / 2 - 1]), kTrucks / 2},  // the damaged record's number
      {"nothing", 0},
  };
  for (const Case& c : cases) {
    const ProcessResult shown = run({"show", c.typed, "--format", "json"});
    if (c.record == 0) {
      EXPECT_EQ(shown.status, 1) << c.typed;
      EXPECT_NE(shown.err.find("no truck numbered '" + c.typed + "'"), std::string::npos) << shown.err;
      continue;
    }
    ASSERT_EQ(shown.status, 0) << c.typed << ": " << shown.err;
    const Json truck = Json::parse(shown.out);
    if (c.record == kTrucks / 2) {
      EXPECT_TRUE(truck["miles_per_week"].is_null()) << c.typed;
    } else {
      EXPECT_EQ(truck["miles_per_week"], c.record) << c.typed;
    }
  }
}

}  // namespace
}  // namespace lodewise::testing
