// Choice 2 through the whole program: finding a truck, its screen with the
// figures and freshly computed totals, and the keys that print, save and
// leave it.

#include <gtest/gtest.h>

#include <string>

#include "tui/look_up/modify_fixture.h"

namespace lodewise::testing {
namespace {

struct Place {
  const char* what;
  int row;
  int column;
  const char* text;
};

// The worked example's figures at their places on the form.
const Place kFigures[] = {
    {"miles per week", 5, 18, " 2000 "},  {"fuel price", 6, 26, " 1.25 "},
    {"fuel mileage", 7, 22, " 5 "},       {"additional fuel tax", 8, 24, " 0 "},
    {"maintenance", 9, 29, " .1 "},       {"tires", 10, 27, " .05 "},
    {"workers comp", 11, 28, " 0 "},      {"meals", 12, 16, " 100 "},
    {"co-driver", 13, 21, " 0 "},         {"helper", 14, 18, " 0 "},
    {"lodging", 15, 19, " 50 "},          {"misc", 16, 17, " 10 "},
    {"tractor payment", 5, 70, " 1000 "}, {"tractor insurance", 6, 67, " 500 "},
    {"base plates", 7, 65, " 1200 "},     {"hi-way tax", 8, 65, " 550 "},
    {"misc other", 9, 66, " 100 "},       {"stop charges", 12, 66, " 20 "},
    {"loaded pay", 13, 43, " 1.1 "},      {"loaded miles", 13, 67, " 1600 "},
    {"empty pay", 14, 42, " .5 "},        {"empty miles", 14, 66, " 400 "},
    {"handling", 15, 41, " .1 "},         {"fuel surcharge", 15, 69, " 3000 "},
    {"freight", 16, 70, " 40000 "},       {"accessorials", 17, 66, " 0 "},
};

struct TotalPlace {
  const char* what;
  int row;
  int column;
  int room;
  const char* text;
};

const TotalPlace kTotals[] = {
    {"fixed expenses", 10, 69, 11, " 20950 "},   {"variable expenses", 17, 27, 26, " 49920 "},
    {"total income", 18, 67, 13, " 108040 "},    {"total revenue", 21, 17, 23, " 108040 "},
    {"cost per mile", 20, 25, 15, " .6814423 "}, {"cost per month", 20, 63, 17, " 5905.833 "},
    {"net earnings", 21, 61, 19, " 37170 "},
};

// Row 4 of the empty form between its edges.
const std::string kBorderLine = [] {
  std::string line;
  for (int c = 2; c <= 79; ++c) line += c == 47 ? "┬" : "─";
  return line;
}();

TEST_F(LookUpTest, ShowsTheFoundTruckWithItsFiguresAndFreshTotals) {
  // A stale annual fuel cost in the file: the totals must be worked out anew.
  folder.writeFile("trucknum.dat",
                   withoutRecord(before, kTruck)
                       .insert((kTruck - 1) * TruckRecord::kSize,
                               withFigure(workedExample("T100"), &TruckRecord::annualFuelCost, 1).encode()));
  program.press("2<Enter>");
  EXPECT_TRUE(showsLookUpPrompt());
  EXPECT_EQ(program.coloursAt(2, 7), optionBarColours());
  program.press("T100<Enter>");
  EXPECT_EQ(program.textAt(3, 7, 18), "Truck Number:T100 ");
  EXPECT_EQ(program.coloursAt(3, 20), answerColours());
  for (const Place& p : kFigures) {
    EXPECT_EQ(program.textAt(p.row, p.column, static_cast<int>(std::string_view(p.text).size())), p.text)
        << p.what;
    EXPECT_EQ(program.coloursAt(p.row, p.column + 1), answerColours()) << p.what;
  }
  for (const TotalPlace& t : kTotals)
    EXPECT_EQ(program.textAt(t.row, t.column, static_cast<int>(std::string_view(t.text).size())), t.text)
        << t.what;
  EXPECT_TRUE(showsTruckScreen());
  EXPECT_EQ(program.coloursAt(2, 27), optionBarColours());
  EXPECT_EQ(program.textAt(2, 3, 24), std::string(24, ' ')) << "the look-up prompt is gone";
  EXPECT_FALSE(program.screen().cursorShape().visible);
}

TEST_F(LookUpTest, KeysOtherThanF6ToF10OnlyShowTheTruckAgain) {
  program.press("2<Enter>T100<Enter>x<Up><Enter><F1><F5>");
  EXPECT_TRUE(showsTruckScreen());
  EXPECT_EQ(program.textAt(5, 18, 6), " 2000 ");
  EXPECT_EQ(printer.beginCalls, 0);
  EXPECT_EQ(file(), before);
  EXPECT_FALSE(program.ended());
}

struct NotFoundCase {
  const char* name;
  const char* answer;
};

const NotFoundCase kNotFound[] = {
    {"empty answer", "<Enter>"},
    {"blanks only", "    <Enter>"},
    {"number not in the file", "T200<Enter>"},
    {"other letter case", "t100<Enter>"},
    {"leading blank", " T100<Enter>"},
    {"start of a stored number", "T10<Enter>"},
};

TEST(LookUpNotFound, ShowsTheMessageAndAsksAgain) {
  for (const NotFoundCase& c : kNotFound) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    folder.writeFile("trucknum.dat", standardTruckFile());
    FakePrinter printer;
    ProgramHarness program{folder.path(), printer};
    program.press("2<Enter>");
    program.press(c.answer);
    EXPECT_EQ(program.textAt(4, 7, 38), "┤Truck not found enter another number├");
    EXPECT_EQ(program.coloursAt(4, 7), optionBarColours());
    EXPECT_EQ(program.textAt(2, 7, 36), "Enter a truck number or F10 to quit:");
    EXPECT_EQ(program.textAt(5, 18, 6), "      ") << "the form stays empty";
    EXPECT_EQ(program.textAt(3, 7, 13), "             ");
    // The next answer still finds a stored truck; the message has gone.
    program.press("T100<Enter>");
    EXPECT_EQ(program.textAt(3, 20, 5), "T100 ");
    EXPECT_EQ(program.textAt(4, 7, 5), "─────");
    EXPECT_EQ(folder.readFile("trucknum.dat"), standardTruckFile());
  }
}

// A stored truck that cannot be shown is not "not found": the message says
// why, whether its number was typed or taken from the truck list, and goes
// at the next answer like the not-found one.
TEST(LookUpStoredButNotShown, SaysWhyAndAsksAgain) {
  const struct {
    const char* name;
    const char* keys;
    const char* message;
  } cases[] = {
      {"miles per week 0, typed", "NOMILES<Enter>", "┤Miles per week is 0: cannot be shown├"},
      {"miles per week 0, from the list", "<F2>NOM<Enter>", "┤Miles per week is 0: cannot be shown├"},
      {"miles per week below 0, typed", "NEGMILES<Enter>", "┤Bad miles per week: cannot be shown├ "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    folder.writeFile("trucknum.dat", standardTruckFile());
    FakePrinter printer;
    ProgramHarness program{folder.path(), printer};
    program.press("2<Enter>");
    program.press(c.keys);
    EXPECT_EQ(program.textAt(4, 7, 38), c.message);
    EXPECT_EQ(program.coloursAt(4, 7), optionBarColours());
    EXPECT_EQ(program.textAt(2, 7, 36), "Enter a truck number or F10 to quit:");
    EXPECT_EQ(program.textAt(5, 18, 6), "      ") << "the form stays empty";
    // The first key of the next answer wipes it whole.
    program.press("x");
    EXPECT_EQ(program.textAt(4, 2, 78), kBorderLine);
    program.press("<Left>T100<Enter>");
    EXPECT_EQ(program.textAt(3, 20, 5), "T100 ");
    EXPECT_EQ(folder.readFile("trucknum.dat"), standardTruckFile());
  }
}

// The file pads a number with blanks, so blanks typed after it name the
// same truck; it is shown as stored.
TEST_F(LookUpTest, ANumberTypedWithTrailingBlanksFindsTheStoredTruck) {
  for (const char* typed : {"T100 <Enter>", "T100      <Enter>", "T100  <F1>"}) {
    SCOPED_TRACE(typed);
    program.press("2<Enter>");
    program.press(typed);
    EXPECT_TRUE(showsTruckScreen());
    EXPECT_EQ(program.textAt(3, 7, 23), "Truck Number:T100      ");
    EXPECT_EQ(program.coloursAt(3, 24), normalColours()) << "no typed blank after the number";
    EXPECT_EQ(program.textAt(5, 18, 6), " 2000 ");
    program.press("<F9>");
  }
}

TEST_F(LookUpTest, ANumberEndedWithF1IsFoundAndShownWithoutTheEndMark) {
  program.press("2<Enter>T100<F1>");
  EXPECT_TRUE(showsTruckScreen());
  EXPECT_EQ(program.textAt(3, 7, 20), "Truck Number:T100   ");
  EXPECT_EQ(program.textAt(5, 18, 6), " 2000 ");
}

TEST_F(LookUpTest, F10AtThePromptGoesBackToTheMenu) {
  program.press("2<Enter>T1<F10>");
  EXPECT_TRUE(showsMainMenu());
  EXPECT_EQ(file(), before);
  // The menu works on: the look-up can be chosen again.
  program.press("2<Enter>T100<Enter>");
  EXPECT_TRUE(showsTruckScreen());
}

TEST_F(LookUpTest, F7PrintsTheChangedFiguresWithoutSavingThem) {
  program.press("2<Enter>T100<Enter><F6>P<Enter>3.75<Enter><F7>");
  ASSERT_EQ(printer.reports().size(), 1u);
  const std::string& printed = printer.lastBytes();
  EXPECT_NE(printed.find("Price per gallon: 3.75 "), std::string::npos);
  // Fuel 104000 / 5 * 3.75 = 78000 makes the variable expenses 101920.
  EXPECT_NE(printed.find("Total variable expenses: 101920 "), std::string::npos);
  EXPECT_TRUE(showsTruckScreen()) << "the truck's prompt line comes back";
  EXPECT_EQ(program.textAt(6, 26, 6), " 3.75 ");
  EXPECT_EQ(program.textAt(17, 27, 8), " 101920 ");
  EXPECT_EQ(file(), before);
  program.press("<F7>");
  EXPECT_EQ(printer.reports().size(), 2u);
  program.press("<F9>");
  EXPECT_EQ(file(), before);
}

TEST_F(LookUpTest, F8SavesInPlaceAndAsksForTheNextTruck) {
  // F10 inside a prompt of the change only answers the prompt (0 for misc).
  program.press("2<Enter>T100<Enter><F6>P<Enter>3.75<Enter><F6>c<Enter><F10><F8>");
  EXPECT_TRUE(showsLookUpPrompt());
  EXPECT_FALSE(showsMainMenu());
  EXPECT_EQ(program.textAt(6, 26, 6), "      ") << "the empty form";
  EXPECT_EQ(program.textAt(3, 7, 13), "             ");
  const std::string after = file();
  EXPECT_EQ(withoutRecord(after, kTruck), withoutRecord(before, kTruck));
  TruckRecord expected = workedExample("T100");
  expected.fuelPrice = 3.75f;
  expected.miscPerWeek = 0;
  expected.annualFuelCost = 78000;
  EXPECT_EQ(recordOf(after, kTruck), expected);
  // The index still finds it, and the saved figures come back from the file.
  program.press("T100<Enter>");
  EXPECT_EQ(program.textAt(6, 26, 6), " 3.75 ");
  EXPECT_EQ(program.textAt(16, 17, 3), " 0 ");
  program.press("<F9>");
  EXPECT_TRUE(showsMainMenu());
}

TEST_F(LookUpTest, F9DropsTheChanges) {
  program.press("2<Enter>T100<Enter><F6>M<Enter>1000<Enter>200<Enter>800<Enter><F6>P<Enter>9<Enter>");
  EXPECT_EQ(program.textAt(5, 18, 6), " 1000 ");
  program.press("<F9>");
  EXPECT_TRUE(showsMainMenu());
  EXPECT_EQ(file(), before);
  program.press("2<Enter>T100<Enter>");
  EXPECT_EQ(program.textAt(5, 18, 6), " 2000 ");
  EXPECT_EQ(program.textAt(6, 26, 6), " 1.25 ");
  EXPECT_EQ(program.textAt(13, 67, 6), " 1600 ");
}

TEST_F(LookUpTest, F10SavesAtTheTrucksOwnRecordAndLeaves) {
  program.press("2<Enter>Z9<Enter><F6>Fr<Enter>41000<Enter><F10>");
  EXPECT_TRUE(showsMainMenu());
  const std::string after = file();
  ASSERT_EQ(after.size(), before.size());
  EXPECT_EQ(withoutRecord(after, kLastTruck), withoutRecord(before, kLastTruck));
  EXPECT_EQ(recordOf(after, kLastTruck), withFigure(workedExample("Z9"), &TruckRecord::poundsPerWeek, 41000));
  // The first record of the file too.
  program.press("2<Enter>A1<Enter><F6>H<Enter>5<Enter><F10>");
  const std::string last = file();
  EXPECT_EQ(withoutRecord(last, kOtherTruck), withoutRecord(after, kOtherTruck));
  EXPECT_EQ(recordOf(last, kOtherTruck).helperPerWeek, 5);
  EXPECT_EQ(recordOf(last, kOtherTruck).truckNumber, "A1");
}

// The totals that need the variable expenses: with the fuel mileage 0, or
// meals too large, they cannot be computed; the fixed expenses and the
// revenue can.
void expectTotalsWithoutTheVariableExpenses(const ProgramHarness& program) {
  for (const TotalPlace& t : kTotals) {
    const std::string_view what = t.what;
    if (what != "fixed expenses" && what != "total income" && what != "total revenue") {
      EXPECT_EQ(program.textAt(t.row, t.column, t.room), std::string(t.room, ' ')) << t.what;
    } else {
      EXPECT_EQ(program.textAt(t.row, t.column, static_cast<int>(std::string_view(t.text).size())),
                t.text)
          << t.what;
    }
  }
}

TEST_F(LookUpTest, ARecordThatCannotBeComputedShowsTheTotalsItCanAndCanBeMended) {
  program.press("2<Enter>NOFUEL<Enter>");
  ASSERT_FALSE(program.ended());
  EXPECT_TRUE(showsTruckScreen());
  EXPECT_EQ(program.textAt(7, 22, 3), " 0 ");
  EXPECT_EQ(program.textAt(5, 18, 6), " 2000 ");
  expectTotalsWithoutTheVariableExpenses(program);
  constexpr std::string_view kWhy = "┤Fuel mileage is 0: the totals that need it are blank├";
  EXPECT_EQ(program.textAt(4, 7, 54), kWhy);
  EXPECT_EQ(program.coloursAt(4, 7), optionBarColours());
  EXPECT_EQ(program.textAt(4, 61, 19), "───────────────────") << "the border line after it";
  // Printing it does not end the run either.
  program.press("<F7>x");
  ASSERT_FALSE(program.ended());
  EXPECT_TRUE(showsTruckScreen());
  // F6 wipes the reason, as the change uses the message position.
  program.press("<F6>");
  EXPECT_EQ(program.textAt(4, 2, 78), kBorderLine);
  program.press("F<Enter>5<Enter>");
  for (const TotalPlace& t : kTotals)
    EXPECT_EQ(program.textAt(t.row, t.column, static_cast<int>(std::string_view(t.text).size())), t.text)
        << t.what;
  EXPECT_EQ(program.textAt(4, 2, 78), kBorderLine) << "no reason once all can be computed";
  program.press("<F10>");
  EXPECT_EQ(withoutRecord(file(), kNoFuelMileage), withoutRecord(before, kNoFuelMileage));
  EXPECT_EQ(saved(kNoFuelMileage), workedExample("NOFUEL"));
}

TEST_F(LookUpTest, ARecordWhoseTotalsOverflowShowsTheTotalsThatDoNot) {
  folder.writeFile("trucknum.dat",
                   withFigure(workedExample("BIG"), &TruckRecord::mealPerWeek, 3e38f).encode());
  program.press("2<Enter>BIG<Enter>");
  ASSERT_FALSE(program.ended());
  EXPECT_TRUE(showsTruckScreen());
  // The meals reach the variable expenses, and through them the rest.
  expectTotalsWithoutTheVariableExpenses(program);
  EXPECT_EQ(program.textAt(4, 7, 58), "┤A figure is too large: the totals that need it are blank├");
  program.press("<F6>l<Enter>100<Enter>");
  EXPECT_EQ(program.textAt(17, 27, 7), " 49920 ");
  EXPECT_EQ(program.textAt(4, 2, 78), kBorderLine);
}

// A save that fails: the message names the error, the file keeps its old
// bytes, the changes stay on the screen and a second try can succeed.
TEST(LookUpSaveFailure, ShowsTheErrorKeepsTheFileAndLetsTheUserTryAgain) {
  struct Case {
    const char* name;
    int error;
    const char* message;
    const char* keys;
    bool leaves;  // F10 rather than F8
  };
  const Case cases[] = {
      {"disk full on F10", 61, "Save failed: trucknum.dat: Disk full (press any key)", "<F10>", true},
      {"write protected on F8", 70, "Save failed: trucknum.dat: Permission denied (press any key)", "<F8>", false},
      {"device error on F10", 57, "Save failed: trucknum.dat: Device I/O error (press any key)", "<F10>", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    const std::string before = standardTruckFile();
    folder.writeFile("trucknum.dat", before);
    FakePrinter printer;
    FaultyProgram program{folder.path(), printer};
    // Half the record reaches the disk before the write fails.
    program.files().fail(Fault{.op = FileOp::writeAt, .nth = 1, .errorNumber = c.error, .name = "", .bytesWrittenFirst = 50});
    program.press("2<Enter>T100<Enter><F6>P<Enter>3.75<Enter>");
    const int beeps = program.terminal().beeps;
    program.press(c.keys);
    const std::string message = c.message;
    EXPECT_EQ(program.textAt(4, 7, static_cast<int>(message.size())), message);
    EXPECT_EQ(program.coloursAt(4, 7), optionBarColours());
    EXPECT_EQ(program.terminal().beeps, beeps + 1);
    EXPECT_EQ(folder.readFile("trucknum.dat"), before);
    program.press("x");
    EXPECT_EQ(program.textAt(4, 7, 66), kBorderUnderMessage);
    EXPECT_EQ(program.coloursAt(4, 8), normalColours());
    EXPECT_EQ(program.textAt(2, 27, 26), "Press F6 to change a field");
    EXPECT_EQ(program.textAt(6, 26, 6), " 3.75 ") << "the change is still there";
    EXPECT_EQ(folder.readFile("trucknum.dat"), before);
    // The fault has passed: the same key saves now.
    program.press(c.keys);
    const std::string after = folder.readFile("trucknum.dat");
    EXPECT_EQ(withoutRecord(after, kTruck), withoutRecord(before, kTruck));
    EXPECT_EQ(recordOf(after, kTruck).fuelPrice, 3.75f);
    if (c.leaves) {
      EXPECT_NE(program.textAt(9, 19, 45).find("MAIN MENU"), std::string::npos);
    } else {
      EXPECT_EQ(program.textAt(2, 7, 36), "Enter a truck number or F10 to quit:");
    }
    EXPECT_FALSE(program.ended());
  }
}

TEST(LookUpSaveFailure, F9AfterAFailedSaveLeavesTheFileAsItWas) {
  TempFolder folder;
  const std::string before = standardTruckFile();
  folder.writeFile("trucknum.dat", before);
  FakePrinter printer;
  FaultyProgram program{folder.path(), printer};
  program.files().failEvery(FileOp::sync, 61);
  program.press("2<Enter>T100<Enter><F6>P<Enter>3.75<Enter><F10>x<F8>x");
  EXPECT_EQ(program.textAt(2, 27, 26), "Press F6 to change a field");
  program.press("<F9>");
  EXPECT_NE(program.textAt(9, 19, 45).find("MAIN MENU"), std::string::npos);
  EXPECT_EQ(folder.readFile("trucknum.dat"), before);
}

}  // namespace
}  // namespace lodewise::testing
