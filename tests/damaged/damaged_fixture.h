#pragma once
// The program started over damaged files in a temporary folder and driven
// through the screens that read them, one key at a time with the screen
// checked after each (soak/checked_program.h). What a user is shown about
// data that cannot be used is printed as an observation line, "[damaged]".

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "tui/console/keys.h"
#include "harness/fake_printer.h"
#include "harness/temp_folder.h"
#include "soak/checked_program.h"
#include "soak/soak_files.h"

namespace lodewise::testing {

// The seven places of the totals on the analysis form: row, column, room.
struct TotalPlace {
  int row;
  int column;
  int room;
};
inline constexpr TotalPlace kTotalPlaces[] = {{10, 69, 11}, {17, 27, 26}, {18, 67, 13}, {21, 17, 23},
                                              {20, 25, 15}, {20, 63, 17}, {21, 61, 19}};

// A truck number the answer field can take: printable characters only, and
// not only blanks (a number of blanks is stored as no number at all).
inline bool typeable(std::string_view number) {
  if (number.find_first_not_of(' ') == std::string_view::npos) return false;
  for (char c : number)
    if (c < 32 || c > 126) return false;
  return true;
}

// Whether the text holds a word that is how C++ writes an infinity or a NaN.
inline bool showsNotANumber(std::string_view text) {
  std::string word;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    const char c = i < text.size() ? text[i] : ' ';
    if (std::isalnum(static_cast<unsigned char>(c)) || c == '#') {
      word += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      continue;
    }
    if (word == "nan" || word == "inf" || word == "infinity" || word.find('#') != std::string::npos) return true;
    word.clear();
  }
  return false;
}

class DamagedInputTest : public ::testing::Test {
 protected:
  enum class LookUp { shown, notFound };

  // Starts the program over the folder as the test has filled it.
  void start() {
    program = std::make_unique<CheckedProgram>(folder.path(), printer);
    ASSERT_TRUE(program->start()) << program->report();
    ASSERT_EQ(program->kind(), ScreenKind::mainMenu) << program->report();
  }

  // Keys in script form; the test stops at the first fault.
  void keys(std::string_view script) { ASSERT_TRUE(program->pressKeys(script)) << program->report(); }
  void text(std::string_view typed) { ASSERT_TRUE(program->typeText(typed)) << program->report(); }

  std::string row(int r) const { return program->harness().row(r); }
  std::string textAt(int r, int column, int length) const { return program->harness().textAt(r, column, length); }

  // Looks one truck up from the main menu and comes back to it with F9.
  // On the truck's screen it prints the report with F7, and notes what the
  // form shows for totals that cannot be worked out.
  LookUp lookUp(const std::string& number, const std::string& caseName) {
    keys("2<Enter>");
    text(number);
    keys("<Enter>");
    if (program->faulty()) return LookUp::notFound;
    if (!program->shows(2, 27, "Press F6 to change a field")) {
      // Not found, or stored with miles per week that cannot be worked with.
      EXPECT_TRUE(program->shows(4, 7, "┤Truck not found enter another number├") ||
                  program->shows(4, 7, "┤Miles per week is 0: cannot be shown├") ||
                  program->shows(4, 7, "┤Bad miles per week: cannot be shown├"))
          << program->report();
      keys("<F10>");
      return LookUp::notFound;
    }
    EXPECT_TRUE(program->shows(3, 20, number)) << program->report();
    noteTotals(caseName + ": truck \"" + number + "\"");
    printTruck(caseName + ": truck \"" + number + "\"");
    keys("<F9>");
    EXPECT_EQ(program->kind(), ScreenKind::mainMenu) << program->report();
    return LookUp::shown;
  }

  // What the form shows at the places of the totals and of the figures:
  // never the text of an infinity or a NaN.
  void noteTotals(const std::string& what) {
    int blank = 0;
    for (const TotalPlace& place : kTotalPlaces) {
      const std::string shown = textAt(place.row, place.column, place.room);
      EXPECT_FALSE(showsNotANumber(shown)) << what << " shows \"" << shown << "\"";
      if (shown.find_first_not_of(' ') == std::string::npos) ++blank;
    }
    for (int r = 5; r <= 21; ++r) EXPECT_FALSE(showsNotANumber(row(r))) << what << " row " << r << ": " << row(r);
    if (blank != 0) observe(what + ": " + std::to_string(blank) + " of 7 total places blank");
    for (int r = 5; r <= 18; ++r)
      if (row(r).find('*') != std::string::npos) observe(what + ": overflow mark on row " + std::to_string(r) + ": " + row(r));
  }

  // F7 on a truck's screen: a report reaches the printer, or the user is
  // told why not.
  void printTruck(const std::string& what) {
    const std::size_t before = printer.reports().size();
    keys("<F7>");
    if (program->harness().row(2).find("Printing failed") != std::string::npos) {
      observe(what + ": F7 says \"" + trimmed(row(2)) + "\"");
      keys("<Enter>");
    } else {
      EXPECT_EQ(printer.reports().size(), before + 1) << what << ": F7 printed nothing and said nothing";
      if (printer.reports().size() == before + 1) {
        EXPECT_TRUE(printer.reports().back().finished) << what;
        EXPECT_FALSE(showsNotANumber(printer.reports().back().bytes)) << what << " printed an infinity or a NaN";
      }
    }
    EXPECT_TRUE(program->shows(2, 27, "Press F6 to change a field")) << program->report();
  }

  // The exit from the main menu: 5, Enter and, when the question comes, the
  // answer. Gives whether the question came.
  bool exitProgram(char answer = 'y') {
    keys("5<Enter>");
    bool asked = false;
    if (!program->ended() && program->shows(3, 27, "Delete marked records (y/n)")) {
      asked = true;
      keys(std::string(1, answer));
    }
    EXPECT_TRUE(program->ended()) << program->report();
    EXPECT_FALSE(program->faulty()) << program->report();
    return asked;
  }

  std::string file(std::string_view name) const { return folder.exists(name) ? folder.readFile(name) : "(missing)"; }

  static std::string trimmed(std::string s) {
    s.erase(0, s.find_first_not_of(' '));
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
  }

  static void observe(const std::string& line) { std::printf("[damaged] %s\n", line.c_str()); }

  TempFolder folder;
  FakePrinter printer;
  std::unique_ptr<CheckedProgram> program;
};

}  // namespace lodewise::testing
