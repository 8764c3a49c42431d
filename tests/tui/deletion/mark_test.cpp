// Choice 4: the warning screen and the marking of trucks in del.dat.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tui/deletion/deltruck_fixture.h"
#include "core/error.h"

namespace lodewise::testing {
namespace {

// Record numbers differ from the places in the sorted index, so a mark
// made from the index position instead of the record number shows.
constexpr std::string_view kTrucks[] = {"T300", "T100", "T500", "T200"};

// T300 is record 1, T100 record 2, T500 record 3 and T200 record 4. Sorted, they stand at places
// 3, 1, 4 and 2, so no truck has the same number in both orders.
std::string markingFile() {
  std::string bytes;
  for (const auto number : kTrucks) bytes += truck(number).encode();
  return bytes;
}

// Each test starts with the four trucks and no del.dat. Tests call openWarning() first, type truck
// numbers at its prompt, and then compare the screen with what list() reads from the folder.
class MarkTest : public ::testing::Test {
 protected:
  // The body runs after the members are built, so the truck file is written once program exists
  // but before any key is pressed.
  MarkTest() { folder.writeFile("trucknum.dat", markingFile()); }

  void openWarning() {
    program.press("4<Enter>");
    ASSERT_TRUE(showsTruckPrompt(program));
  }
  // Gives "<missing>" when there is no del.dat, so a list that was not created differs from an
  // empty one.
  std::string list() const { return contentOr(folder, "del.dat"); }
  // The number is padded to 11 columns, 13 to 23, so the sentence starts at column 24 whatever its
  // length. With 6 columns before it and 41 after, the line takes 58. A number longer than 11
  // characters would make the padding count wrap round.
  void expectConfirmation(std::string_view number) {
    EXPECT_EQ(program.textAt(6, 7, 6), "Truck ");
    EXPECT_EQ(program.textAt(6, 13, 11), std::string(number) + std::string(11 - number.size(), ' '));
    EXPECT_EQ(program.textAt(6, 24, static_cast<int>(kMarked.size())), kMarked);
    EXPECT_TRUE(inColours(program, 6, 7, 58, normalColours()));
  }

  TempFolder folder;
  FakePrinter printer;
  ProgramHarness program{folder.path(), printer};
};

TEST_F(MarkTest, WarningScreenFillsRowsOneToTwentyTwo) {
  openWarning();
  const std::string inner(78, ' ');
  std::string doubleRule, singleRule;
  // A box character takes several bytes in UTF-8, so the rules are built by appending strings;
  // std::string(78, c) can repeat only a single byte.
  for (int i = 0; i < 78; ++i) doubleRule += "═", singleRule += "─";
  EXPECT_EQ(program.row(1), "╔" + doubleRule + "╗");
  EXPECT_EQ(program.row(4), "╟" + singleRule + "╢");
  // 24 blanks, 28 letters and 26 blanks fill the 78 columns inside the frame. The left border is
  // column 1, so the text starts at column 26.
  EXPECT_EQ(program.row(5), "║" + std::string(24, ' ') + "THIS IS A PERMANENT DELETION" + std::string(26, ' ') + "║");
  EXPECT_EQ(program.textAt(5, 26, 28), "THIS IS A PERMANENT DELETION");
  for (int r = 6; r <= 18; ++r) EXPECT_EQ(program.row(r), "║" + inner + "║") << "row " << r;
  EXPECT_EQ(program.row(19), "╟" + singleRule + "╢");
  for (int r = 20; r <= 21; ++r) EXPECT_EQ(program.row(r), "║" + inner + "║") << "row " << r;
  // Row 22: the frame's foot with the notice between ╡ and ╞.
  const std::string foot = program.row(22);
  EXPECT_EQ(program.textAt(22, 1, 22), "╚════════════════════╡");
  EXPECT_EQ(program.textAt(22, 80, 1), "╝");
  // Positions in foot are byte offsets and not columns, so the check below skips the whole length
  // of ╞ before it looks at the rest of the row.
  const auto close = foot.find("╞");
  ASSERT_NE(close, std::string::npos);
  EXPECT_NE(foot.find("deleted at exit"), std::string::npos) << foot;
  EXPECT_EQ(foot.substr(close + std::string("╞").size()).find_first_not_of("═╝"), std::string::npos) << foot;
  // The frame in the normal pair; below it the black of the clearing.
  EXPECT_TRUE(inColours(program, 1, 1, 80, normalColours()));
  EXPECT_TRUE(inColours(program, 5, 1, 80, normalColours()));
  EXPECT_TRUE(inColours(program, 22, 1, 80, normalColours()));
  // Blank cells look the same in any foreground, so the colours are what tells the cleared rows
  // from the frame.
  for (int r = 23; r <= 24; ++r) {
    EXPECT_EQ(program.row(r), std::string(80, ' ')) << "row " << r;
    EXPECT_TRUE(inColours(program, r, 1, 80, {0, 0})) << "row " << r;
  }
  // The prompt, and the answer field waiting for the number.
  EXPECT_TRUE(inColours(program, 2, 7, 36, optionBarColours()));
  EXPECT_EQ(program.coloursAt(2, 69), (std::pair<int, int>{scheme().answerFieldForeground,
                                                            scheme().answerFieldBackground}));
  EXPECT_FALSE(folder.exists("del.dat"));
}

TEST_F(MarkTest, FoundTruckIsConfirmedAndItsRecordNumberListed) {
  openWarning();
  program.press("T200<Enter>");
  expectConfirmation("T200");
  // T200 is record 4 but second in sorted order, so a 2 here would mean that the index place was
  // written.
  EXPECT_EQ(list(), "4\r\n");
  EXPECT_TRUE(showsTruckPrompt(program));
  // Marking changes nothing in the truck file.
  EXPECT_EQ(folder.readFile("trucknum.dat"), markingFile());
}

TEST_F(MarkTest, TrucksAreListedInMarkingOrderOneLineEach) {
  openWarning();
  program.press("T500<Enter>T300<Enter>T100<Enter>");
  EXPECT_EQ(list(), "3\r\n1\r\n2\r\n");
  // Only the last marking is confirmed.
  expectConfirmation("T100");
}

TEST_F(MarkTest, SameTruckTwiceIsListedTwice) {
  openWarning();
  program.press("T100<Enter>T100<Enter>");
  // Marking does not look for earlier entries. The purge copes with the repeat, as its "a mark
  // twice" case shows.
  EXPECT_EQ(list(), "2\r\n2\r\n");
}

// The file pads a number with blanks: a blank typed after it names the
// same truck, and the confirmation shows it as stored.
TEST_F(MarkTest, NumberTypedWithTrailingBlanksMarksTheStoredTruck) {
  openWarning();
  program.press("T200 <Enter>");
  expectConfirmation("T200");
  EXPECT_EQ(list(), "4\r\n");
  program.press("T500   <F1>");
  expectConfirmation("T500");
  EXPECT_EQ(list(), "4\r\n3\r\n");
}

TEST_F(MarkTest, NumberEndedWithF1IsMarkedWithoutTheEndMark) {
  openWarning();
  program.press("T500<F1>");
  expectConfirmation("T500");
  EXPECT_EQ(list(), "3\r\n");
}

TEST_F(MarkTest, AnswerThatNamesNoTruckShowsTheMessageAndWritesNothing) {
  struct Case {
    const char* name;
    const char* keys;
  };
  // Only the whole number in its exact letters matches: T20 begins T200 but does not find it, and
  // a blank counts at the front though not at the end.
  const std::vector<Case> cases{
      {"empty answer", "<Enter>"},
      {"unknown number", "T999<Enter>"},
      {"blanks only", "   <Enter>"},
      {"small letters", "t200<Enter>"},
      {"leading blank", " T200<Enter>"},
      {"start of a number", "T20<Enter>"},
  };
  openWarning();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    program.press(c.keys);
    // The width is written as 38 because the two border characters make the byte length of
    // kNotFound larger than its column count.
    EXPECT_EQ(program.textAt(4, 7, 38), kNotFound);
    EXPECT_TRUE(inColours(program, 4, 7, 38, optionBarColours()));
    // 59 columns reach one past the 58 of a confirmation, so no remains of one can hide at its
    // end.
    EXPECT_EQ(program.textAt(6, 7, 59), std::string(59, ' '));
    EXPECT_TRUE(showsTruckPrompt(program));
    EXPECT_FALSE(folder.exists("del.dat"));
  }
}

TEST_F(MarkTest, MarkingAfterNotFoundRestoresTheRuleAndNextAnswerClearsTheConfirmation) {
  openWarning();
  program.press("T999<Enter>T300<Enter>");
  // The rule is compared over 44 columns, more than the 38 that the message had covered.
  std::string rule;
  for (int i = 0; i < 44; ++i) rule += "─";
  EXPECT_EQ(program.textAt(4, 7, 44), rule);
  EXPECT_TRUE(inColours(program, 4, 7, 44, normalColours()));
  expectConfirmation("T300");
  program.press("T998<Enter>");
  EXPECT_EQ(program.textAt(6, 7, 59), std::string(59, ' '));
  EXPECT_TRUE(inColours(program, 6, 7, 59, normalColours()));
  EXPECT_EQ(list(), "1\r\n");
}

TEST_F(MarkTest, F10AtOnceWritesNothingAndShowsTheMainMenu) {
  openWarning();
  program.press("<F10>");
  EXPECT_TRUE(showsMainMenu(program));
  EXPECT_TRUE(inColours(program, 12, 31, 15, selectionBarColours()));
  EXPECT_FALSE(folder.exists("del.dat"));
  // The menu works on from there, and the exit has nothing to ask.
  program.press("5<Enter>");
  ASSERT_TRUE(program.ended());
  EXPECT_EQ(program.outcome().exitStatus, 0);
}

TEST_F(MarkTest, MarksAreAddedToTheListOfAnEarlierRun) {
  struct Case {
    const char* name;
    const char* before;
    const char* after;
  };
  // A missing line end is added before the new mark, whereas a bare line feed already counts as
  // one and is kept as it is.
  const std::vector<Case> cases{
      {"whole lines", "1\r\n", "1\r\n4\r\n"},
      // Its number would otherwise run into the new one and make 14.
      {"last line end lost", "1", "1\r\n4\r\n"},
      {"lines ended by line feeds", "1\n", "1\n4\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder own;
    own.writeFile("trucknum.dat", markingFile());
    own.writeFile("del.dat", c.before);
    ProgramHarness run(own.path(), printer);
    run.press("4<Enter>T200<Enter>");
    EXPECT_EQ(contentOr(own, "del.dat"), c.after);
  }
}

// A mark that cannot be written is not made, the screen says why, and the
// dialogue goes on: the next mark, with the disk mended, is written whole.
TEST(MarkFailureTest, MarkNotWrittenIsReportedAndLeavesTheListAsItWas) {
  struct Case {
    const char* name;
    const char* before;  // nullptr: no del.dat
    Fault fault;
    const char* errorText;
  };
  // partial is the number of bytes that still reach the file before the error, and name is the
  // file the fault applies to.
  const auto fault = [](FileOp op, int error, std::size_t partial = 0, std::string name = "del.dat") {
    Fault f;
    f.op = op;
    f.errorNumber = error;
    f.name = std::move(name);
    f.bytesWrittenFirst = partial;
    return f;
  };
  // A first mark goes through .del.dat.new and a rename, while later marks are written into
  // del.dat itself. There, one byte of "4\r\n" would leave "1\r\n4", so the part already written
  // has to be taken back to give "1\r\n" again.
  const std::vector<Case> cases{
      // A new list is written beside and renamed into place.
      {"disk full, new list", nullptr, fault(FileOp::writeAt, err::diskFull, 0, ".del.dat.new"), "Disk full"},
      {"disk full, list of earlier marks", "1\r\n", fault(FileOp::writeAt, err::diskFull), "Disk full"},
      {"half a line written", "1\r\n", fault(FileOp::writeAt, err::diskFull, 1), "Disk full"},
      {"half a line written, new list", nullptr, fault(FileOp::writeAt, err::diskFull, 2, ".del.dat.new"),
       "Disk full"},
      {"new list not put in place", nullptr, fault(FileOp::rename, err::deviceIoError), "Device I/O error"},
      {"sync fails", "1\r\n", fault(FileOp::sync, err::deviceIoError), "Device I/O error"},
      {"cannot open", "1\r\n", fault(FileOp::open, err::permissionDenied), "Permission denied"},
      {"new list's name not made durable", nullptr, fault(FileOp::syncFolder, err::deviceIoError, 0, ""),
       "Device I/O error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    folder.writeFile("trucknum.dat", markingFile());
    if (c.before != nullptr) folder.writeFile("del.dat", c.before);
    FakePrinter printer;
    FaultyProgram program(folder.path(), printer);
    program.press("4<Enter>");
    ASSERT_TRUE(showsTruckPrompt(program));
    // Beeps are counted from here, so any made while the screen opened do not matter.
    const int beeps = program.terminal().beeps;
    // The fault is set only after the warning screen is up, so that it strikes the marking and not
    // the opening.
    program.files().fail(c.fault);
    program.press("T200<Enter>");
    // Makes sure that the fault was really met, and just once.
    ASSERT_EQ(program.files().faultsRaised(), 1);
    // The message names del.dat even where the failing operation was on .del.dat.new.
    const std::string message = std::string("Truck T200 NOT marked: del.dat: ") + c.errorText;
    // One more column is read, so that text left from a longer line would show right after the
    // message.
    EXPECT_EQ(program.textAt(6, 7, static_cast<int>(message.size()) + 1), message + " ");
    EXPECT_TRUE(inColours(program, 6, 7, static_cast<int>(message.size()), optionBarColours()));
    EXPECT_EQ(program.terminal().beeps, beeps + 1);
    EXPECT_EQ(contentOr(folder, "del.dat"), c.before != nullptr ? c.before : "<missing>");
    EXPECT_TRUE(showsTruckPrompt(program));

    program.files().clearFaults();
    program.press("T500<Enter>");
    // T500 is record 3. A 4 in this list would mean that the failed mark of T200 had been kept or
    // tried again.
    EXPECT_EQ(contentOr(folder, "del.dat"), std::string(c.before != nullptr ? c.before : "") + "3\r\n");
    EXPECT_EQ(program.textAt(6, 24, static_cast<int>(kMarked.size())), kMarked);
    program.press("<F10>");
    EXPECT_TRUE(showsMainMenu(program));
  }
}

}  // namespace
}  // namespace lodewise::testing
