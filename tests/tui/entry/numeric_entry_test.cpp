// Figure prompts: the clean-up of typed text, and the range test as the user
// meets it in new-truck entry (a beep and the same prompt, or the value at
// its place and the next prompt).

#include <gtest/gtest.h>

#include <string>

#include "tui/console/keys.h"
#include "core/number_text.h"
#include "tui/entry/entry_fixture.h"
#include "tui/entry/numeric_entry.h"

namespace lodewise::testing {
namespace {

// The tests check the text clean-up on its own, then play key presses into a whole program and
// read back its screen and its beep counter. promptOf turns a truck field into its index in
// kFormFigures, and that index selects the prompt, the answers before it and the worked answer.
// The range test builds a new program for each table row, while the EntryTest cases use the
// fixture's program and must call startTruck before they answer prompts.
TEST(CleanNumberText, KeepsDigitsAndPointsAndTakesASmallLForOne) {
  const struct {
    std::string typed;
    std::string cleaned;
    double value;
  } cases[] = {
      {"1,250", "1250", 1250},
      {"$45.50", "45.50", 45.5},
      {"-5", "5", 5},
      {"+7", "7", 7},
      {"12l", "121", 121},
      {"12L", "12", 12},
      {"1O0", "10", 10},
      {"1.2.3", "1.2.3", 1.2},
      {".", ".", 0},
      {"", "", 0},
      {" 3 4 ", "34", 34},
      {"12" + std::string(1, keys::kEndMark), "12", 12},
      {keys::f10, "", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(cleanNumberText(c.typed), c.cleaned) << "'" << c.typed << "'";
    // Clean-up comes first and parsing second: "1.2.3" keeps both points and parses as 1.2, while
    // "." and "" parse as 0.
    EXPECT_EQ(parseNumber(cleanNumberText(c.typed)), c.value) << "'" << c.typed << "'";
  }
}

std::size_t promptOf(TruckFigure field) {
  // The subtraction works only because formFigureFor returns a reference into kFormFigures itself;
  // a reference to a copy would make it undefined.
  return static_cast<std::size_t>(&formFigureFor(field) - kFormFigures.data());
}

// One answer typed at one prompt of new-truck entry, after the worked
// example's answers to the prompts before it.
TEST(FigureRanges, RefusedValuesBeepAndAskAgainAcceptedOnesAreShown) {
  // Most limits are tried from both sides. In single precision the values next to 9999 lie about
  // 0.001 apart, so 9999.0001 rounds to 9999 and passes, while 9999.001 rounds to the next value
  // up and is refused. An empty answer counts as 0, so <F10> is refused for miles but accepted for
  // the added fuel tax.
  const struct {
    TruckFigure field;
    const char* typed;
    bool accepted;
    const char* shown;  // the accepted value at its place
  } cases[] = {
      {&TruckRecord::milesPerWeek, "0", false, ""},
      {&TruckRecord::milesPerWeek, "9999", true, " 9999 "},
      {&TruckRecord::milesPerWeek, "10000", false, ""},
      {&TruckRecord::milesPerWeek, "9999.0001", true, " 9999 "},
      {&TruckRecord::milesPerWeek, "9999.001", false, ""},
      {&TruckRecord::milesPerWeek, "-5", true, " 5 "},
      {&TruckRecord::milesPerWeek, "<F10>", false, ""},
      {&TruckRecord::fuelPrice, "99", true, " 99 "},
      {&TruckRecord::fuelPrice, "99.01", false, ""},
      {&TruckRecord::fuelMileage, "5x3", true, " 53 "},
      {&TruckRecord::fuelMileage, ".", false, ""},
      {&TruckRecord::addlFuelTaxPerMile, "<F10>", true, " 0 "},
      {&TruckRecord::maintenancePerMile, "0", true, " 0 "},
      {&TruckRecord::maintenancePerMile, "999", true, " 999 "},
      {&TruckRecord::maintenancePerMile, "999.1", false, ""},
      {&TruckRecord::mealPerWeek, "$128.17", true, " 128.17 "},
      {&TruckRecord::highwayTaxPerYear, "999999", true, " 999999 "},
      {&TruckRecord::highwayTaxPerYear, "1000000", false, ""},
      {&TruckRecord::handlingPer100Lb, "1.5<F1>", true, " 1.5 "},
      {&TruckRecord::poundsPerWeek, "2999999", true, " 2999999 "},
      {&TruckRecord::poundsPerWeek, "3000000", false, ""},
  };
  for (const auto& c : cases) {
    const std::size_t prompt = promptOf(c.field);
    const FormFigure& figure = kFormFigures[prompt];
    SCOPED_TRACE(std::string{figure.prompt} + " " + c.typed);
    // A new folder and program for each row keep one row's truck and beeps out of the next. The
    // program is declared last, so it is destroyed before the folder and printer it was given.
    TempFolder folder;
    FakePrinter printer;
    ProgramHarness program(folder.path(), printer);
    ScreenChecks<ProgramHarness> screen(program);
    program.press("1<Enter>T1<Enter>" + answersBefore(prompt));
    ASSERT_TRUE(screen.showsFigurePrompt(prompt));
    // Counted after the lead-in answers, so the checks below see only what the tested answer adds.
    const int beeps = program.terminal().beeps;
    // An answer ending in a key name such as "1.5<F1>" finishes itself; an added <Enter> would go
    // on to answer the next prompt.
    program.press(std::string{c.typed} + (std::string_view{c.typed}.ends_with(">") ? "" : "<Enter>"));
    const std::string place = program.textAt(figure.row, figure.column, figure.room);
    if (c.accepted) {
      EXPECT_EQ(program.terminal().beeps, beeps);
      // The whole room is compared, not just the figure, so a stray character after it fails too.
      EXPECT_EQ(place, std::string{c.shown} + std::string(figure.room - std::string{c.shown}.size(), ' '));
      // The first column of a figure is its sign place, blank here, so the colour is read at the
      // first digit.
      EXPECT_EQ(program.coloursAt(figure.row, figure.column + 1), answerColours());
      if (prompt + 1 < kFormFigures.size()) {
        EXPECT_TRUE(screen.showsFigurePrompt(prompt + 1));
      } else {
        EXPECT_TRUE(screen.showsChoiceLine());
      }
    } else {
      EXPECT_EQ(program.terminal().beeps, beeps + 1);
      EXPECT_TRUE(screen.showsFigurePrompt(prompt)) << "the same prompt again";
      EXPECT_EQ(place, std::string(static_cast<std::size_t>(figure.room), ' ')) << "nothing shown";
      // The refused text must also be gone from the answer field, which takes ten columns from
      // column 69 of row 2.
      EXPECT_EQ(program.textAt(2, 69, 10), std::string(10, ' ')) << "a fresh answer field";
    }
  }
}

// Loaded miles differ from the refused figures above: the value is written at its place even
// though it is refused, and the prompt stays.
TEST_F(EntryTest, ARefusedLoadedMilesValueStaysUntilTheAcceptedOneReplacesIt) {
  const std::size_t loaded = promptOf(&TruckRecord::loadedMilesPerWeek);
  startTruck("T1");
  program.press(answersBefore(loaded) + "12345<Enter>");
  // No earlier count is subtracted, so this also shows that the answers leading up to the prompt
  // raised no beep.
  EXPECT_EQ(program.terminal().beeps, 1);
  EXPECT_TRUE(screen.showsFigurePrompt(loaded));
  EXPECT_EQ(program.textAt(13, 67, 13), " 12345       ");
  program.press("1600<Enter>");
  // The room is columns 67 to 79. The new figure has one digit fewer, so the old 5 in column 72
  // must be blanked.
  EXPECT_EQ(program.textAt(13, 67, 13), " 1600        ");
  EXPECT_EQ(program.textAt(13, 80, 1), "║");
  EXPECT_TRUE(screen.showsFigurePrompt(loaded + 1));
}

TEST_F(EntryTest, EachPromptBlanksTheOneBeforeIt) {
  startTruck("T1");
  for (std::size_t prompt = 0; prompt < kFormFigures.size(); ++prompt) {
    const FormFigure& figure = kFormFigures[prompt];
    ASSERT_TRUE(screen.showsFigurePrompt(prompt)) << prompt;
    // From the end of the prompt up to the answer field nothing is left of
    // an earlier, longer prompt.
    const int end = 7 + static_cast<int>(figure.prompt.size());
    // Prompts start at column 7: one of 20 characters gives end 27, and the 42 columns from 27 to
    // 68 must be blank. A prompt has to end before column 69, or the count would turn negative.
    EXPECT_EQ(program.textAt(2, end, 69 - end), std::string(static_cast<std::size_t>(69 - end), ' '))
        << figure.prompt;
    EXPECT_EQ(program.coloursAt(2, 7), optionBarColours());
    // Each worked answer must be accepted, or the next pass finds the old prompt and stops the
    // test.
    program.press(std::string{kWorkedAnswers[prompt]} + "<Enter>");
  }
  EXPECT_TRUE(screen.showsChoiceLine());
}

}  // namespace
}  // namespace lodewise::testing
