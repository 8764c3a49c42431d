// F2 at the two truck-number prompts (look-up and deletion) through the
// whole program: the list of stored trucks with their figures and the
// fleet's sums, moving in it, finding a truck by typing, taking one with
// Enter, and leaving it with the prompt exactly as it was.

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>

#include "tui/truck_list/truck_list_fixture.h"
#include "tui/console/keys.h"

namespace lodewise::testing {
namespace {

struct Prompt {
  const char* name;
  const char* keys;  // from the main menu to the prompt
};
const Prompt kPrompts[] = {{"look-up prompt", "2<Enter>"}, {"deletion prompt", "4<Enter>"}};

const std::string kFramedBlank = "║" + std::string(78, ' ') + "║";

TEST_F(TruckListTest, ShowsEveryTruckByNumberWithItsFiguresAndTheFleetsSums) {
  folder.writeFile("trucknum.dat", threeTrucks());
  program.press("2<Enter><F2>");
  ASSERT_TRUE(showsList());
  EXPECT_EQ(program.row(kFirstLineRow), "║ A1                  108040         86470         21570   .8314423   .8407452 ║");
  EXPECT_EQ(program.row(kFirstLineRow + 1), "║ T100                108040         70870         37170   .6814423   .6532452 ║");
  EXPECT_EQ(program.row(kFirstLineRow + 2), "║ Z9                  108040         70870         37170   .6814423   .6532452 ║");
  for (int row = kFirstLineRow + 3; row <= kLastLineRow; ++row) EXPECT_EQ(program.row(row), kFramedBlank) << row;
  // Expenses 228210 over 312000 miles.
  EXPECT_EQ(program.row(kFleetRow), "║ 3 trucks            324120        228210         95910   .7314423            ║");
  EXPECT_EQ(program.textAt(23, 1, 30), "╚══╡ ■ marked for deletion ╞══");

  // The first truck is selected: the whole line in the selection-bar colours.
  EXPECT_EQ(selectedRow(), kFirstLineRow);
  EXPECT_TRUE(program.coloursAt(kFirstLineRow, 79) == selectionBarColours());
  // Other lines: numbers and figures in the answer-field colours, the rest and
  // the frame in the normal colours, the key line in the option-bar colours.
  const int row = kFirstLineRow + 1;
  EXPECT_EQ(program.coloursAt(row, 3), answerColours());
  // The sign position before a figure is the figure's, as on the form.
  EXPECT_EQ(program.coloursAt(row, 22), answerColours());
  EXPECT_EQ(program.coloursAt(row, 21), normalColours());
  EXPECT_EQ(program.coloursAt(row, 78), answerColours());
  EXPECT_EQ(program.coloursAt(row, 1), normalColours());
  EXPECT_EQ(program.coloursAt(2, 3), normalColours());
  EXPECT_EQ(program.coloursAt(kFleetRow, 3), answerColours());
  EXPECT_EQ(program.coloursAt(kFleetRow, 28), answerColours());
  EXPECT_EQ(program.coloursAt(24, 1), optionBarColours());
  EXPECT_EQ(program.coloursAt(24, 80), optionBarColours());
  EXPECT_FALSE(program.screen().cursorShape().visible);
}

TEST_F(TruckListTest, FiguresThatCannotBeComputedAreBlankAndSoAreTheSumsOverThem) {
  TruckRecord noFuel = workedExampleTruck("NOFUEL");
  noFuel.fuelMileage = 0;  // from a file made elsewhere
  TruckRecord noLoads = workedExampleTruck("NOLOADS");
  noLoads.loadedMilesPerWeek = 0;
  noLoads.emptyMilesPerWeek = 2000;
  folder.writeFile("trucknum.dat", fileOf({workedExampleTruck("T100"), noFuel, noLoads}));
  program.press("2<Enter><F2>");
  // Without a fuel mileage the revenue is still known, as on the form; the
  // expenses, the net and the cost per mile are not.
  EXPECT_EQ(program.row(kFirstLineRow), "║ NOFUEL              108040                                                   ║");
  // Revenue 3000 + 2000 x 52 x .5 + 2080 + 1040: no loaded miles, no break-even.
  EXPECT_EQ(program.row(kFirstLineRow + 1), "║ NOLOADS              58120         70870        -12750   .6814423            ║");
  // So the fleet's revenue is summed (108040 + 58120 + 108040), its other sums not.
  EXPECT_EQ(program.row(kFleetRow), "║ 3 trucks            274200                                                   ║");
  for (int row = 1; row <= 24; ++row) {
    const std::string text = program.row(row);
    EXPECT_EQ(text.find("inf"), std::string::npos) << row;
    EXPECT_EQ(text.find("nan"), std::string::npos) << row;
    EXPECT_EQ(text.find('*'), std::string::npos) << row;
  }
}

// Escape and F10 leave the list: every cell, colour and the cursor are as
// before F2, and the answer typed so far goes on being typed.
TEST_F(TruckListTest, EscapeOrF10GivesThePromptBackAsItWas) {
  folder.writeFile("trucknum.dat", threeTrucks());
  for (const Prompt& prompt : kPrompts) {
    for (const char* leave : {"<Esc>", "<F10>"}) {
      const std::string what = std::string(prompt.name) + ", " + leave;
      ProgramHarness run(folder.path(), printer);
      run.press(std::string(prompt.keys) + "T1");
      const Screen before = run.screen();
      run.press("<F2><Down><PgDn>T");
      ASSERT_EQ(run.textAt(1, 32, 17), "╡ STORED TRUCKS ╞") << what;
      run.press(leave);
      expectSameScreen(run.screen(), before, what);
      // The field still holds T1: two more characters make T100.
      run.press("00<Enter>");
      if (prompt.keys[0] == '2') {
        EXPECT_EQ(run.textAt(3, 7, 18), "Truck Number:T100 ") << what;
      } else {
        EXPECT_EQ(run.textAt(6, 7, 12), "Truck T100  ") << what;
        EXPECT_EQ(folder.readFile("del.dat"), "2\r\n") << what;
        std::remove(folder.pathOf("del.dat").c_str());
      }
      run.terminal().close();
    }
  }
}

// Escape 2 is F2 at both prompts. The Escape that leaves the list is spent
// there: a digit typed right after it is typed at the prompt, where Escape
// and 0 would leave it. Escape and 0 as one key (Alt-0) is F10 in the list.
TEST_F(TruckListTest, EscapeAndTwoOpensTheListAndTheEscapeThatLeavesItIsSpent) {
  folder.writeFile("trucknum.dat", threeTrucks());
  for (const Prompt& prompt : kPrompts) {
    ProgramHarness run(folder.path(), printer);
    run.press(std::string(prompt.keys) + "T1");
    const Screen before = run.screen();
    run.terminal().typeBytes("\x1b" "2");
    run.press("");
    ASSERT_EQ(run.textAt(1, 32, 17), "╡ STORED TRUCKS ╞") << prompt.name;
    run.terminal().pushKey(keys::escapeDigit('0'));
    run.press("");
    expectSameScreen(run.screen(), before, std::string(prompt.name) + ", Escape and 0 as one key");

    run.press("<F2>");
    ASSERT_EQ(run.textAt(1, 32, 17), "╡ STORED TRUCKS ╞") << prompt.name;
    run.terminal().typeBytes("\x1b" "0");
    run.press("");
    EXPECT_EQ(run.textAt(2, 69, 10), "T10       ") << prompt.name << ": the 0 typed after Escape";
    run.press("0<Enter>");
    if (prompt.keys[0] == '2') {
      EXPECT_EQ(run.textAt(3, 7, 18), "Truck Number:T100 ") << prompt.name;
    } else {
      EXPECT_EQ(run.textAt(6, 7, 12), "Truck T100  ") << prompt.name;
      std::remove(folder.pathOf("del.dat").c_str());
    }
    run.terminal().close();
  }
}

TEST_F(TruckListTest, EnterAtTheLookUpPromptShowsTheSelectedTruck) {
  folder.writeFile("trucknum.dat", threeTrucks());
  program.press("2<Enter>Z<F2><Down>");
  EXPECT_EQ(selectedNumber(), "T100");
  program.press("<Enter>");
  ASSERT_TRUE(showsTruckScreen());
  EXPECT_EQ(program.textAt(3, 7, 18), "Truck Number:T100 ");
  EXPECT_EQ(program.textAt(21, 61, 7), " 37170 ");
  // Saved and back at the prompt, the list opens again.
  program.press("<F8><F2><End><Enter>");
  EXPECT_EQ(program.textAt(3, 7, 18), "Truck Number:Z9   ");
}

TEST_F(TruckListTest, EnterAtTheDeletionPromptMarksTheSelectedTruckAndTheListSignsIt) {
  folder.writeFile("trucknum.dat", threeTrucks());
  program.press("4<Enter><F2><End>");
  EXPECT_EQ(selectedNumber(), "Z9");
  program.press("<Enter>");
  ASSERT_TRUE(showsDeletionWarning());
  ASSERT_TRUE(showsTruckPrompt());
  EXPECT_EQ(program.textAt(6, 7, 58), "Truck Z9         Marked for deletion upon exit of program.");
  EXPECT_EQ(folder.readFile("del.dat"), "1\r\n") << "Z9 is record 1";

  program.press("<F2>");
  EXPECT_EQ(program.textAt(kFirstLineRow, 13, 3), "   ");
  EXPECT_EQ(program.textAt(kFirstLineRow + 1, 13, 3), "   ");
  EXPECT_EQ(program.textAt(kFirstLineRow + 2, 13, 3), " ■ ");
  EXPECT_EQ(program.coloursAt(kFirstLineRow + 2, 14), normalColours());
  program.press("<Esc><F10>");
  // The look-up prompt signs it too.
  program.press("2<Enter><F2>");
  EXPECT_EQ(program.textAt(kFirstLineRow + 2, 14, 1), "■");
}

TEST_F(TruckListTest, MovesThroughAFleetOfAThousandTrucks) {
  folder.writeFile("trucknum.dat", fullFleet());
  program.press("2<Enter><F2>");
  ASSERT_TRUE(showsList());
  // By number as the index sorts: S1, S10, S100, S1000, S101, ...
  EXPECT_EQ(numberOn(kFirstLineRow), "S1");
  EXPECT_EQ(numberOn(kFirstLineRow + 3), "S1000");
  EXPECT_EQ(numberOn(kLastLineRow), "S110");
  // Revenue of the 1000 trucks 108040000 + 52 x 500500; expenses 70870000
  // over 104000000 miles.
  EXPECT_EQ(program.row(kFleetRow), "║ 1000 trucks    1.34066E+08     7.087E+07    6.3196E+07   .6814423            ║");

  struct Step {
    const char* keys;
    const char* selected;
    int row;
    const char* top;
  };
  const Step steps[] = {
      {"<Down><Down>", "S100", kFirstLineRow + 2, "S1"},
      {"<PgDn>", "S113", kFirstLineRow + 2, "S111"},
      // The last page: S986 to S989, S99, S990 to S999.
      {"<End>", "S999", kLastLineRow, "S986"},
      {"<Up>", "S998", kLastLineRow - 1, "S986"},
      {"<PgUp>", "S984", kLastLineRow - 1, "S972"},
      {"<Home>", "S1", kFirstLineRow, "S1"},
      {"<Up>", "S1", kFirstLineRow, "S1"},
  };
  for (const Step& step : steps) {
    program.press(step.keys);
    EXPECT_EQ(selectedNumber(), step.selected) << step.keys;
    EXPECT_EQ(selectedRow(), step.row) << step.keys;
    EXPECT_EQ(numberOn(kFirstLineRow), step.top) << step.keys;
  }
  // The last line of the sorted list is S999, record 2.
  program.press("<End><Enter>");
  EXPECT_EQ(program.textAt(3, 7, 18), "Truck Number:S999 ");
  EXPECT_EQ(program.textAt(17, 66, 5), " 999 ") << "its accessorials";
}

TEST_F(TruckListTest, TypingTheStartOfANumberFindsIt) {
  folder.writeFile("trucknum.dat", fullFleet() + workedExampleTruck("s5x").encode());
  program.press("4<Enter><F2>S5");
  EXPECT_EQ(selectedNumber(), "S5");
  EXPECT_EQ(program.textAt(23, 58, 20), "╡ Find: S5         ╞");
  EXPECT_EQ(program.coloursAt(23, 66), answerColours());
  program.press("0");
  EXPECT_EQ(selectedNumber(), "S50");
  program.press("7");
  EXPECT_EQ(selectedNumber(), "S507");

  // No number starts with S5079: a beep, and the selection stays.
  const int beeps = program.terminal().beeps;
  program.press("9");
  EXPECT_EQ(program.terminal().beeps, beeps + 1);
  EXPECT_EQ(selectedNumber(), "S507");
  EXPECT_EQ(program.textAt(23, 58, 20), "╡ Find: S507       ╞");

  // Backspace takes back a character and finds again.
  program.press("<Backspace><Backspace>");
  EXPECT_EQ(selectedNumber(), "S5");
  // A moving key starts the search afresh, and the border line comes back.
  program.press("<Down>");
  EXPECT_EQ(selectedNumber(), "S50");
  EXPECT_EQ(program.textAt(23, 58, 20), "════════════════════");

  // In the letter case typed first; in any other when none matches.
  program.press("s5");
  EXPECT_EQ(selectedNumber(), "s5x");
  program.press("<Home>s6");
  EXPECT_EQ(selectedNumber(), "S6");
  program.press("<Enter>");
  EXPECT_EQ(program.textAt(6, 7, 12), "Truck S6    ");
}

TEST_F(TruckListTest, AnEmptyFileGivesAnEmptyListThatEnterCannotLeave) {
  program.press("2<Enter><F2>");
  ASSERT_TRUE(showsList());
  EXPECT_EQ(program.textAt(kFirstLineRow, 3, 20), "No trucks are stored");
  // The sums of no trucks are 0; the cost per mile of no miles is blank.
  EXPECT_EQ(program.row(kFleetRow), "║ 0 trucks                 0             0             0                       ║");
  const int beeps = program.terminal().beeps;
  program.press("<Enter><Down>x");
  EXPECT_TRUE(showsList());
  EXPECT_EQ(program.terminal().beeps, beeps + 2) << "Enter, and x that finds nothing";
  program.press("<Esc>");
  EXPECT_TRUE(showsTruckPrompt());
}

TEST_F(TruckListTest, MarksThatCannotBeReadAreSaidSoAndTheListStillShows) {
  folder.writeFile("trucknum.dat", threeTrucks());
  // A del.dat that is a folder cannot be read as a list of marks.
  ASSERT_EQ(::mkdir(folder.pathOf("del.dat").c_str(), 0755), 0);
  program.press("2<Enter><F2>");
  ASSERT_TRUE(showsList());
  EXPECT_EQ(program.textAt(23, 1, 50), "╚══╡ del.dat cannot be read: no marks shown ╞═════");
  EXPECT_EQ(numberOn(kFirstLineRow + 1), "T100");
  program.press("<Enter>");
  EXPECT_TRUE(showsTruckScreen());
}

// A function or cursor key that these prompts ignore says where the list
// is, in the message place, until the next key; the answer goes on.
TEST_F(TruckListTest, OtherFunctionKeysAtThePromptsHintAtF2UntilTheNextKey) {
  folder.writeFile("trucknum.dat", threeTrucks());
  const std::string hint = "┤F2 shows a list of the stored trucks├";
  for (const Prompt& prompt : kPrompts) {
    for (const char* key : {"<F5>", "<Down>", "<PgDn>", "<F3>", "<Home>"}) {
      const std::string what = std::string(prompt.name) + ", " + key;
      ProgramHarness run(folder.path(), printer);
      run.press(std::string(prompt.keys) + "T1");
      const std::string row4 = run.row(4);
      run.press(key);
      EXPECT_EQ(run.textAt(4, 7, 38), hint) << what;
      EXPECT_EQ(run.coloursAt(4, 7), optionBarColours()) << what;
      EXPECT_EQ(run.coloursAt(4, 44), optionBarColours()) << what;
      EXPECT_EQ(run.screen().rawCursorColumn(), 71) << what << ": the cursor stays in the field";
      run.press("0");
      EXPECT_EQ(run.row(4), row4) << what << ": gone at the next key";
      run.press("0<Enter>");
      if (prompt.keys[0] == '2') {
        EXPECT_EQ(run.textAt(3, 7, 18), "Truck Number:T100 ") << what;
      } else {
        EXPECT_EQ(run.textAt(6, 7, 12), "Truck T100  ") << what;
        std::remove(folder.pathOf("del.dat").c_str());
      }
      run.terminal().close();
    }
  }
  // The editing keys of the field give no hint.
  program.press("2<Enter>T1<Left><Right><Delete>");
  EXPECT_EQ(program.textAt(4, 7, 4), "────");
}

}  // namespace
}  // namespace lodewise::testing
