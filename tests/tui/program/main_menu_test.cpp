// The main menu through the whole program: the box, the selection bar and
// the exit, driven by keys against the in-memory screen.

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "store/colour_scheme.h"
#include "harness/fake_printer.h"
#include "harness/program_harness.h"
#include "harness/temp_folder.h"

namespace lodewise::testing {
namespace {

// Checks the menu by reading back the cells and colours the running program leaves on its screen.
// Each menu test gets its own temporary folder, printer and program; start() or press() runs the
// program, and the assertions then look at text, colours, cursor and files. The selected option is
// inferred from colours alone, so the expected drawing and the caption positions below must change
// together. The last test instead runs two programs over one folder, where the second has to give
// way to the first.
const char* const kBox[] = {
    "╔═══════════════════════════════════════════╗",
    "║       ZOL LODEWISE ANALYSIS VER 1.1       ║",
    "╟───────────────────────────────────────────╢",
    "║                MAIN MENU                  ║",
    "╠═══════════════════════════════════════════╣",
    "║                                           ║",
    "║           1.Add new truck                 ║",
    "║           2.Look up truck                 ║",
    "║           3.Change screen colors          ║",
    "║           4.Delete a truck                ║",
    "║           5.Exit program                  ║",
    "║                                           ║",
    "║           SELECT DESIRED NUMBER           ║",
    "║              AND PRESS ENTER              ║",
    "╚═══════════════════════════════════════════╝",
};

const std::pair<int, int> kCaptions[] = {{12, 15}, {13, 15}, {14, 22}, {15, 16}, {16, 14}};

// A partly coloured caption does not count as highlighted, and a second highlighted one fails the
// test. The comparison uses the default scheme, so the result means nothing once config.dat holds
// other colours.
class MainMenuTest : public ::testing::Test {
 protected:
  // The option whose whole caption is in the selection-bar colours, or 0.
  int highlightedOption() {
    const ColourScheme scheme = defaultColourScheme();
    const std::pair<int, int> bar{scheme.selectionBarForeground, scheme.selectionBarBackground};
    int found = 0;
    for (int option = 1; option <= 5; ++option) {
      const auto [row, length] = kCaptions[option - 1];
      bool whole = true;
      for (int c = 31; c < 31 + length; ++c) whole = whole && program.coloursAt(row, c) == bar;
      if (whole) {
        EXPECT_EQ(found, 0) << "two options are highlighted";
        found = option;
      }
    }
    return found;
  }

  // The program is built from the folder's path and the printer, so both must be declared before
  // it; they are also destroyed after it.
  TempFolder folder;
  FakePrinter printer;
  ProgramHarness program{folder.path(), printer};
};

TEST_F(MainMenuTest, DrawsTheBoxInTheDefaultColoursOnAnEmptyFolder) {
  program.start();
  // The 45 counts screen columns, not bytes: the box characters take several bytes each in the
  // expected strings.
  for (int i = 0; i < 15; ++i) EXPECT_EQ(program.textAt(6 + i, 19, 45), kBox[i]) << "row " << 6 + i;
  const ColourScheme scheme = defaultColourScheme();
  // The braces make both halves int, the pair type that the colours are compared as elsewhere
  // here.
  EXPECT_EQ(program.coloursAt(9, 40), std::make_pair(int{scheme.foreground}, int{scheme.background}));
  EXPECT_EQ(program.coloursAt(5, 40), std::make_pair(0, 0)) << "outside the box stays black";
  EXPECT_EQ(program.coloursAt(6, 18), std::make_pair(0, 0));
  EXPECT_EQ(highlightedOption(), 1);
  // The box leaves the cursor on the title; the bar printed after it leaves
  // it at the end of the first caption.
  EXPECT_EQ(program.screen().cursorRow(), 12);
  // Column 31 plus the 15 characters of the first caption gives 46.
  EXPECT_EQ(program.screen().cursorColumn(), 46);
  EXPECT_TRUE(folder.exists("trucknum.dat"));
  EXPECT_TRUE(folder.exists("config.dat"));
  EXPECT_EQ(folder.readFile("trucknum.dat"), "");
}

struct SelectionCase {
  const char* name;
  const char* keys;
  int highlighted;
};

// MainMenuTest is a plain fixture, so the parameter interface is added beside it to give
// GetParam().
class MenuSelectionTest : public MainMenuTest, public ::testing::WithParamInterface<SelectionCase> {};

TEST_P(MenuSelectionTest, MovesTheBar) {
  program.press(GetParam().keys);
  // Reaching option 5 by digit or arrow must not leave the program; that takes Enter.
  EXPECT_FALSE(program.ended());
  EXPECT_EQ(highlightedOption(), GetParam().highlighted);
}

// The last argument names each test after its case, so the names must be unique and hold only
// characters valid in a test name.
INSTANTIATE_TEST_SUITE_P(
    Keys, MenuSelectionTest,
    ::testing::Values(SelectionCase{"DigitMovesWithoutStarting", "3", 3},
                      SelectionCase{"UpFromOneWrapsToFive", "<Up>", 5},
                      SelectionCase{"DownFromFiveWrapsToOne", "5<Down>", 1},
                      SelectionCase{"DownTwice", "<Down><Down>", 3},
                      SelectionCase{"UpAfterDigit", "3<Up>", 2},
                      SelectionCase{"OtherKeysIgnored", "4x0<F10><Left><Esc>9<Backspace>", 4},
                      SelectionCase{"LastDigitWins", "2415", 5}),
    [](const ::testing::TestParamInfo<SelectionCase>& row) { return std::string(row.param.name); });

TEST_F(MainMenuTest, ChoiceFiveEndsTheProgramClearedInBrightWhite) {
  program.press("5<Enter>");
  // Stops here if the program is still running, since the outcome below belongs to a finished run.
  ASSERT_TRUE(program.ended());
  EXPECT_EQ(program.outcome().exitStatus, 0);
  EXPECT_TRUE(program.outcome().fatalReport.empty());
  for (int row = 1; row <= 24; ++row) {
    EXPECT_EQ(program.row(row), std::string(80, ' ')) << "row " << row;
    EXPECT_EQ(program.coloursAt(row, 1), std::make_pair(15, 0));
  }
  EXPECT_EQ(program.screen().cursorRow(), 1);
  EXPECT_EQ(program.screen().cursorColumn(), 1);
}

TEST_F(MainMenuTest, DrawsInTheStoredColours) {
  // background 4 (red), foreground 14; selection bar 1 on 2.
  const std::string record{"\x04\x00\x0e\x00\x01\x00\x02\x00\x00\x00\x07\x00\x0e\x00\x01\x00\x0f\x00\x00\x00", 20};
  // Written before start(), so that the first menu is drawn in these colours. The explicit length
  // 20 above keeps the zero bytes; without it the string would end after its first byte.
  folder.writeFile("config.dat", record);
  program.start();
  EXPECT_EQ(program.coloursAt(9, 40), std::make_pair(14, 4));
  EXPECT_EQ(program.coloursAt(12, 31), std::make_pair(1, 2));
  EXPECT_EQ(program.coloursAt(13, 31), std::make_pair(14, 4));
}

TEST_F(MainMenuTest, WaitsForAKeyWithoutSpinning) {
  program.press("3<Down>");
  // One empty poll tells the menu nothing is waiting; after that it sleeps
  // in the terminal until a key arrives instead of polling again.
  EXPECT_LE(program.terminal().emptyPolls, 2);
}

}  // namespace
}  // namespace lodewise::testing

namespace lodewise::testing {
namespace {

TEST(SingleCopyTest, SecondCopyInTheSameFolderEndsWithoutTouchingFiles) {
  TempFolder folder;
  FakePrinter printer;
  ProgramHarness first(folder.path(), printer);
  first.start();
  folder.writeFile("trucknum.dat", "");
  // Taken after the first copy has started, because starting in an empty folder creates
  // config.dat.
  const std::string configBefore = folder.readFile("config.dat");

  ProgramHarness second(folder.path(), printer);
  second.start();
  ASSERT_TRUE(second.ended());
  EXPECT_EQ(second.outcome().exitStatus, kFolderInUseStatus);
  EXPECT_NE(second.outcome().fatalReport.find("already running in this folder"), std::string::npos);
  EXPECT_EQ(second.row(12), std::string(80, ' ')) << "the second copy draws nothing";
  EXPECT_EQ(folder.readFile("config.dat"), configBefore);
  // Turning the second copy away must leave the first one running.
  EXPECT_FALSE(first.ended());
}

}  // namespace
}  // namespace lodewise::testing
