// trucknum.dat of any length and any content: the program starts, every
// truck it can show is shown, figures it cannot use give blank totals and a
// printing message, and nothing of the file is lost that was not asked for.

#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "damaged/damaged_fixture.h"
#include "core/truck_record.h"

namespace lodewise::testing {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

TruckRecord with(TruckRecord record, TruckFigure figure, float value) {
  record.*figure = value;
  return record;
}

std::string good(int n) { return goodTruck("G" + std::to_string(n), n).encode(); }

// Records a user of the program could not have made: figures out of every
// range, infinite and not a number, and numbers no one can type.
std::string oddRecords() {
  std::string file;
  file += with(goodTruck("NANMILES"), &TruckRecord::milesPerWeek, kNaN).encode();
  file += with(goodTruck("INFPRICE"), &TruckRecord::fuelPrice, kInf).encode();
  file += with(with(goodTruck("NEGFIG"), &TruckRecord::fuelPrice, -1.25f), &TruckRecord::mealPerWeek, -100).encode();
  file += with(goodTruck("HUGE"), &TruckRecord::tractorPaymentPerMonth, 3e38f).encode();
  file += with(goodTruck("NOFUEL"), &TruckRecord::fuelMileage, 0).encode();
  file += with(goodTruck("NOMILES"), &TruckRecord::milesPerWeek, 0).encode();
  file += with(goodTruck("NEGZERO"), &TruckRecord::milesPerWeek, -0.0f).encode();
  file += with(goodTruck("NEGMILES"), &TruckRecord::milesPerWeek, -1000).encode();
  file += with(goodTruck("TINY"), &TruckRecord::fuelPrice, 1e-45f).encode();
  file += with(goodTruck("NANFIG"), &TruckRecord::mealPerWeek, kNaN).encode();
  file += with(goodTruck("INFNEG"), &TruckRecord::lodgingPerWeek, -kInf).encode();
  file += with(goodTruck("FEWMILES"), &TruckRecord::milesPerWeek, 1e-30f).encode();
  file += with(goodTruck("BIGMILES"), &TruckRecord::milesPerWeek, 1e30f).encode();
  file += with(goodTruck("NOMPG"), &TruckRecord::fuelMileage, kNaN).encode();
  file += goodTruck("C\x01TRL").encode();
  file += goodTruck("\xe9T\xe9\xff").encode();
  file += std::string(TruckRecord::kSize, '\0');
  file += goodTruck("          ").encode();
  file += goodTruck("GOOD").encode();
  // Bytes that are not one of the program's numbers at all.
  std::string noise(TruckRecord::kSize, '\xff');
  noise.replace(0, 5, "NOISE");
  file += noise;
  return file;
}

std::string records(int count) {
  std::string file;
  for (int n = 1; n <= count; ++n) file += good(n);
  return file;
}

struct TruckFileCase {
  const char* name;
  std::string bytes;
  int lookUpStride = 1;  // every record, or every nth and the last
};

void PrintTo(const TruckFileCase& c, std::ostream* out) { *out << c.name; }

std::vector<TruckFileCase> truckFileCases() {
  const std::string one = good(1);
  const std::string two = good(2);
  return {
      {"Empty", ""},
      {"OneByte", "\x7f"},
      {"AllButOneByteOfARecord", one.substr(0, 117)},
      {"OneRecord", one},
      {"OneRecordAndAByte", one + "X"},
      {"OneRecordAndAPart", one + two.substr(0, 117)},
      {"TwoRecordsAndFiveBytes", one + two + "\x01\x02\x03\x04\x05"},
      {"MoreRecordsThanTheIndexTakes", records(1001), 333},
      {"OddFiguresAndNumbers", oddRecords()},
  };
}

class TruckFileDamage : public DamagedInputTest, public ::testing::WithParamInterface<TruckFileCase> {};

// Every screen that reads the file, then the exit: the file is as it was,
// its trailing bytes included.
TEST_P(TruckFileDamage, EveryScreenWorksAndTheFileIsKept) {
  const TruckFileCase& c = GetParam();
  folder.writeFile("trucknum.dat", c.bytes);
  start();
  const std::vector<std::string> numbers = truckNumbersOf(c.bytes);
  const int count = static_cast<int>(numbers.size());
  std::set<std::string> tried;
  for (int n = 1; n <= count; ++n) {
    if ((n - 1) % c.lookUpStride != 0 && n != count) continue;
    const std::string& number = numbers[static_cast<std::size_t>(n - 1)];
    if (!typeable(number)) {
      observe(std::string(c.name) + ": record " + std::to_string(n) + " (\"" + printable(number) +
              "\") cannot be typed at the look-up prompt");
      continue;
    }
    if (!tried.insert(number).second) continue;
    const TruckRecord record = TruckRecord::decode(recordAt(c.bytes, n));
    const bool shown = lookUp(number, c.name) == LookUp::shown;
    // Only trucks with miles per week above 0 are shown; the others give
    // the not-found message.
    EXPECT_EQ(shown, record.milesPerWeek > 0) << c.name << " record " << n << " \"" << number << "\"";
    if (program->faulty()) return;
  }

  keys("1<Enter>");
  if (count >= 1000) {
    EXPECT_EQ(program->kind(), ScreenKind::dataFileFull) << program->report();
    keys("x");
  } else {
    EXPECT_TRUE(program->shows(2, 7, "Enter a truck number or F10 to quit:")) << program->report();
    keys("<F10>");
  }
  EXPECT_EQ(program->kind(), ScreenKind::mainMenu) << program->report();
  keys("3<Enter>");
  EXPECT_EQ(program->kind(), ScreenKind::colourOptions) << program->report();
  keys("<F9>4<Enter>");
  EXPECT_EQ(program->kind(), ScreenKind::deletionWarning) << program->report();
  keys("<F10>");
  EXPECT_FALSE(exitProgram()) << "nothing was marked";
  EXPECT_EQ(folder.readFile("trucknum.dat"), c.bytes) << "the file is not as it was";
}

INSTANTIATE_TEST_SUITE_P(Files, TruckFileDamage, ::testing::ValuesIn(truckFileCases()),
                         [](const auto& param) { return std::string(param.param.name); });

// The 26 figures of a new truck in the order they are asked, miles agreeing.
constexpr std::string_view kNewTruckFigures =
    "1000<Enter>1.25<Enter>5<Enter>0<Enter>.1<Enter>.05<Enter>0<Enter>100<Enter>0<Enter>0<Enter>50<Enter>"
    "0<Enter>1000<Enter>500<Enter>1200<Enter>550<Enter>0<Enter>0<Enter>600<Enter>400<Enter>3000<Enter>"
    ".1<Enter>0<Enter>1.1<Enter>.5<Enter>40000<Enter>";

struct PartialCase {
  const char* name;
  std::string bytes;
};

void PrintTo(const PartialCase& c, std::ostream* out) { *out << c.name; }

class PartialRecord : public DamagedInputTest, public ::testing::WithParamInterface<PartialCase> {};

// A saved truck goes where the next whole record begins: the trailing part
// is not a record and is written over, every whole record stays.
TEST_P(PartialRecord, ANewTruckTakesThePlaceOfTheTrailingPart) {
  const std::string& bytes = GetParam().bytes;
  const std::size_t whole = bytes.size() / TruckRecord::kSize * TruckRecord::kSize;
  folder.writeFile("trucknum.dat", bytes);
  start();
  keys("1<Enter>NEW1<Enter>");
  keys(kNewTruckFigures);
  ASSERT_TRUE(program->shows(2, 28, "Select a choice from below")) << program->report();
  keys("<F10>");
  const std::string after = folder.readFile("trucknum.dat");
  ASSERT_EQ(after.size(), whole + TruckRecord::kSize);
  EXPECT_EQ(after.substr(0, whole), bytes.substr(0, whole));
  EXPECT_EQ(TruckRecord::decode(after.substr(whole)).truckNumber, "NEW1");
  exitProgram();
  // A fresh start finds it.
  start();
  EXPECT_EQ(lookUp("NEW1", GetParam().name), LookUp::shown);
}

INSTANTIATE_TEST_SUITE_P(Files, PartialRecord,
                         ::testing::Values(PartialCase{"OneByte", "\x7f"}, PartialCase{"RecordAndAByte", good(1) + "X"},
                                           PartialCase{"RecordAndAPart", good(1) + good(2).substr(0, 117)},
                                           PartialCase{"TwoRecordsAndFive", good(1) + good(2) + "12345"}),
                         [](const auto& param) { return std::string(param.param.name); });

// A record whose totals cannot be worked out is shown with blank totals,
// its report is refused with a message, and changing the figure that is
// wrong mends it: totals come back and the save keeps every other byte.
TEST_F(DamagedInputTest, ChangingTheWrongFigureMendsARecordThatCannotBeWorkedOut) {
  const std::string bytes = good(1) + with(goodTruck("NOFUEL"), &TruckRecord::fuelMileage, 0).encode() + good(3) + "tail";
  folder.writeFile("trucknum.dat", bytes);
  start();
  keys("2<Enter>NOFUEL<Enter>");
  ASSERT_TRUE(program->shows(2, 27, "Press F6 to change a field")) << program->report();
  // The fixed expenses and the revenue need no fuel mileage; the others do,
  // and are blank, with the reason.
  for (std::size_t i = 0; i < std::size(kTotalPlaces); ++i) {
    const TotalPlace& place = kTotalPlaces[i];
    const bool needsFuel = i == 1 || i >= 4;
    EXPECT_EQ(trimmed(textAt(place.row, place.column, place.room)).empty(), needsFuel)
        << "total at row " << place.row << ", column " << place.column;
  }
  EXPECT_TRUE(program->shows(4, 7, "┤Fuel mileage is 0: the totals that need it are blank├")) << program->report();
  keys("<F7>");
  EXPECT_NE(row(2).find("Printing failed"), std::string::npos) << program->report();
  observe("fuel mileage 0, F7: \"" + trimmed(row(2)) + "\"");
  keys("<Enter><F6>F<Enter>5.5<Enter>");
  ASSERT_TRUE(program->shows(2, 27, "Press F6 to change a field")) << program->report();
  for (const TotalPlace& place : kTotalPlaces)
    EXPECT_NE(trimmed(textAt(place.row, place.column, place.room)), "") << "total at row " << place.row;
  EXPECT_TRUE(program->shows(4, 45, "──┬────────")) << "the reason has gone with the blank totals";
  keys("<F10>");
  const std::string after = folder.readFile("trucknum.dat");
  ASSERT_EQ(after.size(), bytes.size());
  EXPECT_EQ(withoutMarked(after, {2}) + after.substr(after.size() - 4), withoutMarked(bytes, {2}) + "tail");
  const TruckRecord mended = TruckRecord::decode(recordAt(after, 2));
  EXPECT_EQ(mended.fuelMileage, 5.5f);
  EXPECT_EQ(mended.truckNumber, "NOFUEL");
  EXPECT_TRUE(std::isfinite(mended.annualFuelCost));
}

// The purge keeps every record that was not marked byte for byte, those
// with figures out of range or numbers no one can type included.
TEST_F(DamagedInputTest, ThePurgeKeepsOddRecordsByteForByte) {
  const std::string bytes = oddRecords();
  const std::vector<std::string> numbers = truckNumbersOf(bytes);
  int goodRecord = 0;
  for (std::size_t i = 0; i < numbers.size(); ++i)
    if (numbers[i] == "GOOD") goodRecord = static_cast<int>(i) + 1;
  ASSERT_NE(goodRecord, 0);
  folder.writeFile("trucknum.dat", bytes);
  start();
  keys("4<Enter>GOOD<Enter><F10>");
  EXPECT_EQ(file("del.dat"), std::to_string(goodRecord) + "\r\n");
  EXPECT_TRUE(exitProgram('y'));
  EXPECT_EQ(folder.readFile("trucknum.dat"), withoutMarked(bytes, {goodRecord}));
  EXPECT_FALSE(folder.exists("del.dat"));
}

// The purge writes whole records only: the trailing part of a record after
// them is not a truck.
TEST_F(DamagedInputTest, ThePurgeKeepsTheWholeRecordsOfAFileWithATrailingPart) {
  const std::string bytes = good(1) + good(2) + good(3) + "12345";
  folder.writeFile("trucknum.dat", bytes);
  start();
  keys("4<Enter>G2<Enter><F10>");
  EXPECT_TRUE(exitProgram('y'));
  const std::string after = folder.readFile("trucknum.dat");
  EXPECT_EQ(after.substr(0, 2 * TruckRecord::kSize), good(1) + good(3));
  observe("purge over 3 records and 5 trailing bytes leaves " + std::to_string(after.size()) + " bytes");
}

// Saving a truck whose figures are out of every range, unchanged, writes
// its figures back bit for bit; only the computed fuel cost may differ.
TEST_F(DamagedInputTest, SavingAnOddRecordUnchangedKeepsItsFigures) {
  const std::string bytes = oddRecords();
  folder.writeFile("trucknum.dat", bytes);
  start();
  const std::vector<std::string> numbers = truckNumbersOf(bytes);
  keys("2<Enter>");
  for (const char* number : {"INFPRICE", "NEGFIG", "HUGE", "NOFUEL", "NANFIG", "INFNEG", "BIGMILES", "NOMPG"}) {
    text(number);
    keys("<Enter>");
    ASSERT_TRUE(program->shows(2, 27, "Press F6 to change a field")) << number << "\n" << program->report();
    keys("<F8>");
  }
  keys("<F10>");
  const std::string after = folder.readFile("trucknum.dat");
  ASSERT_EQ(after.size(), bytes.size());
  for (int n = 1; n <= static_cast<int>(numbers.size()); ++n) {
    TruckRecord was = TruckRecord::decode(recordAt(bytes, n));
    const TruckRecord now = TruckRecord::decode(recordAt(after, n));
    if (recordAt(after, n) != recordAt(bytes, n))
      observe("saved unchanged, \"" + printable(numbers[static_cast<std::size_t>(n - 1)]) +
              "\" has annual fuel cost " + std::to_string(now.annualFuelCost) + " instead of " +
              std::to_string(was.annualFuelCost));
    was.annualFuelCost = now.annualFuelCost;
    EXPECT_TRUE(was == now) << "record " << n << " \"" << printable(numbers[static_cast<std::size_t>(n - 1)]) << "\"";
  }
}

// More records than the index takes: the purge still runs over all of them.
TEST_F(DamagedInputTest, ThePurgeRunsOverMoreRecordsThanTheIndexTakes) {
  const std::string bytes = records(1001);
  folder.writeFile("trucknum.dat", bytes);
  start();
  keys("4<Enter>G1001<Enter>G1<Enter><F10>");
  EXPECT_EQ(file("del.dat"), "1001\r\n1\r\n");
  EXPECT_TRUE(exitProgram('y'));
  EXPECT_EQ(folder.readFile("trucknum.dat"), withoutMarked(bytes, {1, 1001}));
}

}  // namespace
}  // namespace lodewise::testing
