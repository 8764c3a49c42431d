// Choice 5: the question about the marked trucks and the purge of
// trucknum.dat, through the whole program.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <random>
#include <string>
#include <vector>

#include "tui/deletion/deltruck_fixture.h"

namespace lodewise::testing {
namespace {

// A to E are records 1 to 5, so mark 3 takes out C and leaves "ABDE".
const std::string kFiveTrucks = truckFile("ABCDE");

// The members are built in the order they are declared, so program comes last, after the folder
// and printer it is given. It already exists when prepare() writes the files, so a test has to
// call prepare() before its first key press.
class ExitTest : public ::testing::Test {
 protected:
  // With std::nullopt there is no del.dat at all, while an empty string would create an empty one.
  void prepare(const std::string& trucks, std::optional<std::string> list) {
    folder.writeFile("trucknum.dat", trucks);
    if (list) folder.writeFile("del.dat", *list);
  }
  // The keys are typed as a main menu choice, so the program must be at that menu. A failed ASSERT
  // returns from this helper only, and the calling test runs on.
  void askQuestion() {
    program.press("5<Enter>");
    ASSERT_FALSE(program.ended());
    ASSERT_TRUE(showsQuestion(program));
  }
  std::string trucks() const { return folder.readFile("trucknum.dat"); }
  // Covers the ending, the leftover files and the screen, but not what trucknum.dat holds, so the
  // callers compare trucks() themselves.
  void expectEndedCleanly() {
    ASSERT_TRUE(program.ended());
    EXPECT_EQ(program.outcome().exitStatus, 0);
    EXPECT_EQ(program.outcome().fatalReport, "");
    EXPECT_FALSE(folder.exists("del.dat"));
    EXPECT_FALSE(folder.exists("trucknum.bak"));
    EXPECT_FALSE(folder.exists("del.bak"));
    expectClearedForExit(program);
  }

  TempFolder folder;
  FakePrinter printer;
  ProgramHarness program{folder.path(), printer};
};

TEST_F(ExitTest, QuestionStandsAboveTheMainMenu) {
  prepare(kFiveTrucks, "3\r\n");
  askQuestion();
  // showsQuestion() looks at the colour of the first cell only; this covers all 27 cells of the
  // question.
  EXPECT_TRUE(inColours(program, 3, 27, 27, optionBarColours()));
  EXPECT_EQ(program.textAt(3, 1, 26), std::string(26, ' '));
  EXPECT_TRUE(showsMainMenu(program));
}

TEST(PurgeTest, YesRemovesTheMarkedRecordsAndKeepsTheOthersInOrder) {
  struct Case {
    const char* name;
    std::string trucks;
    std::string list;
    std::string after;
  };
  // Marks are record numbers of the old file, so "2, 4" and "4, 2" both leave ACE, and a repeated
  // 3 does not take D as well. The values 2.5, -1 and 1E+07 match no record and are passed over,
  // as are unreadable lines, while a last number without a line end still counts. The four bytes
  // "part" after record 5 are not carried into the new file.
  const std::vector<Case> cases{
      {"one mark", kFiveTrucks, "3\r\n", truckFile("ABDE")},
      {"two marks", kFiveTrucks, "2\r\n4\r\n", truckFile("ACE")},
      {"two marks, other order", kFiveTrucks, "4\r\n2\r\n", truckFile("ACE")},
      {"a mark twice", kFiveTrucks, "3\r\n3\r\n", truckFile("ABDE")},
      {"the first record", kFiveTrucks, "1\r\n", truckFile("BCDE")},
      {"the last record", kFiveTrucks, "5\r\n", truckFile("ABCD")},
      {"beyond the file", kFiveTrucks, "6\r\n99\r\n", kFiveTrucks},
      {"the only record", truckFile("A"), "1\r\n", ""},
      {"every record", kFiveTrucks, "5\r\n3\r\n1\r\n4\r\n2\r\n", ""},
      {"not whole record numbers", kFiveTrucks, "2.5\r\n-1\r\n1E+07\r\n3\r\n", truckFile("ABDE")},
      {"damaged lines between", kFiveTrucks, "4\r\nxyz\r\n\r\n\x01\xff\r\n2", truckFile("ACE")},
      {"numbers split by commas", kFiveTrucks, "2,4\r\n", truckFile("ACE")},
      {"part of a record after the last", kFiveTrucks + "part", "3\r\n", truckFile("ABDE")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    folder.writeFile("trucknum.dat", c.trucks);
    folder.writeFile("del.dat", c.list);
    FakePrinter printer;
    ProgramHarness program(folder.path(), printer);
    program.press("5<Enter>");
    ASSERT_TRUE(showsQuestion(program));
    program.press("y");
    ASSERT_TRUE(program.ended());
    EXPECT_EQ(program.outcome().exitStatus, 0);
    const std::string after = folder.readFile("trucknum.dat");
    // The names come first because they make a failure readable. namesIn() skips a tail shorter
    // than one record, so only the byte comparison below would notice one.
    EXPECT_EQ(namesIn(after), namesIn(c.after));
    EXPECT_EQ(after, c.after);  // byte for byte
    EXPECT_FALSE(folder.exists("del.dat"));
    EXPECT_FALSE(folder.exists("trucknum.bak"));
    EXPECT_FALSE(folder.exists("del.bak"));
    expectClearedForExit(program);
  }
}

TEST_F(ExitTest, CapitalYWorksAsWell) {
  prepare(kFiveTrucks, "2\r\n");
  askQuestion();
  program.press("Y");
  expectEndedCleanly();
  EXPECT_EQ(trucks(), truckFile("ACDE"));
}

TEST_F(ExitTest, NoDiscardsTheMarksAndLeavesTheFile) {
  // Either answer ends the program, so each gets a folder and a harness of its own. The list goes
  // as well, so the marks do not come up again at the next exit.
  for (const char* answer : {"n", "N"}) {
    SCOPED_TRACE(answer);
    TempFolder own;
    own.writeFile("trucknum.dat", kFiveTrucks);
    own.writeFile("del.dat", "2\r\n4\r\n");
    ProgramHarness run(own.path(), printer);
    run.press("5<Enter>");
    ASSERT_TRUE(showsQuestion(run));
    run.press(answer);
    ASSERT_TRUE(run.ended());
    EXPECT_EQ(run.outcome().exitStatus, 0);
    EXPECT_EQ(own.readFile("trucknum.dat"), kFiveTrucks);
    EXPECT_FALSE(own.exists("del.dat"));
    expectClearedForExit(run);
  }
}

TEST_F(ExitTest, OtherKeysAtTheQuestionDoNothing) {
  prepare(kFiveTrucks, "3\r\n");
  askQuestion();
  // All the keys go to the same run, so the y afterwards also shows that none of them disturbed
  // the waiting question.
  for (const char* key : {"<Enter>", "<Esc>", "<Up>", "<Down>", "<F10>", "<F1>", "x", "5", " ", "<Delete>"}) {
    SCOPED_TRACE(key);
    program.press(key);
    EXPECT_FALSE(program.ended());
    EXPECT_TRUE(showsQuestion(program));
    EXPECT_EQ(trucks(), kFiveTrucks);
  }
  program.press("y");
  expectEndedCleanly();
  EXPECT_EQ(trucks(), truckFile("ABDE"));
}

TEST(NoQuestionTest, ListWithoutAFirstMarkEndsAtOnce) {
  struct Case {
    const char* name;
    std::optional<std::string> list;
  };
  // The first line alone decides: with "0, 3" the valid mark 3 is not acted on, no question
  // appears, and the list is still removed. The binary case passes its length of 3, since a plain
  // C string would end at its leading zero byte.
  const std::vector<Case> cases{
      {"no list", std::nullopt},
      {"empty list", ""},
      {"only line ends", "\r\n\r\n"},
      {"first mark 0", "0\r\n3\r\n"},
      {"first mark -0", "-0\r\n3\r\n"},
      {"first line not a number", "abc\r\n3\r\n"},
      {"binary bytes", std::string("\0\xfe\x80", 3)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    folder.writeFile("trucknum.dat", kFiveTrucks);
    if (c.list) folder.writeFile("del.dat", *c.list);
    FakePrinter printer;
    ProgramHarness program(folder.path(), printer);
    program.press("5<Enter>");
    ASSERT_TRUE(program.ended());
    EXPECT_EQ(program.outcome().exitStatus, 0);
    EXPECT_EQ(folder.readFile("trucknum.dat"), kFiveTrucks);
    EXPECT_FALSE(folder.exists("del.dat"));
    expectClearedForExit(program);
  }
}

TEST_F(ExitTest, TrucksMarkedInThisRunArePurgedAtItsExit) {
  prepare(kFiveTrucks, std::nullopt);
  program.press("4<Enter>B<Enter>D<Enter>B<Enter><F10>");
  ASSERT_TRUE(showsMainMenu(program));
  // B is record 2 and D is record 4. The second B is listed again, yet the purge below takes out
  // just B and D.
  EXPECT_EQ(folder.readFile("del.dat"), "2\r\n4\r\n2\r\n");
  // Marked trucks can still be looked up until the exit.
  program.press("2<Enter>D<Enter>");
  EXPECT_EQ(program.textAt(2, 27, 26), "Press F6 to change a field");
  program.press("<F9>");
  ASSERT_TRUE(showsMainMenu(program));
  askQuestion();
  program.press("y");
  expectEndedCleanly();
  EXPECT_EQ(trucks(), truckFile("ACE"));
}

// Whatever trucknum.bak is before the purge, the purge makes its own file:
// nothing is written through a link, nor into a file that has other names.
TEST(WorkFileTest, WhatHadTheWorkFileNameIsReplacedNotWrittenThrough) {
  struct Case {
    const char* name;
    void (*make)(const TempFolder& folder);
  };
  // The stale file holds eight records and the new one three, so writing over it without cutting
  // it short would leave five old ones behind. Writing through a link, or into a second name of
  // the same file, would change victim, create it where it is missing, or overwrite the truck file
  // while it is the source.
  const std::vector<Case> cases{
      {"a stale work file, longer than the new file",
       [](const TempFolder& f) { f.writeFile("trucknum.bak", truckFile("VWXYZZZZ")); }},
      {"a link to another file",
       [](const TempFolder& f) {
         ASSERT_EQ(::symlink(f.pathOf("victim").c_str(), f.pathOf("trucknum.bak").c_str()), 0);
       }},
      {"a link to a missing file",
       [](const TempFolder& f) {
         f.writeFile("victim", "");
         ::unlink(f.pathOf("victim").c_str());
         ASSERT_EQ(::symlink(f.pathOf("victim").c_str(), f.pathOf("trucknum.bak").c_str()), 0);
       }},
      {"a second name of another file",
       [](const TempFolder& f) { ASSERT_EQ(::link(f.pathOf("victim").c_str(), f.pathOf("trucknum.bak").c_str()), 0); }},
      {"a link to the truck file itself",
       [](const TempFolder& f) {
         ASSERT_EQ(::symlink(f.pathOf("trucknum.dat").c_str(), f.pathOf("trucknum.bak").c_str()), 0);
       }},
  };
  const std::string victim = "someone else's file";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    folder.writeFile("trucknum.dat", kFiveTrucks);
    folder.writeFile("del.dat", "2\r\n4\r\n");
    // This has to come before make(), because a hard link needs an existing file to point to.
    folder.writeFile("victim", victim);
    c.make(folder);
    FakePrinter printer;
    ProgramHarness program(folder.path(), printer);
    program.press("5<Enter>y");
    ASSERT_TRUE(program.ended());
    EXPECT_EQ(folder.readFile("trucknum.dat"), truckFile("ACE"));
    // The case is recognised by the text of its name, so renaming it in the table means changing
    // it here too.
    EXPECT_EQ(contentOr(folder, "victim"), c.name == std::string("a link to a missing file") ? "<missing>" : victim);
    EXPECT_FALSE(folder.exists("trucknum.bak"));
    struct stat status {};
    // lstat() does not follow links, so a trucknum.dat that had itself become a link would show
    // here; stat() would report the link's target instead.
    ASSERT_EQ(::lstat(folder.pathOf("trucknum.dat").c_str(), &status), 0);
    EXPECT_TRUE(S_ISREG(status.st_mode));
  }
}

TEST_F(ExitTest, SetAsideListLeftByAnEarlierCrashIsNeverRead) {
  prepare(kFiveTrucks, "3\r\n");
  // If these marks were read, A and B would be gone as well; the expected ABDE lacks only C.
  folder.writeFile("del.bak", "1\r\n2\r\n");
  askQuestion();
  program.press("y");
  expectEndedCleanly();
  EXPECT_EQ(trucks(), truckFile("ABDE"));
}

TEST_F(ExitTest, WorkFileNameTakenByAFolderFailsThePurgeSafely) {
  prepare(kFiveTrucks, "3\r\n");
  ASSERT_EQ(::mkdir(folder.pathOf("trucknum.bak").c_str(), 0755), 0);
  askQuestion();
  program.press("y");
  ASSERT_FALSE(program.ended());
  const std::string message = "Marked trucks were NOT deleted: trucknum.bak: Path/File access error";
  // The message has 68 characters, which gives 6 blanks on either side. With an odd length the
  // extra blank would go to the right.
  const std::size_t left = (80 - message.size()) / 2;
  EXPECT_EQ(program.row(3), std::string(left, ' ') + message + std::string(80 - left - message.size(), ' '));
  program.press("<Enter>");
  ASSERT_TRUE(program.ended());
  EXPECT_EQ(program.outcome().exitStatus, 0);
  EXPECT_EQ(trucks(), kFiveTrucks);
  // The list stays after a failed purge, so the marks are not lost. That is why
  // expectEndedCleanly(), which wants del.dat gone, is not used here.
  EXPECT_EQ(folder.readFile("del.dat"), "3\r\n");
}

// A list of any bytes never crashes the exit nor damages the file: what
// is left is whole records of the old file, in their order.
TEST(DamagedListTest, AnyBytesLeaveWholeRecordsInOrder) {
  // The fixed seed gives the same 40 lists on every run. Taking remainders keeps them equal across
  // standard libraries too, which the library distributions do not promise.
  std::mt19937 random(20240611);
  // The digits 0 to 5 appear twice, so numbers that hit one of the five records come up more
  // often.
  const std::string alphabet = std::string("0123456789012345.-+E,\r\n \x01\xff", 27) + std::string(1, '\0');
  for (int run = 0; run < 40; ++run) {
    std::string list;
    const int length = static_cast<int>(random() % 24);
    for (int i = 0; i < length; ++i) list += alphabet[random() % alphabet.size()];
    SCOPED_TRACE(::testing::PrintToString(list));
    TempFolder folder;
    folder.writeFile("trucknum.dat", kFiveTrucks);
    folder.writeFile("del.dat", list);
    FakePrinter printer;
    ProgramHarness program(folder.path(), printer);
    program.press("5<Enter>");
    // A list whose first line holds no usable mark ends the program without a question, so the y
    // is sent only if it still runs.
    if (!program.ended()) program.press("y");
    ASSERT_TRUE(program.ended());
    EXPECT_EQ(program.outcome().exitStatus, 0);
    EXPECT_FALSE(folder.exists("del.dat"));
    const std::string after = folder.readFile("trucknum.dat");
    ASSERT_EQ(after.size() % TruckRecord::kSize, 0u);
    std::size_t from = 0;
    for (std::size_t at = 0; at < after.size(); at += TruckRecord::kSize) {
      const std::string record = after.substr(at, TruckRecord::kSize);
      // The search moves forward only, and each match is stepped over. For ACE it skips B and then
      // D; for CA it would find C, run to the end looking for A, and fail below. A record that
      // appears twice fails in the same way.
      while (from < kFiveTrucks.size() && kFiveTrucks.substr(from, TruckRecord::kSize) != record)
        from += TruckRecord::kSize;
      ASSERT_LT(from, kFiveTrucks.size()) << "record " << at / TruckRecord::kSize + 1 << " is not in order";
      from += TruckRecord::kSize;
    }
  }
}

}  // namespace
}  // namespace lodewise::testing
