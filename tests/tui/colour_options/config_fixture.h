/*
 * Ties three views of a colour scheme together: the bytes of config.dat, the ColourScheme struct
 * and the colour pairs seen in screen cells. A test encodes a scheme into the file, presses keys,
 * then decodes the file or turns the expected scheme into pairs and compares these with the cells.
 * The screen helpers are templates that read text and colours at fixed positions, so a change of
 * layout has to be followed here. ColourScreenTest writes the file in SetUp, before a test presses
 * its first key.
 */
#pragma once
// The colour options screen through the whole program: a config.dat with
// five pairs of different colours, so a cell's colours tell which pair drew
// it, and helpers that read the screen and the files.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include "tui/console/console.h"
#include "core/cp437.h"
#include "store/colour_scheme.h"
#include "store/posix_file_system.h"
#include "harness/fake_printer.h"
#include "harness/faulty_file_system.h"
#include "harness/faulty_program.h"
#include "harness/program_harness.h"
#include "harness/screen_expectations.h"
#include "harness/scripted_terminal.h"
#include "harness/temp_folder.h"
#include "tui/program/program.h"

namespace lodewise::testing {

using ColourPair = std::pair<int, int>;
using SchemeEntry = std::int16_t ColourScheme::*;

// Little-endian, in file order: what config.dat holds.
inline std::string encodeScheme(const ColourScheme& scheme) {
  std::string bytes;
  for (int i = 0; i < ColourScheme::kEntries; ++i) {
    // Made unsigned first so that the shift below brings in zeros even for a negative entry. 14
    // becomes the bytes 0E 00.
    const auto value = static_cast<std::uint16_t>(scheme.entry(i));
    bytes.push_back(static_cast<char>(value & 0xFF));
    bytes.push_back(static_cast<char>(value >> 8));
  }
  return bytes;
}

inline ColourScheme decodeScheme(std::string_view bytes) {
  // A wrong length is reported but does not stop the function, since an ASSERT cannot be used
  // where a value is returned.
  EXPECT_EQ(bytes.size(), ColourScheme::kSize);
  ColourScheme scheme;
  // Stops at the last complete pair of bytes: with three bytes only entry 0 is read, and the
  // others keep the values a new ColourScheme has.
  for (int i = 0; i < ColourScheme::kEntries && 2 * i + 1 < static_cast<int>(bytes.size()); ++i) {
    // Without the unsigned cast a byte of 80 hex or more could turn negative and its sign bits
    // would spoil the high half.
    const auto low = static_cast<unsigned char>(bytes[static_cast<std::size_t>(2 * i)]);
    const auto high = static_cast<unsigned char>(bytes[static_cast<std::size_t>(2 * i + 1)]);
    scheme.entry(i) = static_cast<std::int16_t>(low | (high << 8));
  }
  return scheme;
}

// No two pairs alike, and none like the default scheme's letter highlight.
inline ColourScheme distinctScheme() {
  // The pairs come out as 7/1, 0/3, 0/7, 14/4 and 15/0. Keep them distinct when changing a value,
  // and keep 0/0 out, because the tests take it for the black area outside the frame.
  ColourScheme s;
  s.foreground = 7;
  s.background = 1;
  s.selectionBarForeground = 0;
  s.selectionBarBackground = 3;
  s.optionBarForeground = 0;
  s.optionBarBackground = 7;
  s.letterHighlightForeground = 14;
  s.letterHighlightBackground = 4;
  s.answerFieldForeground = 15;
  s.answerFieldBackground = 0;
  return s;
}

// Works on its own copy, so the caller's scheme stays as it is and calls can be nested to change
// several entries.
inline ColourScheme with(ColourScheme scheme, SchemeEntry entry, int value) {
  scheme.*entry = static_cast<std::int16_t>(value);
  return scheme;
}

// Foreground first, the order in which coloursAt results are compared.
inline ColourPair normalPair(const ColourScheme& s) { return {s.foreground, s.background}; }
inline ColourPair selectionBarPair(const ColourScheme& s) {
  return {s.selectionBarForeground, s.selectionBarBackground};
}
// Colours both the key line in row 22 and the prompt in row 2.
inline ColourPair optionBarPair(const ColourScheme& s) {
  return {s.optionBarForeground, s.optionBarBackground};
}
inline ColourPair letterHighlightPair(const ColourScheme& s) {
  return {s.letterHighlightForeground, s.letterHighlightBackground};
}
inline ColourPair answerFieldPair(const ColourScheme& s) {
  return {s.answerFieldForeground, s.answerFieldBackground};
}

struct OptionPlace {
  char key;
  int row;
  std::string_view text;
};

// Where each option text begins, just after the border and 23 spaces.
inline constexpr int kOptionColumn = 25;
// In screen order, which is also the order the arrows follow: 0 comes last, in row 14, and not
// before 1.
inline constexpr std::array<OptionPlace, 10> kOptionPlaces{{
    {'1', 5, "1.Change foreground"},
    {'2', 6, "2.Change background"},
    {'3', 7, "3.Selection bar foreground"},
    {'4', 8, "4.Selection bar background"},
    {'5', 9, "5.Option bar foreground"},
    {'6', 10, "6.Option bar background"},
    {'7', 11, "7.Letter highlight foreground"},
    {'8', 12, "8.Letter highlight background"},
    {'9', 13, "9.Answer field foreground"},
    {'0', 14, "0.Answer field background"},
}};

inline constexpr std::string_view kColourPrompt = "Enter the highlighted letter of the color you prefer:";
inline constexpr std::string_view kForegroundRefused = "You entered a non valid code";
inline constexpr std::string_view kBackgroundRefused =
    "You entered a non valid code background can only be a,u,n,y,r,m,w,t.";
// Exactly 77 characters, the full width between the borders. The tests compare it with all of
// columns 2 to 78, so a shorter text would need padding.
inline constexpr std::string_view kLimitMessage =
    "You have made 11 color changes you will now exit to main menu Press F9 or F10";

// The key of the one option whose whole text is in the selection-bar
// colours; '-' for none, '+' for more than one.
template <class Program>
char selectedOption(const Program& program, const ColourScheme& scheme) {
  char found = '-';
  for (const OptionPlace& option : kOptionPlaces) {
    if (inColours(program, option.row, kOptionColumn, static_cast<int>(option.text.size()),
                     selectionBarPair(scheme)))
      found = found == '-' ? option.key : '+';
  }
  return found;
}

template <class Program>
bool showsColourScreen(const Program& program) {
  // Looks at the title's text alone, so it holds in whatever colours the screen is drawn.
  return program.textAt(3, 29, 20) == "Color Options Screen";
}

template <class Program>
bool showsMainMenu(const Program& program) {
  return program.textAt(9, 36, 9) == "MAIN MENU";
}

// The main menu box drawn in the normal pair, the bar on option 1.
template <class Program>
void expectMainMenuIn(const Program& program, const ColourScheme& scheme) {
  // A failed ASSERT leaves only this helper; the calling test carries on with its next line.
  ASSERT_TRUE(showsMainMenu(program));
  EXPECT_EQ(program.coloursAt(6, 19), normalPair(scheme));
  EXPECT_EQ(program.coloursAt(9, 40), normalPair(scheme));
  EXPECT_TRUE(inColours(program, 12, 31, 15, selectionBarPair(scheme)));
  // The row below the bar must be in the normal pair, which shows that the bar covers option 1
  // alone.
  EXPECT_EQ(program.coloursAt(13, 31), normalPair(scheme));
}

// The program over a folder whose config.dat is written before it starts.
class ColourScreenTest : public ::testing::Test {
 protected:
  void SetUp() override { folder.writeFile("config.dat", start); }

  // Needs a file of exactly one record; any other length is reported as a failure by decodeScheme.
  ColourScheme stored() const { return decodeScheme(folder.readFile("config.dat")); }
  std::string configBytes() const { return folder.readFile("config.dat"); }
  void openScreen() {
    // Option 3 of the main menu leads to the colour options.
    program.press("3<Enter>");
    ASSERT_TRUE(showsColourScreen(program));
  }

  // The order of the members matters: start is encoded from scheme, and program is built from
  // folder and printer, so it comes last and is destroyed first.
  const ColourScheme scheme = distinctScheme();
  const std::string start = encodeScheme(scheme);
  TempFolder folder;
  FakePrinter printer;
  ProgramHarness program{folder.path(), printer};
};


}  // namespace lodewise::testing
