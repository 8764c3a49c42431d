// Adding a truck through main-menu choice 1: the truck-number prompt, the
// figures and the miles check, the finished analysis and what F7-F10 do
// with it, the capacity of the index, and saves that fail.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/number_text.h"
#include "tui/entry/entry_fixture.h"

namespace lodewise::testing {
namespace {

const std::string kTruckFound = "┤Truck found enter another number├";
const std::string kMilesMessage = "Loaded and empty miles do not equal miles per week (press any key)";

// The place of a figure among the prompts, got by subtracting the table's start from the address
// of its entry. This holds only while formFigureFor returns a reference into kFormFigures itself;
// a reference to a copy would make the subtraction meaningless.
std::size_t promptOf(TruckFigure field) {
  return static_cast<std::size_t>(&formFigureFor(field) - kFormFigures.data());
}
// The tests below type the loaded and the empty miles one after the other and expect the prompt at
// kEmptyMiles + 1 next, so the two figures must stay neighbours in the table, loaded miles first.
const std::size_t kLoadedMiles = promptOf(&TruckRecord::loadedMilesPerWeek);
const std::size_t kEmptyMiles = promptOf(&TruckRecord::emptyMilesPerWeek);

TEST_F(EntryTest, TheWorkedExampleEndsWithEveryTotalAtItsPlaceAndIsSavedBitForBit) {
  startTruck("T100");
  EXPECT_EQ(program.textAt(3, 7, 23), "Truck Number:T100      ");
  EXPECT_EQ(program.coloursAt(3, 7), normalColours());
  EXPECT_EQ(program.coloursAt(3, 20), answerColours());
  program.press(allAnswers());

  // The blank on either side belongs to the expected text. The totals also agree among themselves:
  // 108040 - 37170 = 70870, 70870 / 12 = 5905.833, and 70870 / 104000 = .6814423, where 104000 is
  // 2000 miles times 52.
  const struct {
    int row, column;
    const char* shown;
  } totals[] = {
      {10, 69, " 20950 "},   {17, 27, " 49920 "},    {18, 67, " 108040 "}, {21, 17, " 108040 "},
      {20, 25, " .6814423 "}, {20, 63, " 5905.833 "}, {21, 61, " 37170 "},
  };
  for (const auto& total : totals) {
    const int length = static_cast<int>(std::strlen(total.shown));
    EXPECT_EQ(program.textAt(total.row, total.column, length), total.shown) << total.row << "," << total.column;
    // Goes over the surrounding blanks too, so a total whose digits have the right colours but
    // whose margins do not still fails.
    for (int c = total.column; c < total.column + length; ++c)
      EXPECT_EQ(program.coloursAt(total.row, c), answerColours()) << total.row << "," << c;
  }
  const TruckRecord expected = workedRecord("T100");
  // Takes place and field from the same table entry, so a figure stored in the wrong field or
  // drawn in another's place shows up as a mismatch. The expected text goes through
  // formatDisplayNumber because the form shows the stored value, not the keys typed.
  for (const FormFigure& figure : kFormFigures) {
    const std::string shown = formatDisplayNumber(expected.*figure.field);
    EXPECT_EQ(program.textAt(figure.row, figure.column, static_cast<int>(shown.size())), shown) << figure.prompt;
  }
  EXPECT_TRUE(screen.showsChoiceLine());
  EXPECT_EQ(program.coloursAt(2, 28), optionBarColours());
  EXPECT_FALSE(program.screen().cursorShape().visible);
  EXPECT_EQ(file(), "") << "nothing is saved before F8 or F10";

  program.press("<F10>");
  EXPECT_TRUE(screen.showsMainMenu());
  const std::string bytes = file();
  // One record is 118 bytes: the number, padded with blanks, takes bytes 0 to 9, and the annual
  // fuel cost takes the last four, 114 to 117.
  ASSERT_EQ(bytes.size(), 118u);
  EXPECT_EQ(bytes.substr(0, 10), "T100      ");
  EXPECT_EQ(TruckRecord::decode(bytes), expected);
  // 104000 / 5 * 1.25 is 26000, which a float holds exactly, so the bytes can be compared without
  // a tolerance. Decoding alone would not show that the field lies at this offset.
  const float fuelCost = 26000;
  EXPECT_EQ(std::memcmp(bytes.data() + 114, &fuelCost, 4), 0) << "annualFuelCost at offset 114";
}

TEST(NewTruckEntry, ATruckSavedInOneRunIsADuplicateInTheNext) {
  TempFolder folder;
  FakePrinter printer;
  {
    // The first program lives in its own block and is destroyed before the second is built. The
    // second can therefore know the number only from trucknum.dat. Ten characters fill the number
    // field, so this also covers a number stored without padding.
    ProgramHarness first(folder.path(), printer);
    first.press("1<Enter>ABCDEFGHIJ<Enter>" + allAnswers() + "<F10>");
  }
  ASSERT_EQ(folder.readFile("trucknum.dat").size(), 118u);
  ProgramHarness second(folder.path(), printer);
  second.press("1<Enter>ABCDEFGHIJ<Enter>");
  EXPECT_EQ(second.textAt(4, 7, 34), kTruckFound);
  EXPECT_EQ(second.coloursAt(4, 7), optionBarColours());
  EXPECT_TRUE(ScreenChecks<ProgramHarness>(second).showsPrompt(kNumberPrompt));
}

TEST_F(EntryTest, NumbersAlreadyStoredAreRefusedWithTheMessageUntilANewOneIsTyped) {
  // The fixture has already built the program by now, so this relies on the folder being read no
  // earlier than the first key press. Writing the file after that press would leave these numbers
  // unknown to the index.
  folder.writeFile("trucknum.dat", workedRecord("T1").encode() + workedRecord("ABCDEFGH").encode() +
                                       workedRecord("ABCDEFGHIJ").encode() + workedRecord("X 9").encode());
  program.press("1<Enter>");
  // A number with blanks after it is the stored one: the file pads with blanks.
  for (const char* number : {"T1", "ABCDEFGH", "ABCDEFGHIJ", "X 9", "T1<F1>", "T1 ", "X 9       ", "T1  <F1>"}) {
    SCOPED_TRACE(number);
    // An entry that ends in a key name, such as T1<F1>, brings its own ending key. The others get
    // <Enter>, so "T1 " is sent as T1, a blank and Enter.
    program.press(std::string{number} + (std::string_view{number}.ends_with(">") ? "" : "<Enter>"));
    EXPECT_EQ(program.textAt(4, 7, 34), kTruckFound);
    EXPECT_TRUE(screen.showsPrompt(kNumberPrompt));
    EXPECT_EQ(program.textAt(3, 7, 13), std::string(13, ' ')) << "no number accepted";
  }
  // The message stays until the first key of the next answer.
  program.press("t");
  // Builds the plain border expected back in row 4: the left corner piece, 45 dashes for columns 2
  // to 46, and the junction in column 47. The message had covered columns 7 to 40 of it.
  std::string rule = "╟";
  for (int c = 2; c <= 46; ++c) rule += "─";
  EXPECT_EQ(program.textAt(4, 1, 47), rule + "┬");
  // Letter case counts, and a longer or shorter number is another truck.
  program.press("1<Enter>");
  // The t that took the message away was also kept as the first character of the answer, so the 1
  // typed after it makes t1. That differs from the stored T1 in case alone and is accepted.
  EXPECT_TRUE(screen.showsFigurePrompt(0));
  EXPECT_EQ(program.textAt(3, 7, 23), "Truck Number:t1        ");
  EXPECT_EQ(file().size(), 4 * 118u);
}

TEST_F(EntryTest, AnEmptyNumberAsksAgainAndF10LeavesWithNothingWritten) {
  // With an empty number this sends 1, Enter, Enter: the second Enter answers the number prompt
  // with nothing. It must neither beep nor open a record.
  startTruck("");
  EXPECT_TRUE(screen.showsPrompt(kNumberPrompt));
  EXPECT_EQ(program.terminal().beeps, 0);
  program.press("<F10>");
  EXPECT_TRUE(screen.showsMainMenu());
  EXPECT_EQ(file(), "");
  // The count did not move: the next truck is record 1.
  program.press("1<Enter>T5<Enter>" + allAnswers() + "<F10>");
  EXPECT_EQ(file().size(), 118u);
  EXPECT_EQ(saved(1), workedRecord("T5"));
}

TEST_F(EntryTest, BlanksOnlyAreNoNumberAndALeadingBlankCounts) {
  folder.writeFile("trucknum.dat", workedRecord("T1").encode());
  program.press("1<Enter>");
  // One blank and a field filled with ten blanks are both tried, as the two would look the same
  // once padded in the file.
  for (const char* blanks : {" ", "          "}) {
    SCOPED_TRACE('"' + std::string{blanks} + '"');
    // As for an empty answer, the prompt at once replaces the message.
    program.press(std::string{blanks} + "<Enter>");
    EXPECT_TRUE(screen.showsPrompt(kNumberPrompt));
    EXPECT_EQ(program.textAt(3, 7, 13), std::string(13, ' ')) << "no number accepted";
  }
  program.press(" T1<Enter>");
  EXPECT_TRUE(screen.showsFigurePrompt(0));
  EXPECT_EQ(program.textAt(3, 7, 23), "Truck Number: T1       ");
  program.press(allAnswers() + "<F10>");
  // Record 2 starts at byte 118. The leading blank must survive there, or the file would hold T1
  // twice.
  EXPECT_EQ(saved(2), workedRecord(" T1"));
  EXPECT_EQ(file().substr(118, 10), " T1       ");
}

TEST_F(EntryTest, ANumberEndedWithF1IsTakenAsEndedWithEnter) {
  program.press("1<Enter>T7<F1>");
  EXPECT_EQ(program.textAt(3, 7, 23), "Truck Number:T7        ");
  program.press(allAnswers() + "<F10>");
  EXPECT_EQ(file().substr(0, 10), "T7        ");
}

TEST_F(EntryTest, TheMilesCheckRoundsTheSumHalvesToEven) {
  // 600 + 399.5 = 999.5 goes to the even 1000 and passes. 600 + 398.5 = 998.5 goes to the even 998
  // and fails against 999; rounding halves up would give 999 and let it through. 1600 + 300 = 1900
  // is plainly not 2000.
  const struct {
    const char* miles;
    const char* loaded;
    const char* empty;
    bool passes;
  } cases[] = {
      {"2000", "1600", "400", true},
      {"1000", "600", "400", true},
      {"1000", "600", "399.5", true},
      {"999", "600", "398.5", false},
      {"2000", "1600", "300", false},
  };
  // Chosen from the menu once here; after that the end of each round presses F9 and then 1 again,
  // so a round starts at the number prompt. T1 can be reused because F9 leaves it out of the
  // index.
  program.press("1<Enter>");
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string{c.miles} + " " + c.loaded + " " + c.empty);
    // The terminal counts beeps over the whole test, so a round compares with the count at its own
    // start.
    const int beeps = program.terminal().beeps;
    program.press(std::string{"T1<Enter>"} + c.miles + "<Enter>" + answers(1, kLoadedMiles) + c.loaded +
                  "<Enter>" + c.empty + "<Enter>");
    if (c.passes) {
      EXPECT_EQ(program.terminal().beeps, beeps);
      EXPECT_TRUE(screen.showsFigurePrompt(kEmptyMiles + 1));
    } else {
      EXPECT_EQ(program.terminal().beeps, beeps + 1);
      EXPECT_EQ(program.textAt(4, 7, 66), kMilesMessage);
      EXPECT_EQ(program.coloursAt(4, 7), optionBarColours());
      // The message is 66 characters long from column 7, so column 72 is its last cell and the bar
      // must reach that far.
      EXPECT_EQ(program.coloursAt(4, 72), optionBarColours());
      EXPECT_FALSE(program.screen().cursorShape().visible) << "the message asks for a key, not an answer";
      // One key, an extended one too, takes the message away.
      program.press("<F10>");
      EXPECT_EQ(program.textAt(4, 7, 66), kBorderUnderMessage);
      EXPECT_EQ(program.coloursAt(4, 47), normalColours());
      // At a figure prompt F10 would count as an answer of 0, so the key that dismisses the
      // message has to be used up before the loaded miles are asked again.
      EXPECT_EQ(program.textAt(2, 69, 10), std::string(10, ' ')) << "the F10 was not typed into the answer";
      EXPECT_TRUE(screen.showsFigurePrompt(kLoadedMiles));
      program.press("600<Enter>");
      EXPECT_TRUE(screen.showsFigurePrompt(kEmptyMiles));
      // Only the two miles figures are asked again, and these answers make the sums fit: 600 + 399
      // = 999 and 600 + 1400 = 2000.
      program.press(c.miles == std::string{"999"} ? "399<Enter>" : "1400<Enter>");
      EXPECT_TRUE(screen.showsFigurePrompt(kEmptyMiles + 1));
    }
    // Leave this truck without saving and start the next one.
    program.press(answers(kEmptyMiles + 1, kWorkedAnswers.size()) + "<F9>1<Enter>");
  }
  EXPECT_EQ(file(), "");
}

TEST_F(EntryTest, MilesPerWeekWithAFractionIsAskedAgainSoTheCheckCanPass) {
  startTruck("T1");
  program.press("1000.5<Enter>" + answers(1, kLoadedMiles) + "600<Enter>400<Enter>");
  // The message names the cause: no whole sum can equal a fraction.
  EXPECT_EQ(program.textAt(4, 7, 66), "Miles per week has a fraction: enter whole miles (press any key)──");
  EXPECT_FALSE(program.screen().cursorShape().visible);
  program.press("x");
  EXPECT_EQ(program.textAt(4, 7, 66), kBorderUnderMessage);
  EXPECT_TRUE(screen.showsFigurePrompt(0)) << "miles per week again";
  // The rejected answer stays on the form until a new one replaces it. The check two lines on
  // reads 29 columns, because the shorter 1000 must also wipe out the rest of 1000.5.
  EXPECT_EQ(program.textAt(5, 18, 8), " 1000.5 ");
  program.press("1000<Enter>");
  EXPECT_EQ(program.textAt(5, 18, 29), " 1000 " + std::string(23, ' '));
  // After the corrected miles per week the prompts jump straight to loaded miles; the answers in
  // between are kept and not asked for again.
  EXPECT_TRUE(screen.showsFigurePrompt(kLoadedMiles));
  program.press("600<Enter>400<Enter>");
  EXPECT_TRUE(screen.showsFigurePrompt(kEmptyMiles + 1));
  program.press(answers(kEmptyMiles + 1, kWorkedAnswers.size()) + "<F10>");
  EXPECT_EQ(saved(1).milesPerWeek, 1000);
  EXPECT_EQ(saved(1).loadedMilesPerWeek, 600);
}

TEST_F(EntryTest, F8SavesAndStartsAnEmptyFormForTheNextTruck) {
  startTruck("T1");
  program.press(allAnswers() + "<F8>");
  EXPECT_EQ(file().size(), 118u);
  EXPECT_TRUE(screen.showsPrompt(kNumberPrompt));
  EXPECT_EQ(program.textAt(3, 2, 78), std::string(78, ' '));
  // Blanks are expected over the full room of each figure, not just the width of the last value,
  // so no digit of T1 may remain for a longer or shorter figure of the next truck. The total
  // checked after the loop lies outside this table.
  for (const FormFigure& figure : kFormFigures)
    EXPECT_EQ(program.textAt(figure.row, figure.column, figure.room), std::string(figure.room, ' '))
        << figure.prompt;
  EXPECT_EQ(program.textAt(10, 69, 11), std::string(11, ' '));

  // The file is not read by a new program here, so the refusal shows that the save also entered T1
  // in the running index. T2 is tried the same way after the second save.
  program.press("T1<Enter>");
  EXPECT_EQ(program.textAt(4, 7, 34), kTruckFound);
  program.press("T2<Enter>" + allAnswers() + "<F8>");
  program.press("T2<Enter>");
  EXPECT_EQ(program.textAt(4, 7, 34), kTruckFound);
  program.press("<F10>");
  EXPECT_TRUE(screen.showsMainMenu());
  ASSERT_EQ(file().size(), 2 * 118u);
  EXPECT_EQ(saved(1), workedRecord("T1"));
  EXPECT_EQ(saved(2), workedRecord("T2"));
}

TEST_F(EntryTest, F9LeavesWithoutSavingAndTheNextSaveLeavesNoGap) {
  startTruck("T1");
  program.press(allAnswers() + "<F9>");
  EXPECT_TRUE(screen.showsMainMenu());
  EXPECT_EQ(file(), "");
  startTruck("T1");
  EXPECT_TRUE(screen.showsFigurePrompt(0)) << "T1 was never entered in the index";
  program.press(allAnswers() + "<F10>");
  EXPECT_EQ(file().size(), 118u);
}

// F9 at a figure prompt asks before the half-entered truck is dropped.
TEST_F(EntryTest, F9AtAFigurePromptAsksAndYLeavesWithNothingWritten) {
  constexpr std::string_view kQuestion = "Leave without saving this truck (y/n)";
  // The first prompt, one with answers before it, the loaded miles that the miles check returns
  // to, and the last one. The indexes include even and odd values, so both y and Y get used at the
  // end of the round.
  const std::size_t prompts[] = {0, 4, kLoadedMiles, kWorkedAnswers.size() - 1};
  for (const std::size_t prompt : prompts) {
    SCOPED_TRACE(kFormFigures[prompt].prompt);
    startTruck("T1");
    // Leaves 12 typed but not ended, so that the return from the question has an unfinished answer
    // to restore.
    program.press(answersBefore(prompt) + "12<F9>");
    EXPECT_EQ(program.textAt(2, 7, 72), std::string{kQuestion} + std::string(72 - kQuestion.size(), ' '))
        << "the prompt and the answer field make room for the question";
    EXPECT_TRUE(inColours(program, 2, 7, static_cast<int>(kQuestion.size()), optionBarColours()));
    EXPECT_FALSE(program.screen().cursorShape().visible);
    // Any key but y goes back to the same prompt, with what was typed.
    for (const char* other : {"n", "<Esc>", "<F9>", "<Enter>"}) {
      SCOPED_TRACE(other);
      program.press(other);
      EXPECT_TRUE(screen.showsFigurePrompt(prompt));
      EXPECT_EQ(program.textAt(2, 69, 10), "12        ");
      // The prompt and the blanks after it fill the 62 columns from 7 to 68, up to the answer
      // field in column 69. Whatever the prompt does not cover must be blank.
      EXPECT_EQ(program.textAt(2, 7 + static_cast<int>(kFormFigures[prompt].prompt.size()),
                               62 - static_cast<int>(kFormFigures[prompt].prompt.size())),
                std::string(62 - kFormFigures[prompt].prompt.size(), ' '))
          << "nothing of the question is left";
      // Brings the question up again for the next key, and after the last one for the y that
      // leaves.
      program.press("<F9>");
    }
    program.press(prompt % 2 == 0 ? "y" : "Y");
    EXPECT_TRUE(screen.showsMainMenu());
    EXPECT_EQ(file(), "");
  }
  // Nothing reached the index either: T1 is new, and is record 1.
  startTruck("T1");
  program.press(allAnswers() + "<F10>");
  EXPECT_EQ(file(), workedRecord("T1").encode());
}

// Answered no, the question gives back the answer being typed: its text,
// the cursor's place in it and its colours, and the typing goes on there.
TEST_F(EntryTest, NoToTheLeavingQuestionGoesOnWithTheAnswerAsTyped) {
  // Typing overwrites: in 120 with the cursor moved back two places, 5 replaces the 2 and gives
  // 150. In the last case Delete at the end of 99 removes nothing, then Left and Delete take the
  // second 9. A cursor put back at the wrong place would give other figures.
  const struct {
    const char* typed;
    const char* after;
    const char* shown;  // the figure on the form once the answer is ended
  } cases[] = {
      {"12", "3<Enter>", " 123 "},
      {"120<Left><Left>", "5<Enter>", " 150 "},
      {"99", "<Delete><Left><Delete><Enter>", " 9 "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    startTruck("T1");
    program.press(c.typed);
    // A copy, as the program goes on drawing on its own screen while the question is asked and
    // answered.
    const Screen before = program.screen();
    program.press("<F9>n");
    for (int column = 1; column <= 80; ++column)
      EXPECT_TRUE(program.screen().cell(2, column) == before.cell(2, column)) << "row 2, column " << column;
    EXPECT_EQ(program.screen().rawCursorRow(), before.rawCursorRow());
    EXPECT_EQ(program.screen().rawCursorColumn(), before.rawCursorColumn());
    EXPECT_TRUE(program.screen().cursorShape() == before.cursorShape());
    program.press(c.after);
    EXPECT_TRUE(screen.showsFigurePrompt(1)) << "the answer was taken";
    EXPECT_EQ(program.textAt(5, 18, static_cast<int>(std::strlen(c.shown))), c.shown);
    // Back to the main menu without saving, where startTruck must begin for the next case.
    program.press("<F9>y");
    EXPECT_TRUE(screen.showsMainMenu());
  }
  EXPECT_EQ(file(), "");
}

// F10 at a figure prompt is still the value 0, not a way out.
TEST_F(EntryTest, F10AtAFigurePromptIsTheValueZero) {
  startTruck("T1");
  // Answers the prompts 0 to 2 and gives F10 to prompt 3; the form moves on to prompt 4 with a 0
  // shown.
  program.press(answersBefore(3) + "<F10>");
  EXPECT_TRUE(screen.showsFigurePrompt(4));
  EXPECT_EQ(program.textAt(8, 24, 3), " 0 ");
}

TEST_F(EntryTest, F7PrintsTheReportAndComesBackToTheChoiceLine) {
  startTruck("T1");
  program.press(allAnswers() + "<F7>");
  ASSERT_EQ(printer.reports().size(), 1u);
  EXPECT_TRUE(printer.reports()[0].finished);
  EXPECT_TRUE(screen.showsChoiceLine());
  EXPECT_FALSE(program.screen().cursorShape().visible);
  EXPECT_EQ(program.textAt(10, 69, 7), " 20950 ") << "the analysis stays on the form";
  // The second F7 prints a further report, while x, Enter and F6 add none and leave the choice
  // line up.
  program.press("<F7>x<Enter><F6>");
  EXPECT_EQ(printer.reports().size(), 2u);
  EXPECT_TRUE(screen.showsChoiceLine()) << "other keys are ignored";
  program.press("<F9>");
  EXPECT_TRUE(screen.showsMainMenu());
  EXPECT_EQ(file(), "");
}

TEST(Capacity, ATruckFileOfNineHundredNinetyNineTakesOneMoreThenIsFull) {
  TempFolder folder;
  folder.writeFile("trucknum.dat", truckFileOf(999));
  FakePrinter printer;
  ProgramHarness program(folder.path(), printer);
  ScreenChecks<ProgramHarness> screen(program);
  // The 999 stored trucks leave room for one. F8 must save it before reporting the full file,
  // where it would otherwise offer an empty form; the size checked below is that of 1000 records.
  program.press("1<Enter>T1000<Enter>" + allAnswers() + "<F8>");
  EXPECT_EQ(program.textAt(12, 19, 42), "DATA FILE FULL (press any key to continue)");
  EXPECT_EQ(folder.readFile("trucknum.dat").size(), 1000 * 118u);
  // This F10 only answers the message, and leads to the menu.
  program.press("<F10>");
  EXPECT_TRUE(screen.showsMainMenu());
  // And from the menu it stays full.
  program.press("1<Enter>");
  EXPECT_EQ(program.textAt(12, 19, 42), "DATA FILE FULL (press any key to continue)");
  program.press("x");
  EXPECT_TRUE(screen.showsMainMenu());
  EXPECT_EQ(folder.readFile("trucknum.dat").size(), 1000 * 118u);
}

TEST(Capacity, AFileWithMoreThanAThousandRecordsIsIndexedWholeAndFull) {
  TempFolder folder;
  // Kept to compare byte for byte at the end: a file over the limit must not be cut down to 1000
  // records.
  const std::string before = truckFileOf(1001);
  folder.writeFile("trucknum.dat", before);
  FakePrinter printer;
  ProgramHarness program(folder.path(), printer);
  program.press("1<Enter>");
  EXPECT_EQ(program.textAt(12, 19, 42), "DATA FILE FULL (press any key to continue)");
  EXPECT_EQ(program.row(1), std::string(80, ' ')) << "no form is drawn";
  program.press("<Enter>");
  EXPECT_TRUE(ScreenChecks<ProgramHarness>(program).showsMainMenu());
  EXPECT_EQ(folder.readFile("trucknum.dat"), before);
}

TEST(FailedSave, ShowsTheErrorChangesNothingAndCanBeTriedAgain) {
  // A failing sync comes after the record has been written, so in that case an unchanged file
  // means the save took the new record out again. The write cases stop earlier.
  const struct {
    FileOp op;
    int error;
    const char* message;
  } cases[] = {
      {FileOp::writeAt, 61, "Save failed: trucknum.dat: Disk full (press any key)"},
      {FileOp::sync, 61, "Save failed: trucknum.dat: Disk full (press any key)"},
      {FileOp::writeAt, 70, "Save failed: trucknum.dat: Permission denied (press any key)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    TempFolder folder;
    const std::string before = workedRecord("OLD").encode();
    folder.writeFile("trucknum.dat", before);
    FakePrinter printer;
    FaultyProgram program(folder.path(), printer);
    ScreenChecks<FaultyProgram> screen(program);
    program.press("1<Enter>T1<Enter>" + allAnswers());
    // Set once the form is complete, so the fault meets the save and not the start of the program.
    // The name limits it to trucknum.dat.
    program.files().failNth(c.op, 1, c.error, "trucknum.dat");
    program.press("<F10>");
    // Without this, a save that no longer used the operation would not be told apart from one that
    // handled its failure.
    ASSERT_EQ(program.files().faultsRaised(), 1);
    const std::string message{c.message};
    EXPECT_EQ(program.textAt(4, 7, static_cast<int>(message.size())), message);
    EXPECT_EQ(program.coloursAt(4, 7), optionBarColours());
    EXPECT_EQ(folder.readFile("trucknum.dat"), before);

    program.press("x");
    EXPECT_EQ(program.textAt(4, 7, 66), kBorderUnderMessage);
    EXPECT_TRUE(screen.showsChoiceLine());
    // The figures and totals must outlive the message, because the second F10 saves them without
    // anything being typed again.
    EXPECT_EQ(program.textAt(5, 18, 6), " 2000 ");
    EXPECT_EQ(program.textAt(10, 69, 7), " 20950 ");

    // Tried again, it lands as record 2: the count did not move.
    program.press("<F10>");
    EXPECT_TRUE(screen.showsMainMenu());
    const std::string after = folder.readFile("trucknum.dat");
    ASSERT_EQ(after.size(), 2 * 118u);
    EXPECT_EQ(after.substr(0, 118), before);
    EXPECT_EQ(TruckRecord::decode(after.substr(118)), workedRecord("T1"));
    // The index got the truck once, after the save that worked.
    program.press("1<Enter>T1<Enter>");
    EXPECT_EQ(program.textAt(4, 7, 34), kTruckFound);
  }
}

TEST(FailedSave, AfterAFailedSaveF9LeavesTheIndexAsItWas) {
  TempFolder folder;
  FakePrinter printer;
  FaultyProgram program(folder.path(), printer);
  ScreenChecks<FaultyProgram> screen(program);
  program.press("1<Enter>T1<Enter>" + allAnswers());
  program.files().failNth(FileOp::writeAt, 1, 61, "trucknum.dat");
  // F8 fails to save, x takes the message away, and F9 gives the truck up. Had the number been
  // indexed before the write succeeded, T1 would be refused below although the file holds no
  // record of it.
  program.press("<F8>x<F9>");
  EXPECT_TRUE(screen.showsMainMenu());
  EXPECT_EQ(folder.readFile("trucknum.dat"), "");
  program.press("1<Enter>T1<Enter>");
  EXPECT_TRUE(screen.showsFigurePrompt(0)) << "T1 is not in the index";
}

}  // namespace
}  // namespace lodewise::testing
