// The purge failing at each of its file operations in turn: before the new
// file takes the place of trucknum.dat nothing changes and the user is told
// that the trucks were not deleted; after it the purge stands.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tui/deletion/deltruck_fixture.h"
#include "core/error.h"

namespace lodewise::testing {
namespace {

const std::string kBefore = truckFile("ABCDE");
const std::string kList = "2\r\n4\r\n";
const std::string kAfter = truckFile("ACE");

enum class Outcome {
  notDeleted,   // trucknum.dat and del.dat as they were, the message, a key
  deleted,      // the purge stands, nothing to tell
  unconfirmed,  // the purge stands, but the disk reported an error: a key
};

struct Step {
  FileOp op;
  int nth;
  const char* what;
  Outcome outcome;
  // The file the message names when nothing was deleted.
  const char* file = "";
};

// Every file operation from the Y on, by kind and count, and what its
// failure must leave.
const std::vector<Step> kSteps{
    {FileOp::size, 1, "check that the file still has the records counted", Outcome::notDeleted, "trucknum.dat"},
    {FileOp::size, 2, "count the records", Outcome::notDeleted, "trucknum.dat"},
    {FileOp::open, 1, "open del.dat", Outcome::notDeleted, "del.dat"},
    {FileOp::readAt, 1, "read del.dat", Outcome::notDeleted, "del.dat"},
    {FileOp::readAt, 2, "read on to the end of del.dat", Outcome::notDeleted, "del.dat"},
    {FileOp::readAt, 3, "read the records", Outcome::notDeleted, "trucknum.dat"},
    {FileOp::size, 3, "the length of the file to rewrite", Outcome::notDeleted, "trucknum.dat"},
    {FileOp::open, 2, "create trucknum.bak", Outcome::notDeleted, "trucknum.bak"},
    {FileOp::writeAt, 1, "write trucknum.bak", Outcome::notDeleted, "trucknum.bak"},
    {FileOp::sync, 1, "sync trucknum.bak", Outcome::notDeleted, "trucknum.bak"},
    {FileOp::rename, 1, "put del.dat aside", Outcome::notDeleted, "del.dat"},
    {FileOp::syncFolder, 1, "make that durable", Outcome::notDeleted, "del.dat"},
    {FileOp::rename, 2, "trucknum.bak in place of trucknum.dat", Outcome::notDeleted, "trucknum.dat"},
    {FileOp::syncFolder, 2, "make the replacement durable", Outcome::unconfirmed},
    {FileOp::exists, 1, "look for the set-aside list", Outcome::deleted},
    {FileOp::remove, 1, "remove the set-aside list", Outcome::deleted},
    {FileOp::exists, 2, "look for del.dat", Outcome::deleted},
    {FileOp::syncFolder, 3, "make the removals durable", Outcome::deleted},
    {FileOp::exists, 3, "look for del.dat at the end of the exit", Outcome::deleted},
};

constexpr FileOp kAllOps[] = {FileOp::open,   FileOp::readAt, FileOp::writeAt, FileOp::truncate,
                              FileOp::sync,   FileOp::size,   FileOp::exists,  FileOp::rename,
                              FileOp::remove, FileOp::syncFolder};

struct FaultRun {
  FaultRun() {
    folder.writeFile("trucknum.dat", kBefore);
    folder.writeFile("del.dat", kList);
  }
  // Up to the question; the counts start at the answer.
  void ask() {
    program.press("5<Enter>");
    ASSERT_TRUE(showsQuestion(program));
    program.files().resetCounts();
  }
  TempFolder folder;
  FakePrinter printer;
  FaultyProgram program{folder.path(), printer};
};

std::string centred(const std::string& message) {
  const std::size_t left = (80 - message.size()) / 2;
  return std::string(left, ' ') + message + std::string(80 - left - message.size(), ' ');
}

void expectUnchanged(const FaultRun& run) {
  EXPECT_EQ(run.folder.readFile("trucknum.dat"), kBefore);
  EXPECT_EQ(contentOr(run.folder, "del.dat"), kList);
  EXPECT_FALSE(run.folder.exists("trucknum.bak"));
  EXPECT_FALSE(run.folder.exists("del.bak"));
}

TEST(PurgeFaultTest, TableNamesEveryOperationOfTheExitAfterTheAnswer) {
  FaultRun run;
  run.ask();
  run.program.press("y");
  ASSERT_TRUE(run.program.ended());
  EXPECT_EQ(run.folder.readFile("trucknum.dat"), kAfter);
  std::map<FileOp, int> listed;
  for (const Step& step : kSteps) ++listed[step.op];
  for (const FileOp op : kAllOps)
    EXPECT_EQ(run.program.files().count(op), listed[op]) << fileOpName(op);
}

TEST(PurgeFaultTest, FailureAtEachStepLeavesTheOldFileOrTheNewOneAndSaysWhich) {
  for (const Step& step : kSteps) {
    SCOPED_TRACE(std::string(fileOpName(step.op)) + " " + std::to_string(step.nth) + ": " + step.what);
    FaultRun run;
    run.ask();
    run.program.files().failNth(step.op, step.nth, err::diskFull);
    run.program.press("y");
    ASSERT_EQ(run.program.files().faultsRaised(), 1);
    switch (step.outcome) {
      case Outcome::notDeleted:
        ASSERT_FALSE(run.program.ended());
        EXPECT_EQ(run.program.row(3), centred(std::string("Marked trucks were NOT deleted: ") + step.file +
                                              ": Disk full (press any key)"));
        EXPECT_TRUE(inColours(run.program, 3, 12, 57, optionBarColours()));
        expectUnchanged(run);
        break;
      case Outcome::unconfirmed:
        ASSERT_FALSE(run.program.ended());
        EXPECT_EQ(run.program.row(3), centred("Trucks deleted, but the disk reported: Disk full (press any key)"));
        EXPECT_EQ(run.folder.readFile("trucknum.dat"), kAfter);
        EXPECT_FALSE(run.folder.exists("del.dat"));
        break;
      case Outcome::deleted:
        ASSERT_TRUE(run.program.ended());
        EXPECT_EQ(run.folder.readFile("trucknum.dat"), kAfter);
        EXPECT_FALSE(run.folder.exists("del.dat"));
        break;
    }
    if (!run.program.ended()) run.program.press("<Esc>");
    ASSERT_TRUE(run.program.ended());
    EXPECT_EQ(run.program.outcome().exitStatus, 0);
    expectClearedForExit(run.program);
    EXPECT_EQ(run.folder.readFile("trucknum.dat"), step.outcome == Outcome::notDeleted ? kBefore : kAfter);
    EXPECT_EQ(contentOr(run.folder, "del.dat"), step.outcome == Outcome::notDeleted ? kList : "<missing>");
    EXPECT_FALSE(run.folder.exists("trucknum.bak"));
  }
}

TEST(PurgeFaultTest, DiskFullingUpHalfWayThroughTheWorkFile) {
  FaultRun run;
  run.ask();
  Fault fault;
  fault.op = FileOp::writeAt;
  fault.name = "trucknum.bak";
  fault.bytesWrittenFirst = TruckRecord::kSize + 7;
  run.program.files().fail(fault);
  run.program.press("y");
  ASSERT_FALSE(run.program.ended());
  expectUnchanged(run);
  run.program.press("y");
  ASSERT_TRUE(run.program.ended());
  EXPECT_EQ(run.program.outcome().exitStatus, 0);
  expectUnchanged(run);
}

// The marks are offered again at the next exit, and purge then.
TEST(PurgeFaultTest, MarksOfAFailedPurgeAreOfferedAgainAtTheNextExit) {
  FaultRun run;
  run.ask();
  run.program.files().failNth(FileOp::rename, 2, err::permissionDenied);
  run.program.press("y<Enter>");
  ASSERT_TRUE(run.program.ended());
  FakePrinter printer;
  ProgramHarness again(run.folder.path(), printer);
  again.press("5<Enter>");
  ASSERT_TRUE(showsQuestion(again));
  again.press("y");
  ASSERT_TRUE(again.ended());
  EXPECT_EQ(run.folder.readFile("trucknum.dat"), kAfter);
  EXPECT_FALSE(run.folder.exists("del.dat"));
}

// When the list cannot even be put back, the work file stays beside it: at
// the next start that says the purge never happened, and the marks come
// back. Nothing is purged by mistake, nor lost.
TEST(PurgeFaultTest, ReplacementAndPuttingTheListBackBothFailing) {
  FaultRun run;
  run.ask();
  run.program.files().failNth(FileOp::rename, 2, err::deviceIoError);
  run.program.files().failNth(FileOp::rename, 3, err::deviceIoError);
  run.program.press("y");
  ASSERT_EQ(run.program.files().faultsRaised(), 2);
  ASSERT_FALSE(run.program.ended());
  EXPECT_EQ(run.program.row(3),
            centred("Marked trucks were NOT deleted: trucknum.dat: Device I/O error (press any key)"));
  EXPECT_EQ(run.folder.readFile("trucknum.dat"), kBefore);
  EXPECT_EQ(run.folder.readFile("del.bak"), kList);
  EXPECT_TRUE(run.folder.exists("trucknum.bak"));
  run.program.press("n");
  ASSERT_TRUE(run.program.ended());
  EXPECT_EQ(run.folder.readFile("trucknum.dat"), kBefore);
  FakePrinter printer;
  ProgramHarness again(run.folder.path(), printer);
  again.press("5<Enter>");
  ASSERT_TRUE(showsQuestion(again)) << "the marks are back";
  EXPECT_FALSE(run.folder.exists("trucknum.bak"));
  EXPECT_FALSE(run.folder.exists("del.bak"));
  again.press("y");
  ASSERT_TRUE(again.ended());
  EXPECT_EQ(run.folder.readFile("trucknum.dat"), kAfter);
}

}  // namespace
}  // namespace lodewise::testing
