#pragma once
// Truck files of a few one-letter trucks in a temporary folder, the whole
// program over them (on the real file system, or on one whose operations
// can be made to fail), and helpers that read the screen and the files.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>

#include "store/colour_scheme.h"
#include "store/posix_file_system.h"
#include "core/truck_record.h"
#include "harness/screen_expectations.h"
#include "harness/fake_printer.h"
#include "harness/faulty_file_system.h"
#include "harness/faulty_program.h"
#include "harness/program_harness.h"
#include "harness/temp_folder.h"

namespace lodewise::testing {

// A truck whose figures all differ from every other truck's, so that a
// record moved to the wrong place or mixed with another shows.
inline TruckRecord truck(std::string_view number) {
  TruckRecord record;
  record.setTruckNumber(number);
  float seed = 0;
  for (const char c : number) seed = seed * 31 + static_cast<float>(c);
  float value = seed;
  for (const TruckFigure figure : kTruckFigures) {
    record.*figure = value;
    value += 0.25f;
  }
  record.annualFuelCost = seed * 1000;
  return record;
}

// The file of trucks named by the letters of `names`, in that order: "ABC"
// is A as record 1, B as record 2, C as record 3.
inline std::string truckFile(std::string_view names) {
  std::string bytes;
  for (const char name : names) bytes += truck(std::string(1, name)).encode();
  return bytes;
}

// The truck numbers of a file, record by record, for readable failures.
inline std::string namesIn(std::string_view file) {
  std::string names;
  for (std::size_t at = 0; at + TruckRecord::kSize <= file.size(); at += TruckRecord::kSize)
    names += TruckRecord::decode(file.substr(at, TruckRecord::kSize)).truckNumber + " ";
  return names;
}

inline std::string contentOr(const TempFolder& folder, std::string_view name, std::string missing = "<missing>") {
  return folder.exists(name) ? folder.readFile(name) : missing;
}

inline ColourScheme scheme() { return defaultColourScheme(); }

inline constexpr std::string_view kTruckPrompt = "Enter a truck number or F10 to quit:";
inline constexpr std::string_view kNotFound = "┤Truck not found enter another number├";
inline constexpr std::string_view kMarked = "Marked for deletion upon exit of program.";
inline constexpr std::string_view kQuestion = "Delete marked records (y/n)";


// Screen checks.
inline bool showsMainMenu(const ProgramHarness& program) {
  return program.textAt(9, 36, 9) == "MAIN MENU";
}
inline bool showsTruckPrompt(const ProgramHarness& program) {
  return program.textAt(2, 7, static_cast<int>(kTruckPrompt.size())) == kTruckPrompt &&
         program.coloursAt(2, 7) == optionBarColours();
}
inline bool showsQuestion(const ProgramHarness& program) {
  return program.textAt(3, 27, static_cast<int>(kQuestion.size())) == kQuestion &&
         program.coloursAt(3, 27) == optionBarColours();
}
// The screen as the exit leaves it: cleared in bright white on black.
inline void expectClearedForExit(const ProgramHarness& program) {
  for (int r = 1; r <= 24; ++r) EXPECT_EQ(program.row(r), std::string(80, ' ')) << "row " << r;
  EXPECT_EQ(program.coloursAt(1, 1), (std::pair<int, int>{15, 0}));
  EXPECT_EQ(program.coloursAt(24, 80), (std::pair<int, int>{15, 0}));
  EXPECT_EQ(program.screen().cursorRow(), 1);
  EXPECT_EQ(program.screen().cursorColumn(), 1);
}

}  // namespace lodewise::testing
