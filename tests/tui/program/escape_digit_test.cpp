// Escape followed by a digit, as the terminal sends it, at every kind of
// place: the digit's function key where that key acts, the digit itself
// wherever it would only end an answer (or does nothing), so that Escape
// pressed from habit never changes a figure.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

#include "tui/form/form_figures.h"
#include "store/colour_scheme.h"
#include "harness/fake_printer.h"
#include "harness/program_harness.h"
#include "harness/screen_expectations.h"
#include "harness/temp_folder.h"
#include "harness/worked_example.h"

namespace lodewise::testing {
namespace {

using namespace std::chrono_literals;

// Up to the prompt for the additional fuel tax, which takes 0.
constexpr std::string_view kToFuelTax = "1<Enter>T2<Enter>2000<Enter>1.25<Enter>5<Enter>";
// Every figure of the worked example: the finished analysis.
constexpr std::string_view kWholeTruck =
    "1<Enter>T2<Enter>2000<Enter>1.25<Enter>5<Enter>0<Enter>.1<Enter>.05<Enter>0<Enter>100<Enter>"
    "0<Enter>0<Enter>50<Enter>10<Enter>1000<Enter>500<Enter>1200<Enter>550<Enter>100<Enter>20<Enter>"
    "1600<Enter>400<Enter>3000<Enter>.1<Enter>0<Enter>1.1<Enter>.5<Enter>40000<Enter>";

struct Place {
  ProgramHarness& program;
  FakePrinter& printer;
  TempFolder& folder;

  bool shows(int row, int column, std::string_view text) const {
    return program.textAt(row, column, static_cast<int>(text.size())) == text;
  }
  bool showsPrompt(std::string_view prompt) const { return shows(2, 7, prompt); }
  std::string field() const { return program.textAt(2, 69, 10); }
  bool showsMainMenu() const { return shows(9, 36, "MAIN MENU"); }
  bool showsTruckScreen() const { return shows(2, 27, "Press F6 to change a field"); }
  bool selected(int row, int column, int length) const {
    const ColourScheme s = defaultColourScheme();
    return inColours(program, row, column, length, {s.selectionBarForeground, s.selectionBarBackground});
  }
};

struct Case {
  const char* name;
  std::string_view before;  // keys that lead to the place
  std::string_view typed;   // bytes from the terminal
  std::function<void(const Place&)> check;
};

const std::string kFuelTaxPrompt{kFormFigures[3].prompt};
const std::string kMaintenancePrompt{kFormFigures[4].prompt};

const Case kCases[] = {
    {"figure prompt: Escape 1 2 Enter stores 12", kToFuelTax, "\x1b" "12\r",
     [](const Place& p) {
       EXPECT_TRUE(p.shows(8, 24, " 12 "));
       EXPECT_TRUE(p.showsPrompt(kMaintenancePrompt));
       EXPECT_EQ(p.field(), std::string(10, ' ')) << "nothing carried into the next figure";
     }},
    {"figure prompt: Escape 0 is a typed 0", kToFuelTax, "\x1b" "0",
     [](const Place& p) {
       EXPECT_TRUE(p.showsPrompt(kFuelTaxPrompt)) << "the answer is not ended";
       EXPECT_EQ(p.field(), "0         ");
     }},
    {"figure prompt: Escape 9 is F9", kToFuelTax, "\x1b" "9",
     [](const Place& p) { EXPECT_TRUE(p.showsPrompt("Leave without saving this truck (y/n)")); }},
    {"main menu: Escape 3 moves the bar", "", "\x1b" "3",
     [](const Place& p) { EXPECT_TRUE(p.selected(14, 31, 22)); }},
    {"truck-number prompt: Escape 0 is F10", "2<Enter>", "\x1b" "0",
     [](const Place& p) { EXPECT_TRUE(p.showsMainMenu()); }},
    {"truck-number prompt: Escape 5 is a typed 5", "4<Enter>", "\x1b" "5",
     [](const Place& p) { EXPECT_EQ(p.field(), "5         "); }},
    {"truck screen: Escape 6 is F6", "2<Enter>T1<Enter>", "\x1b" "6",
     [](const Place& p) { EXPECT_TRUE(p.showsPrompt("Type the hilighted leter of the field to change:")); }},
    {"truck screen: Escape 9 is F9", "2<Enter>T1<Enter>", "\x1b" "9",
     [](const Place& p) { EXPECT_TRUE(p.showsMainMenu()); }},
    {"truck screen: Escape 1 only shows the truck again", "2<Enter>T1<Enter>", "\x1b" "1",
     [](const Place& p) { EXPECT_TRUE(p.showsTruckScreen()); }},
    {"change-value prompt: Escape 9 gives the change up", "2<Enter>T1<Enter><F6>l<Enter>", "12\x1b" "9",
     [](const Place& p) {
       EXPECT_TRUE(p.showsTruckScreen());
       EXPECT_TRUE(p.shows(12, 16, " 100 "));
     }},
    {"change-value prompt: Escape 3 is a typed 3", "2<Enter>T1<Enter><F6>l<Enter>", "\x1b" "3\r",
     [](const Place& p) { EXPECT_TRUE(p.shows(12, 16, " 3 ")); }},
    {"finished analysis: Escape 7 is F7", kWholeTruck, "\x1b" "7",
     [](const Place& p) { EXPECT_EQ(p.printer.reports().size(), 1u); }},
    {"finished analysis: Escape 0 is F10", kWholeTruck, "\x1b" "0",
     [](const Place& p) {
       EXPECT_TRUE(p.showsMainMenu());
       EXPECT_EQ(p.folder.readFile("trucknum.dat").size(), 2 * TruckRecord::kSize);
     }},
    {"colour screen: Escape 4 selects option 4", "3<Enter>", "\x1b" "4",
     [](const Place& p) { EXPECT_TRUE(p.selected(8, 25, 26)); }},
    {"colour screen: Escape 9 is F9", "3<Enter>", "\x1b" "9",
     [](const Place& p) { EXPECT_TRUE(p.showsMainMenu()); }},
};

TEST(EscapeDigit, IsTheFunctionKeyOnlyWhereThatKeyActs) {
  for (const Case& c : kCases) {
    // Escape and the digit as a person types them, and as one burst (Alt
    // with the digit, or a key mapped to both).
    for (const auto pace : {300ms, 5ms}) {
      SCOPED_TRACE(std::string{c.name} + (pace == 5ms ? ", in one burst" : ""));
      TempFolder folder;
      folder.writeFile("trucknum.dat", workedExampleTruck("T1").encode());
      FakePrinter printer;
      ProgramHarness program{folder.path(), printer};
      program.press(c.before);
      program.pressBytes(c.typed, pace);
      ASSERT_FALSE(program.ended());
      c.check(Place{program, printer, folder});
    }
  }
}

}  // namespace
}  // namespace lodewise::testing
