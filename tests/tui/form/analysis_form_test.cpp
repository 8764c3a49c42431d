// The analysis form drawn on the in-memory screen: its frame and labels, the
// places of figures and totals, what a figure does in a room too small for
// it, the change codes and the full notice.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>

#include "tui/form/analysis_form.h"
#include "harness/worked_example.h"
#include "tui/console/console.h"
#include "core/cp437.h"
#include "store/posix_file_system.h"
#include "tui/screen_context.h"
#include "harness/fake_printer.h"
#include "harness/scripted_terminal.h"
#include "harness/temp_folder.h"

namespace lodewise::testing {
namespace {

// The tests draw the analysis form on an in-memory console and compare its characters and colours
// with kForm, the expected picture, whose entry r - 1 is screen row r. FormTest supplies the
// console, folder and context, and its helpers turn code page 437 cells into UTF-8 text and
// attributes into colour pairs. Tests of figures, totals or highlights first call drawAnalysisForm
// and then the function under test, since these write over a form already on the screen. Rows and
// columns count from 1.
const char* const kForm[] = {
    "╔══════════════════════════════════════════════════════════════════════════════╗",
    "║                                                                              ║",
    "║                                                                              ║",
    "╟─────────────────────────────────────────────┬────────────────────────────────╢",
    "║ Miles per week:                             │      Tractor Payment:          ║",
    "║ Fuel: Price per gallon:                     │      Tractor ins.:             ║",
    "║       Fuel mileage:                         │      Base plate:               ║",
    "║       Add'l fuel tax:                       │      Hi-way use:               ║",
    "║ Maint. expense (per mile):                  │      Misc. other:              ║",
    "║ Tire expense (per mile):                    │ Total Fixed Expense:           ║",
    "║ Workers comp. (per mile):                   └─────┬──────────────────────────╢",
    "║ Meal expense:               ┌─────────────────────┘Stop Charge:              ║",
    "║ Co-Driver expense:          │Loaded pay:           Loaded miles:             ║",
    "║ Helper expense:             │Empty pay:            Empty miles:              ║",
    "║ Lodging expense:            │Handling:             Fuel Surcharge:           ║",
    "║ Misc. expense:              └─────────────────────┐Freight handled:          ║",
    "║ Total Variable Expenses:                          │Accesorials:              ║",
    "║                                                   │Total income:             ║",
    "╟───────────────────────────────────────────────────┴──────────────────────────╢",
    "║ Average cost per mile:               Average cost per month:                 ║",
    "║ Total revenue:                       Net Pre-Tax Earnings:                   ║",
    "╚════════════════════╡  ZOL LODEWISE ANALYSIS VER 1.1  ╞═══════════════════════╝",
    " F7 to print  F8 save and add another   F9 exit and no save   F10 exit and save ",
};

using Colours = std::pair<int, int>;

// A context over the in-memory screen and a fresh folder; the keys of
// showDataFileFull come from the script.
class FormTest : public ::testing::Test {
 protected:
  // Reading the scheme here gives the colour helpers values to compare with even before a test
  // draws anything.
  FormTest() { context.readColourScheme(); }

  // The length is in screen columns, not bytes of the result: one column holding "│" comes back as
  // three UTF-8 bytes.
  std::string text(int row, int column, int length) const {
    return cp437::toUtf8(console.screen().text(row, column, length));
  }
  std::string row(int r) const { return cp437::toUtf8(console.screen().rowText(r)); }
  // The pair is foreground first, then background, the same order as in the scheme helpers below,
  // so the two compare directly.
  Colours coloursAt(int row, int column) const {
    const auto attribute = console.screen().cell(row, column).attribute;
    return {foregroundOf(attribute), backgroundOf(attribute)};
  }
  // The scheme is looked up at each call, so the helpers follow whatever drawAnalysisForm last
  // read into the context.
  Colours normal() const { return {context.scheme.foreground, context.scheme.background}; }
  Colours answer() const { return {context.scheme.answerFieldForeground, context.scheme.answerFieldBackground}; }
  Colours optionBar() const { return {context.scheme.optionBarForeground, context.scheme.optionBarBackground}; }
  Colours highlight() const {
    return {context.scheme.letterHighlightForeground, context.scheme.letterHighlightBackground};
  }

  // Members are built in the order they are declared, so the terminal must stand before the
  // console, the folder before the files, and all of these and the printer before the context.
  ScriptedTerminal terminal;
  Console console{terminal};
  TempFolder folder;
  PosixFileSystem files{folder.path()};
  FakePrinter printer;
  ScreenContext context{console, files, printer};
};

// The screen starts with foreign text in foreign colours, so blank cells and the form's colours
// prove that drawing clears what was there.
TEST_F(FormTest, DrawsRowsOneToTwentyThreeAndLeavesTheRestClear) {
  console.setTextMode();
  console.setColours(2, 3);
  console.writeText("left over from the menu");
  drawAnalysisForm(context);
  for (int r = 1; r <= 23; ++r) EXPECT_EQ(row(r), kForm[r - 1]) << "row " << r;
  for (int r = 1; r <= 22; ++r)
    for (int c = 1; c <= 80; ++c) ASSERT_EQ(coloursAt(r, c), normal()) << "row " << r << " column " << c;
  for (int c = 1; c <= 80; ++c) EXPECT_EQ(coloursAt(23, c), optionBar()) << "key line column " << c;
  for (int r = 24; r <= 25; ++r) {
    EXPECT_EQ(row(r), std::string(80, ' '));
    // Only the background is checked for both rows; the next loop pins the full attribute for row
    // 24 alone.
    for (int c = 1; c <= 80; ++c) EXPECT_EQ(backgroundOf(console.screen().cell(r, c).attribute), 0) << r << "," << c;
  }
  for (int c = 1; c <= 80; ++c) EXPECT_EQ(console.screen().cell(24, c).attribute, 0) << "row 24 is cleared 0 on 0";
  EXPECT_FALSE(console.screen().cursorShape().visible);
  // A caller that writes next without choosing colours therefore writes in those of the key line.
  EXPECT_EQ(console.screen().attribute(), console.screen().cell(23, 1).attribute)
      << "the option-bar colours stay in effect";
  EXPECT_EQ(console.screen().windowTop(), 1) << "nothing scrolled";
  EXPECT_EQ(console.cursorRow(), 24);
}

TEST_F(FormTest, DrawsInTheColoursOfConfigDatAndRefreshesTheCallersScheme) {
  // White on red frame, yellow on green key line.
  const std::string config{"\x04\x00\x0f\x00\x00\x00\x03\x00\x0e\x00\x02\x00\x00\x00\x00\x00\x00\x00\x00\x00", 20};
  // The explicit length of 20 keeps the zero bytes in config, which would otherwise end after its
  // first byte. The file is written after the fixture has read its scheme, so the new colours must
  // come from drawAnalysisForm reading it again.
  folder.writeFile("config.dat", config);
  drawAnalysisForm(context);
  EXPECT_EQ(context.scheme.background, 4);
  EXPECT_EQ(context.scheme.optionBarForeground, 14);
  EXPECT_EQ(coloursAt(1, 1), Colours(15, 4));
  EXPECT_EQ(coloursAt(23, 80), Colours(14, 2));
}

// The rooms of the figure table, read off the drawn form: the figure's column
// follows the colon of its label, its room is blank, and the column after
// the room holds a frame character or the next label.
TEST_F(FormTest, EveryFigurePlaceFollowsItsLabelAndItsRoomEndsAtTheNextMark) {
  drawAnalysisForm(context);
  for (const FormFigure& figure : kFormFigures) {
    SCOPED_TRACE(std::string{figure.prompt});
    EXPECT_EQ(text(figure.row, figure.column - 1, 1), ":");
    EXPECT_EQ(text(figure.row, figure.column, figure.room), std::string(static_cast<std::size_t>(figure.room), ' '));
    // For miles per week the figure starts at column 18 with a room of 29, so the room ends at
    // column 46 and the frame stands at column 47.
    EXPECT_NE(text(figure.row, figure.column + figure.room, 1), " ");
    // The code must be spelled on the form exactly as in the table, capitals included, because
    // highlighting colours those very columns.
    EXPECT_EQ(text(figure.codeRow, figure.codeColumn, static_cast<int>(figure.changeCode.size())),
              std::string{figure.changeCode});
  }
}

// The whole code has to match, with only case ignored: "L" finds meals and "Lo" finds loaded miles
// although one begins the other, and "Lod" finds nothing. Blanks are not trimmed, so " M" fails as
// well.
TEST_F(FormTest, ChangeCodesFindTheirFigureInAnyCaseAndOnlyWhole) {
  const struct {
    const char* code;
    TruckFigure field;  // nullptr: no figure
  } cases[] = {
      {"M", &TruckRecord::milesPerWeek},       {"m", &TruckRecord::milesPerWeek},
      {"l", &TruckRecord::mealPerWeek},        {"L", &TruckRecord::mealPerWeek},
      {"Lo", &TruckRecord::loadedMilesPerWeek}, {"lO", &TruckRecord::loadedMilesPerWeek},
      {"MP", &TruckRecord::emptyMilesPerWeek}, {"i", &TruckRecord::maintenancePerMile},
      {"fr", &TruckRecord::poundsPerWeek},     {"Fu", &TruckRecord::fuelSurchargePerYear},
      {"F", &TruckRecord::fuelMileage},        {"", nullptr},
      {"Lod", nullptr},                        {"M\x01", nullptr},
      {" M", nullptr},                         {"x", nullptr},
  };
  for (const auto& c : cases) {
    const FormFigure* figure = figureByChangeCode(c.code);
    if (c.field == nullptr) {
      EXPECT_EQ(figure, nullptr) << "'" << c.code << "'";
    } else {
      // The lookup answers an unknown code with a null pointer, so the test must stop here before
      // figure is dereferenced.
      ASSERT_NE(figure, nullptr) << "'" << c.code << "'";
      EXPECT_TRUE(figure->field == c.field) << "'" << c.code << "' found " << figure->prompt;
    }
  }
  // Addresses are compared, not contents: formFigureFor has to return the table's own row, which
  // promptOf in the numeric entry tests relies on for its pointer subtraction.
  for (const FormFigure& figure : kFormFigures) EXPECT_EQ(&formFigureFor(figure.field), &figure);
}

// The form's rows stand beside the ranges of the figures' table, row for
// row: entry asks the prompt of one and tests the range of the other.
TEST(FormFigures, StandRowForRowBesideTheFiguresRanges) {
  // The sizes must agree before the loop, which uses one index for both tables and would otherwise
  // read past the end of a shorter kFigureTable.
  ASSERT_EQ(kFormFigures.size(), kFigureTable.size());
  for (std::size_t i = 0; i < kFormFigures.size(); ++i)
    EXPECT_TRUE(kFormFigures[i].field == kFigureTable[i].field) << kFormFigures[i].prompt;
}

// Highlighting changes colours only, so the letters are read back as well to show that the text of
// the form is untouched.
TEST_F(FormTest, HighlightsExactlyTheChangeCodeLetters) {
  drawAnalysisForm(context);
  highlightChangeCodes(context);
  for (const FormFigure& figure : kFormFigures) {
    const int length = static_cast<int>(figure.changeCode.size());
    for (int c = 0; c < length; ++c)
      EXPECT_EQ(coloursAt(figure.codeRow, figure.codeColumn + c), highlight()) << figure.changeCode;
    EXPECT_EQ(text(figure.codeRow, figure.codeColumn, length), std::string{figure.changeCode});
  }
  // "Loaded miles:" starts at column 54, so its code covers columns 54 and 55 and column 56 must
  // keep the form's colours.
  EXPECT_EQ(coloursAt(13, 56), normal()) << "the letter after \"Lo\"";
  EXPECT_EQ(coloursAt(9, 3), normal()) << "the M of Maint. is not a code";
  EXPECT_EQ(row(9), kForm[8]);
}

// The result fills the room exactly in each case. A figure has a sign place, its digits and a
// trailing blank, so 12345678 shown as 1.234568E+07 takes 14 columns. A room of 13 drops the
// trailing blank, and a room of 12 gets asterisks throughout, never a shortened number that could
// be misread. Infinity and NaN give asterisks too.
TEST(FitToRoom, ShowsWholeWhereItFitsAndAnOverflowMarkOtherwise) {
  const float inf = std::numeric_limits<float>::infinity();
  const struct {
    float value;
    int room;
    const char* shown;
  } cases[] = {
      {1250, 10, " 1250     "},
      {2999999, 10, " 2999999  "},
      {-5, 4, "-5  "},
      {0.6814423f, 15, " .6814423      "},
      {12345.67f, 10, " 12345.67 "},
      // The trailing blank goes where the text is one column too long.
      {12345678, 14, " 1.234568E+07 "},
      {12345678, 13, " 1.234568E+07"},
      {12345678, 12, "************"},
      {-1.2345678e20f, 11, "***********"},
      {inf, 10, "**********"},
      {std::nanf(""), 13, "*************"},
  };
  for (const auto& c : cases) EXPECT_EQ(fitToRoom(c.value, c.room), c.shown) << c.value << " in " << c.room;
}

// " 1000 " covers columns 18 to 23 but " 5 " only 18 to 20, so without clearing the rest of the
// room the zeros in columns 21 and 22 would remain and the figure would read wrongly.
TEST_F(FormTest, AShorterFigureOverALongerOneLeavesNoTraceWithinTheRoom) {
  drawAnalysisForm(context);
  TruckRecord record;
  const FormFigure& miles = formFigureFor(&TruckRecord::milesPerWeek);
  record.milesPerWeek = 1000;
  showFieldValue(context, record, miles);
  EXPECT_EQ(text(5, 18, 6), " 1000 ");
  record.milesPerWeek = 5;
  showFieldValue(context, record, miles);
  // The room of 29 is the three columns of the figure plus 26 blanks.
  EXPECT_EQ(text(5, 18, miles.room), " 5 " + std::string(26, ' '));
  EXPECT_EQ(coloursAt(5, 19), answer());
  EXPECT_EQ(coloursAt(5, 21), normal()) << "the rest of the room is form again";
  EXPECT_EQ(text(5, 47, 1), "│");
  // The colours are not put back after the figure, so whoever writes next must set their own.
  EXPECT_EQ(console.screen().attribute(), console.screen().cell(5, 19).attribute)
      << "the answer-field colours stay in effect";
}

// Two figures too wide for their rooms are shown together with a record that is otherwise zero, so
// both the overflow marks and their surroundings can be checked.
TEST_F(FormTest, AFigureTooLongForItsRoomNeverTouchesTheFrameOrALabel) {
  drawAnalysisForm(context);
  TruckRecord record;
  record.coDriverPayPerWeek = 12345678;  // 14 columns of display text, room 10
  record.tractorPaymentPerMonth = -1.2345678e9f;
  showTruckValues(context, record);
  EXPECT_EQ(text(13, 21, 10), "**********");
  // The room ends at column 30; four more columns of figure would have run over the frame and into
  // "Loaded pay:".
  EXPECT_EQ(text(13, 31, 12), "│Loaded pay:");
  EXPECT_EQ(text(5, 70, 11), "**********║");
  for (const FormFigure& figure : kFormFigures) {
    if (figure.field == &TruckRecord::coDriverPayPerWeek || figure.field == &TruckRecord::tractorPaymentPerMonth)
      continue;
    // The fields left alone in a new record are zero, and zero is shown as a figure rather than
    // left blank.
    EXPECT_EQ(text(figure.row, figure.column, 3), " 0 ") << figure.prompt;
  }
  // Nothing outside the rooms of the figures changed.
  std::array<std::array<bool, 81>, 26> inRoom{};
  // The grid has 26 rows and 81 columns so that screen positions counted from 1 index it directly;
  // row 0 and column 0 stay unused.
  for (const FormFigure& figure : kFormFigures)
    for (int c = figure.column; c < figure.column + figure.room; ++c)
      inRoom[static_cast<std::size_t>(figure.row)][static_cast<std::size_t>(c)] = true;
  for (int r = 1; r <= 23; ++r) {
    // In code page 437 each column is one byte, so c - 1 finds the character for column c; in
    // UTF-8 the frame characters would shift the index.
    const std::string form = cp437::fromUtf8(kForm[r - 1]);
    for (int c = 1; c <= 80; ++c) {
      if (inRoom[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)]) continue;
      // The cast to an unsigned byte matters for frame characters, whose codes lie above 127 and
      // would be negative where char is signed.
      EXPECT_EQ(console.screen().cell(r, c).character, static_cast<std::uint8_t>(form[static_cast<std::size_t>(c - 1)]))
          << "row " << r << " column " << c;
    }
  }
}

// Each total gets its own digit, so a value printed at the wrong place shows up at once. Seven
// places hold six totals, because the revenue appears both at row 18 and at row 21.
TEST_F(FormTest, PrintsTheTotalsAtTheirSevenPlaces) {
  drawAnalysisForm(context);
  AnalysisTotals totals;
  totals.totalFixedExpenses = 1;
  totals.totalVariableExpenses = 2;
  totals.totalRevenue = 3;
  totals.averageCostPerMile = 4;
  totals.averageCostPerMonth = 5;
  totals.netPreTaxEarnings = -6;
  totals.totalExpenses = 7;  // shown nowhere
  showAnalysisTotals(context, totals);
  const struct {
    int row, column;
    const char* shown;
  } places[] = {
      {10, 69, " 1 "}, {17, 27, " 2 "}, {18, 67, " 3 "}, {21, 17, " 3 "},
      {20, 25, " 4 "}, {20, 63, " 5 "}, {21, 61, "-6 "},
  };
  for (const auto& place : places) {
    EXPECT_EQ(text(place.row, place.column, 3), place.shown) << place.row << "," << place.column;
    EXPECT_EQ(coloursAt(place.row, place.column + 1), answer()) << place.row << "," << place.column;
  }
  // Row 23 is left out of the search because its key line contains "F7".
  for (int r = 1; r <= 22; ++r)
    EXPECT_EQ(row(r).find('7'), std::string::npos) << "row " << r << " shows the total expenses";

  // Totals that could not be computed leave their places blank; the others
  // are shown: the worked example without a fuel mileage.
  TruckRecord noFuelMileage = workedExampleTruck("T1");
  // Without a fuel mileage there is no fuel cost, so variable expenses and the totals built on
  // them are missing, while fixed expenses and revenue can still be worked out.
  noFuelMileage.fuelMileage = 0;
  PartialAnalysis partial = computePartialAnalysis(noFuelMileage);
  // The form is not redrawn first, so the blank places also prove that the figures of the call
  // before are erased.
  showAnalysisTotals(context, partial);
  const struct {
    int row, column;
    const char* shown;
  } partialPlaces[] = {
      {10, 69, " 20950 "}, {17, 27, "       "}, {18, 67, " 108040 "}, {21, 17, " 108040 "},
      {20, 25, "       "}, {20, 63, "       "}, {21, 61, "       "},
  };
  for (const auto& place : partialPlaces) {
    const std::string_view shown = place.shown;
    EXPECT_EQ(text(place.row, place.column, static_cast<int>(shown.size())), shown) << place.row << "," << place.column;
    // Index 1 skips the sign place: a blank there marks a missing total, whose place must return
    // to the form's colours instead of staying an empty answer field.
    EXPECT_EQ(coloursAt(place.row, place.column + 1), shown[1] == ' ' ? normal() : answer())
        << place.row << "," << place.column;
  }
  // With every total marked missing, the screen has to match the freshly drawn form again, in text
  // and in colour at each total's place.
  partial.missing.set();
  showAnalysisTotals(context, partial);
  for (int r = 1; r <= 23; ++r) EXPECT_EQ(row(r), kForm[r - 1]) << "row " << r;
  for (const auto& place : places) EXPECT_EQ(coloursAt(place.row, place.column + 1), normal());
}

TEST_F(FormTest, ShowsTheTruckNumberAfterItsLabel) {
  drawAnalysisForm(context);
  showTruckNumber(context, "AB-1234567");
  // "C9" covers only two of the ten columns the longer number took, so the other eight have to be
  // blanked.
  showTruckNumber(context, "C9");
  EXPECT_EQ(text(3, 2, 50), "     Truck Number:C9" + std::string(30, ' ')) << "nothing of the longer number";
  showTruckNumber(context, "AB-1234567");
  EXPECT_EQ(text(3, 2, 50), "     Truck Number:AB-1234567" + std::string(22, ' '));
  // The label begins at column 7 and the number at column 20. Ten characters end at column 29, so
  // the answer colours must stop before column 30.
  EXPECT_EQ(coloursAt(3, 7), normal());
  EXPECT_EQ(coloursAt(3, 20), answer());
  EXPECT_EQ(coloursAt(3, 29), answer());
  EXPECT_EQ(coloursAt(3, 30), normal());
}

// A letter, a function key and Enter are tried, since the notice must treat them alike and return
// the same word for each.
TEST_F(FormTest, TheFullNoticeWaitsForAnyKeyAndSaysExitadd) {
  for (const char* key : {"x", "<F10>", "<Enter>"}) {
    // The form is drawn anew on every pass, so the blank rows checked below show that the notice
    // cleared it.
    drawAnalysisForm(context);
    console.setColours(7, 0);
    // The key is queued before the call, because showDataFileFull reads it from the script while
    // it waits.
    terminal.type(key);
    EXPECT_EQ(showDataFileFull(context), "exitadd") << key;
    EXPECT_TRUE(terminal.scriptDone()) << key << " was taken as one key";
    // The notice is 42 characters long and fills columns 19 to 60, which leaves 18 blank columns
    // before it and 20 after.
    EXPECT_EQ(text(12, 19, 42), "DATA FILE FULL (press any key to continue)");
    EXPECT_EQ(text(12, 1, 18), std::string(18, ' '));
    EXPECT_EQ(text(12, 61, 20), std::string(20, ' '));
    for (int r : {1, 5, 23}) EXPECT_EQ(row(r), std::string(80, ' ')) << "row " << r << " is cleared";
    EXPECT_EQ(coloursAt(1, 1), Colours(7, 0)) << "cleared in the colours in effect";
  }
}

}  // namespace
}  // namespace lodewise::testing
