#pragma once
// A truck file of a few trucks in a temporary folder and the whole program
// over it, for the look-up and change screens.

#include <gtest/gtest.h>

#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "harness/screen_expectations.h"
#include "harness/worked_example.h"
#include "tui/console/console.h"
#include "core/cp437.h"
#include "store/colour_scheme.h"
#include "store/posix_file_system.h"
#include "core/truck_record.h"
#include "harness/fake_printer.h"
#include "harness/faulty_file_system.h"
#include "harness/faulty_program.h"
#include "harness/program_harness.h"
#include "harness/scripted_terminal.h"
#include "harness/temp_folder.h"
#include "tui/program/program.h"

namespace lodewise::testing {

// A truck whose analysis is worked out by hand: variable expenses 49920,
// fixed 20950 (each fixed item once), revenue 108040, net 37170, 5905.833 a
// month, .6814423 a mile.
inline TruckRecord workedExample(std::string_view number) { return workedExampleTruck(number); }

inline TruckRecord withFigure(TruckRecord record, TruckFigure figure, float value) {
  record.*figure = value;
  return record;
}

// Record numbers in the standard file.
inline constexpr int kOtherTruck = 1;
inline constexpr int kTruck = 2;  // "T100", the worked example
inline constexpr int kNoMiles = 3;
inline constexpr int kNoFuelMileage = 4;
inline constexpr int kLastTruck = 6;
// Bytes after the last whole record: not a record, never touched.
inline constexpr std::string_view kTrailingBytes = "part of a record";

inline std::string standardTruckFile() {
  TruckRecord other = workedExample("A1");
  other.fuelPrice = 2;
  return other.encode() + workedExample("T100").encode() +
         withFigure(workedExample("NOMILES"), &TruckRecord::milesPerWeek, 0).encode() +
         withFigure(workedExample("NOFUEL"), &TruckRecord::fuelMileage, 0).encode() +
         withFigure(workedExample("NEGMILES"), &TruckRecord::milesPerWeek, -5).encode() +
         workedExample("Z9").encode() + std::string{kTrailingBytes};
}

inline TruckRecord recordOf(std::string_view file, int n) {
  return TruckRecord::decode(
      file.substr(static_cast<std::size_t>(n - 1) * TruckRecord::kSize, TruckRecord::kSize));
}

// The file with record n cut out: what must not change when n is saved.
inline std::string withoutRecord(std::string file, int n) {
  return file.erase(static_cast<std::size_t>(n - 1) * TruckRecord::kSize, TruckRecord::kSize);
}


// The program over the standard truck file.
class LookUpTest : public ::testing::Test {
 protected:
  LookUpTest() { folder.writeFile("trucknum.dat", before); }

  std::string file() const { return folder.readFile("trucknum.dat"); }
  TruckRecord saved(int n = kTruck) const { return recordOf(file(), n); }
  // The prompt line from column 7 up to the answer field.
  std::string promptLine() { return program.textAt(2, 7, 62); }
  bool showsPrompt(std::string_view prompt) {
    return program.textAt(2, 7, static_cast<int>(prompt.size())) == prompt;
  }
  bool showsTruckScreen() { return program.textAt(2, 27, 26) == "Press F6 to change a field"; }
  bool showsLookUpPrompt() { return showsPrompt("Enter a truck number or F10 to quit:"); }
  bool showsMainMenu() { return program.row(9).find("MAIN MENU") != std::string::npos; }

  const std::string before = standardTruckFile();
  TempFolder folder;
  FakePrinter printer;
  ProgramHarness program{folder.path(), printer};
};


}  // namespace lodewise::testing
