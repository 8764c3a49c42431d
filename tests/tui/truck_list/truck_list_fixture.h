#pragma once
// Truck files for the truck list, the whole program over them in a temporary
// folder, and what the list's rows hold.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "tui/console/screen.h"
#include "core/truck_record.h"
#include "harness/fake_printer.h"
#include "harness/program_harness.h"
#include "harness/screen_expectations.h"
#include "harness/temp_folder.h"
#include "harness/worked_example.h"

namespace lodewise::testing {

// The first and last rows of the list's page, and the fleet's row.
inline constexpr int kFirstLineRow = 6;
inline constexpr int kLastLineRow = 20;
inline constexpr int kFleetRow = 22;

// The worked example (revenue 108040, expenses 70870, net 37170, .6814423 a
// mile, break-even .6532452 a loaded mile) under other numbers, and A1 whose
// fuel at 2 a gallon makes its expenses 86470: net 21570, .8314423 a mile,
// break-even (86470 - 16520) / 83200 = .8407452.
inline TruckRecord dearFuelTruck(std::string_view number) {
  TruckRecord record = workedExampleTruck(number);
  record.fuelPrice = 2;
  return record;
}

inline std::string fileOf(const std::vector<TruckRecord>& trucks) {
  std::string bytes;
  for (const TruckRecord& truck : trucks) bytes += truck.encode();
  return bytes;
}

// Records in an order of their own: Z9 is record 1, T100 record 2, A1 record 3.
inline std::string threeTrucks() {
  return fileOf({workedExampleTruck("Z9"), workedExampleTruck("T100"), dearFuelTruck("A1")});
}

// 1000 trucks, the most the file takes, numbered S1 to S1000 and stored
// last first; truck n brings in n more a week in accessorials.
inline std::string fullFleet() {
  std::vector<TruckRecord> trucks;
  for (int n = 1000; n >= 1; --n) {
    TruckRecord truck = workedExampleTruck("S" + std::to_string(n));
    truck.accessorialsPerWeek = static_cast<float>(n);
    trucks.push_back(truck);
  }
  return fileOf(trucks);
}

// Every cell, the cursor with its shape, and the window are the same.
inline void expectSameScreen(const Screen& actual, const Screen& expected, const std::string& what) {
  for (int row = 1; row <= Screen::kRows; ++row) {
    EXPECT_EQ(actual.rowText(row), expected.rowText(row)) << what << ": row " << row;
    for (int column = 1; column <= Screen::kColumns; ++column) {
      if (actual.cell(row, column).attribute != expected.cell(row, column).attribute) {
        ADD_FAILURE() << what << ": colours of row " << row << " column " << column;
        break;
      }
    }
  }
  EXPECT_EQ(actual.rawCursorRow(), expected.rawCursorRow()) << what;
  EXPECT_EQ(actual.rawCursorColumn(), expected.rawCursorColumn()) << what;
  EXPECT_EQ(actual.cursorShape(), expected.cursorShape()) << what;
  EXPECT_EQ(actual.attribute(), expected.attribute()) << what;
  EXPECT_EQ(actual.windowTop(), expected.windowTop()) << what;
  EXPECT_EQ(actual.windowBottom(), expected.windowBottom()) << what;
}

class TruckListTest : public ::testing::Test {
 protected:
  bool showsList() { return program.textAt(1, 32, 17) == "╡ STORED TRUCKS ╞"; }
  bool showsTruckPrompt() { return program.textAt(2, 7, 36) == "Enter a truck number or F10 to quit:"; }
  bool showsTruckScreen() { return program.textAt(2, 27, 26) == "Press F6 to change a field"; }
  bool showsDeletionWarning() { return program.textAt(5, 26, 28) == "THIS IS A PERMANENT DELETION"; }
  // The truck number on a row of the list, and the row the selection bar is on.
  std::string numberOn(int row) {
    std::string number = program.textAt(row, 3, 10);
    return number.erase(number.find_last_not_of(' ') + 1);
  }
  int selectedRow() {
    int found = 0;
    for (int row = kFirstLineRow; row <= kLastLineRow; ++row) {
      if (program.coloursAt(row, 2) != selectionBarColours()) continue;
      EXPECT_EQ(found, 0) << "a second selected line on row " << row;
      found = row;
    }
    return found;
  }
  std::string selectedNumber() { return numberOn(selectedRow()); }

  TempFolder folder;
  FakePrinter printer;
  ProgramHarness program{folder.path(), printer};
};

}  // namespace lodewise::testing
