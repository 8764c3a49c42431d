#pragma once
// New-truck entry through the whole program: the worked example as the user
// types it, truck files made byte by byte, and the program over a file
// system whose operations can be made to fail.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include "harness/screen_expectations.h"
#include "harness/worked_example.h"
#include "tui/form/form_figures.h"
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

// The worked example, as typed at the 26 prompts in the order they come.
inline constexpr std::array<std::string_view, 26> kWorkedAnswers{
    "2000", "1.25", "5",   "0",   ".1",   ".05",  "0",  "100", "0",   "0",   "50",  "10",  "1000",
    "500",  "1200", "550", "100", "20",   "1600", "400", "3000", ".1", "0",   "1.1", ".5",  "40000",
};

// Its record as it must be saved: the figures as typed and the annual fuel
// cost 104000 / 5 * 1.25.
inline TruckRecord workedRecord(std::string_view number) { return workedExampleTruck(number); }

// Answers from prompt `from` (0-based, table order) up to but not
// including `to`, each ended with Enter.
inline std::string answers(std::size_t from, std::size_t to) {
  std::string script;
  for (std::size_t i = from; i < to; ++i) script += std::string{kWorkedAnswers[i]} + "<Enter>";
  return script;
}
inline std::string answersBefore(std::size_t prompt) { return answers(0, prompt); }
inline std::string allAnswers() { return answers(0, kWorkedAnswers.size()); }

// A truck file of `count` records numbered N0001, N0002, ...
inline std::string truckFileOf(int count) {
  std::string file;
  for (int n = 1; n <= count; ++n) {
    std::string number = std::to_string(n);
    number.insert(0, 4 - std::min<std::size_t>(4, number.size()), '0');
    file += workedRecord("N" + number).encode();
  }
  return file;
}


inline constexpr std::string_view kNumberPrompt = "Enter a truck number or F10 to quit:";
inline constexpr std::string_view kChoiceLine = "Select a choice from below";

// What a test reads off the screen of a running program.
template <class Program>
class ScreenChecks {
 public:
  explicit ScreenChecks(Program& program) : program_(program) {}
  bool showsPrompt(std::string_view prompt) const {
    return program_.textAt(2, 7, static_cast<int>(prompt.size())) == prompt;
  }
  bool showsFigurePrompt(std::size_t prompt) const { return showsPrompt(kFormFigures[prompt].prompt); }
  bool showsChoiceLine() const {
    return program_.textAt(2, 7, 72) == std::string(21, ' ') + std::string{kChoiceLine} + std::string(25, ' ');
  }
  bool showsMainMenu() const { return program_.textAt(9, 19, 45).find("MAIN MENU") != std::string::npos; }

 private:
  Program& program_;
};


// The program in a fresh folder.
class EntryTest : public ::testing::Test {
 protected:
  std::string file() const { return folder.readFile("trucknum.dat"); }
  TruckRecord saved(int n) const {
    return TruckRecord::decode(file().substr(static_cast<std::size_t>(n - 1) * TruckRecord::kSize, TruckRecord::kSize));
  }
  // Into new-truck entry with a truck number accepted: the first figure prompt.
  void startTruck(std::string_view number) { program.press("1<Enter>" + std::string{number} + "<Enter>"); }

  TempFolder folder;
  FakePrinter printer;
  ProgramHarness program{folder.path(), printer};
  ScreenChecks<ProgramHarness> screen{program};
};

}  // namespace lodewise::testing
