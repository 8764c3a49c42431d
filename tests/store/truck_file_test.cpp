/*
 * Exercises the truck file, trucknum.dat: records of 118 bytes, numbered from 1, that are counted,
 * read, appended and rewritten in place. Most tests lay down the bytes through folder, open a
 * TruckFile over files and compare the result byte for byte with encoded records. A save works
 * under a journal that is removed once the record is in place, and the tests of failed saves set
 * their faults after opening the file, so that the faults strike the save and not the opening. The
 * tests at the end replace planned faults with real permissions and a real size limit.
 */
#include "store/truck_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include "data_fixture.h"
#include "harness/as_unprivileged_user.h"

namespace lodewise::testing {
namespace {

// Puts two known records, 236 bytes, at the disposal of the tests. Their figures start at 1 and at
// 100, so a record read from the wrong place cannot pass for the right one.
class TruckFileTest : public DataFolderTest {
 protected:
  // Two records made outside the program, byte for byte what a save writes.
  std::string twoRecords() const { return distinctRecord("FIRST", 1).encode() + distinctRecord("SECOND", 100).encode(); }
};

TEST_F(TruckFileTest, MissingFileIsCreatedEmpty) {
  TruckFile file(files);
  // The constructor has already made the file; counting finds it empty.
  EXPECT_EQ(file.countTruckRecords(), 0);
  ASSERT_TRUE(folder.exists("trucknum.dat"));
  EXPECT_EQ(folder.readFile("trucknum.dat"), "");
}

TEST_F(TruckFileTest, CountsWholeRecordsOnly) {
  const struct {
    std::size_t bytes;
    // The count is the size divided by 118, rounded down: 300 bytes hold 2 records, and the 64
    // left over are not counted.
    int records;
  } cases[] = {{0, 0}, {117, 0}, {118, 1}, {236, 2}, {300, 2}, {354, 3}};
  for (const auto& c : cases) {
    folder.writeFile("trucknum.dat", std::string(c.bytes, 'x'));
    TruckFile file(files);
    EXPECT_EQ(file.countTruckRecords(), c.records) << c.bytes << " bytes";
  }
}

TEST_F(TruckFileTest, ReadsRecordsByNumber) {
  folder.writeFile("trucknum.dat", twoRecords());
  TruckFile file(files);
  EXPECT_TRUE(file.readTruckRecord(1) == distinctRecord("FIRST", 1));
  // Record n starts at byte (n - 1) * 118, so the second starts at 118.
  EXPECT_TRUE(file.readTruckRecord(2) == distinctRecord("SECOND", 100));
}

TEST_F(TruckFileTest, BeyondTheEndReadsAsZeros) {
  // 236 + 7 bytes: record 3 starts at 236 and has only its first 7 bytes, while record 4 would
  // start at 354, past the end.
  folder.writeFile("trucknum.dat", twoRecords() + "partial");
  TruckFile file(files);
  const TruckRecord zeros = TruckRecord::decode(std::string(118, '\0'));
  EXPECT_TRUE(file.readTruckRecord(4) == zeros);
  // The number comes back as ten zero characters, not as blanks or an empty string.
  EXPECT_EQ(file.readTruckRecord(4).truckNumber, std::string(10, '\0'));
  // The part of a record at the end is read as far as it goes.
  EXPECT_EQ(file.readTruckRecord(3).truckNumber, "partial" + std::string(3, '\0'));
  EXPECT_EQ(errorRaisedBy([&] { file.readTruckRecord(0); }), err::badRecordNumber);
}

TEST_F(TruckFileTest, ReadsARunOfRecordsInOneReadAsOneByOne) {
  folder.writeFile("trucknum.dat", twoRecords() + "partial");
  TruckFile file(files);
  const struct {
    int first;
    int count;
  } cases[] = {{1, 2}, {2, 1}, {1, 5}, {3, 2}, {4, 3}, {1, 0}};
  for (const auto& c : cases) {
    // Reset for each run, and the count is checked before the single reads below add to it.
    files.resetCounts();
    const std::vector<TruckRecord> run = file.readTruckRecords(c.first, c.count);
    EXPECT_EQ(files.count(FileOp::readAt), c.count > 0 ? 1 : 0) << c.first << ", " << c.count;
    // Stops the test on a wrong size, since the loop below indexes the run up to the count.
    ASSERT_EQ(run.size(), static_cast<std::size_t>(c.count)) << c.first << ", " << c.count;
    // The part record at the end and the zeros beyond it included.
    for (int i = 0; i < c.count; ++i)
      EXPECT_TRUE(run[static_cast<std::size_t>(i)] == file.readTruckRecord(c.first + i))
          << "record " << c.first + i << " of " << c.first << ", " << c.count;
  }
  EXPECT_EQ(errorRaisedBy([&] { file.readTruckRecords(0, 2); }), err::badRecordNumber);
}

TEST_F(TruckFileTest, AppendGrowsBy118AndKeepsEarlierRecords) {
  folder.writeFile("trucknum.dat", twoRecords());
  TruckFile file(files);
  const TruckRecord third = distinctRecord("THIRD", 1000);
  // With two records in the file, number 3 is the next free one, which makes this write an append.
  file.writeTruckRecord(third, 3);
  const std::string after = folder.readFile("trucknum.dat");
  ASSERT_EQ(after.size(), 3 * 118u);
  EXPECT_EQ(after.substr(0, 236), twoRecords());
  EXPECT_EQ(after.substr(236), third.encode());
  EXPECT_EQ(file.countTruckRecords(), 3);
  EXPECT_GE(files.count(FileOp::sync, "trucknum.dat"), 1);  // durable, not left in a cache
}

TEST_F(TruckFileTest, RewriteInPlaceChangesOnlyThatRecord) {
  folder.writeFile("trucknum.dat", twoRecords());
  TruckFile file(files);
  TruckRecord changed = distinctRecord("FIRST", 1);
  changed.fuelPrice = 1.07f;
  file.writeTruckRecord(changed, 1);
  const std::string after = folder.readFile("trucknum.dat");
  // The second record is compared as well, so a write that ran past byte 118 would be caught.
  EXPECT_EQ(after, changed.encode() + distinctRecord("SECOND", 100).encode());
}

TEST_F(TruckFileTest, AppendOverAPartialRecordReplacesIt) {
  // 300 bytes count as 2 records, so the next number is 3 and its 118 bytes start at 236, right
  // over the 64 stray ones. The result is 354 bytes with no trace of them.
  folder.writeFile("trucknum.dat", twoRecords() + std::string(64, 'z'));
  TruckFile file(files);
  ASSERT_EQ(file.countTruckRecords(), 2);
  file.writeTruckRecord(distinctRecord("THIRD"), 3);
  EXPECT_EQ(folder.readFile("trucknum.dat"), twoRecords() + distinctRecord("THIRD").encode());
}

TEST_F(TruckFileTest, RecordNumbersThatWouldLeaveAHoleAreRefused) {
  folder.writeFile("trucknum.dat", twoRecords());
  TruckFile file(files);
  // Number 3 is the highest that can be written here; 4 would leave record 3 as a hole between
  // bytes 236 and 354.
  EXPECT_EQ(errorRaisedBy([&] { file.writeTruckRecord(distinctRecord("X"), 4); }), err::badRecordNumber);
  EXPECT_EQ(errorRaisedBy([&] { file.writeTruckRecord(distinctRecord("X"), 0); }), err::badRecordNumber);
  EXPECT_EQ(folder.readFile("trucknum.dat"), twoRecords());
}

// A save that fails in any way leaves the file byte for byte as it was.
struct SaveFault {
  const char* what;
  Fault fault;
  int recordNumber;  // 3 appends, 1 rewrites in place
};

TEST_F(TruckFileTest, FailedSaveLeavesTheFileAsItWas) {
  // Each fault strikes the first write or sync of the save, and the journal is written before the
  // record. The test after this one reaches the later steps.
  const SaveFault cases[] = {
      {"append, disk full at once", {FileOp::writeAt, 1, 61, "", 0}, 3},
      {"append, disk full half-way", {FileOp::writeAt, 1, 61, "", 50}, 3},
      {"append, sync fails", {FileOp::sync, 1, 57, "", 0}, 3},
      {"append, write-protected", {FileOp::writeAt, 1, 70, "", 0}, 3},
      {"rewrite, disk error half-way", {FileOp::writeAt, 1, 57, "", 40}, 1},
      {"rewrite, sync fails", {FileOp::sync, 1, 61, "", 0}, 1},
  };
  for (const auto& c : cases) {
    folder.writeFile("trucknum.dat", twoRecords());
    TruckFile file(files);
    files.clearFaults();
    files.fail(c.fault);
    const int raised = errorRaisedBy([&] { file.writeTruckRecord(distinctRecord("NEW", 7), c.recordNumber); });
    // Cleared before the checks, because the count below goes through files again.
    files.clearFaults();
    EXPECT_EQ(raised, c.fault.errorNumber) << c.what;
    EXPECT_EQ(folder.readFile("trucknum.dat"), twoRecords()) << c.what;
    // The same object must still work after a failed save, not just the file on disk.
    EXPECT_EQ(file.countTruckRecords(), 2) << c.what;
  }
}

TEST_F(TruckFileTest, FailingEachStepOfASaveInTurnLeavesTheFileAsItWas) {
  // An append and a rewrite in place both work on the file itself under its
  // journal. Every step of either, on any file, is failed in turn.
  const FileOp steps[] = {FileOp::open, FileOp::size,   FileOp::readAt, FileOp::writeAt,    FileOp::truncate,
                          FileOp::sync, FileOp::rename, FileOp::remove, FileOp::syncFolder, FileOp::exists};
  for (const int recordNumber : {3, 1}) {
    // Learn the steps of a save that succeeds, and what it leaves.
    folder.writeFile("trucknum.dat", twoRecords());
    std::map<FileOp, int> stepsTaken;
    std::string after;
    {
      TruckFile file(files);
      // Reset after the opening, so that only the steps of the save itself are learned. The loop
      // below opens its file before setting the fault for the same reason: open #1 then means the
      // same step in both places.
      files.resetCounts();
      file.writeTruckRecord(distinctRecord("NEW", 7), recordNumber);
      for (const auto op : steps) stepsTaken[op] = files.count(op);
      after = folder.readFile("trucknum.dat");
    }
    ASSERT_GE(stepsTaken[FileOp::writeAt], 2) << "the journal, then the record";
    ASSERT_GE(stepsTaken[FileOp::sync], 2);
    ASSERT_EQ(stepsTaken[FileOp::remove], 1) << "the journal goes when the record is in place";
    for (const auto op : steps) {
      // As many rounds as the good save took steps of this kind, so each step fails once. Only
      // that single step fails, and those that put the file back can succeed.
      for (int nth = 1; nth <= stepsTaken[op]; ++nth) {
        folder.writeFile("trucknum.dat", twoRecords());
        TruckFile file(files);
        files.failNth(op, nth, err::diskFull);
        const int raised = errorRaisedBy([&] { file.writeTruckRecord(distinctRecord("NEW", 7), recordNumber); });
        files.clearFaults();
        const std::string where = std::string(fileOpName(op)) + " #" + std::to_string(nth) + " of record " +
                                  std::to_string(recordNumber);
        // Once the journal is gone the save is made; that the folder could
        // not confirm it at once does not undo it.
        const bool afterTheCommit = op == FileOp::syncFolder && nth == stepsTaken[op];
        EXPECT_EQ(raised, afterTheCommit ? 0 : err::diskFull) << where;
        EXPECT_EQ(folder.readFile("trucknum.dat"), afterTheCommit ? after : twoRecords()) << where;
        // No journal may remain in either outcome, whether the save was made or taken back.
        EXPECT_FALSE(folder.exists("trucknum.dat-journal")) << where;
      }
    }
  }
}

TEST_F(TruckFileTest, TheFirstErrorIsReportedWhenPuttingBackFailsToo) {
  folder.writeFile("trucknum.dat", twoRecords());
  TruckFile file(files);
  files.fail({FileOp::writeAt, 1, err::diskFull, "", 30});
  // The append stops after 30 bytes, and now the file cannot be cut back either. The caller must
  // still hear of the full disk, the cause, and not of the device error that followed it.
  files.failEvery(FileOp::truncate, err::deviceIoError);
  EXPECT_EQ(errorRaisedBy([&] { file.writeTruckRecord(distinctRecord("NEW"), 3); }), err::diskFull);
}

TEST_F(TruckFileTest, ClosedFileRaises52) {
  folder.writeFile("trucknum.dat", twoRecords());
  TruckFile file(files);
  // The object outlives its file; counting or reading through it afterwards raises the number of a
  // file that is not open.
  file.close();
  EXPECT_EQ(errorRaisedBy([&] { file.countTruckRecords(); }), err::badFileNameOrNumber);
  EXPECT_EQ(errorRaisedBy([&] { file.readTruckRecord(1); }), err::badFileNameOrNumber);
}

TEST_F(TruckFileTest, FileThatMayNotBeWrittenIsOpenedForReading) {
  // Without write permission the first open is refused with 70.
  folder.writeFile("trucknum.dat", twoRecords());
  files.failNth(FileOp::open, 1, err::permissionDenied);
  TruckFile file(files);
  files.clearFaults();
  // Refused opens are listed too: first the one for writing, then the second try for reading only.
  ASSERT_EQ(files.opens().size(), 2u);
  EXPECT_EQ(files.opens()[0].second, OpenMode::readWriteCreate);
  EXPECT_EQ(files.opens()[1].second, OpenMode::readOnly);
  EXPECT_EQ(file.countTruckRecords(), 2);
  EXPECT_EQ(file.readTruckRecord(2).truckNumber, "SECOND");
  // The refusal is put off until something is saved; counting and reading work as usual.
  EXPECT_EQ(errorRaisedBy([&] { file.writeTruckRecord(distinctRecord("NEW"), 3); }), err::permissionDenied);
  EXPECT_EQ(folder.readFile("trucknum.dat"), twoRecords());
}

TEST_F(TruckFileTest, MissingFileThatCannotBeCreatedRaises) {
  files.failNth(FileOp::open, 1, err::permissionDenied);
  EXPECT_EQ(errorRaisedBy([&] { TruckFile file(files); }), err::permissionDenied);
  // One open and no second try: with no file there, there is nothing to read.
  EXPECT_EQ(files.opens().size(), 1u);
  // Other failures are not taken for a write-protected file.
  folder.writeFile("trucknum.dat", twoRecords());
  files.clearFaults();
  // The file exists this time, but only a refused permission leads to the second try for reading;
  // too many open files is raised as it is.
  files.failNth(FileOp::open, 1, err::tooManyFiles);
  EXPECT_EQ(errorRaisedBy([&] { TruckFile file(files); }), err::tooManyFiles);
}

// Permission bits: root writes through them, so these run for other users only.
TEST_F(TruckFileTest, RealWriteProtectedFolderAndFile) {
  // Without write permission on the folder no new name can be made in it, whatever the file itself
  // would allow.
  ASSERT_EQ(::chmod(folder.path().c_str(), 0555), 0);
  asUnprivilegedUser({&folder}, [&] {
    try {
      TruckFile file(posix);
      ADD_FAILURE() << "a data file was created in a write-protected folder";
    } catch (const ProgramError& error) {
      EXPECT_EQ(error.number(), err::permissionDenied);
      EXPECT_EQ(error.detail(), std::strerror(EACCES));
      EXPECT_EQ(error.subject(), "trucknum.dat");
    }
  });
  // Write permission comes back so that the second half can put its file into the folder.
  ASSERT_EQ(::chmod(folder.path().c_str(), 0755), 0);

  folder.writeFile("trucknum.dat", twoRecords());
  // Now the folder may be written and only the file is protected, so opening succeeds for reading
  // and the save is what fails.
  ASSERT_EQ(::chmod(folder.pathOf("trucknum.dat").c_str(), 0444), 0);
  asUnprivilegedUser({&folder}, [&] {
    TruckFile file(posix);
    EXPECT_EQ(file.countTruckRecords(), 2);
    EXPECT_EQ(file.readTruckRecord(1).truckNumber, "FIRST");
    try {
      file.writeTruckRecord(distinctRecord("NEW"), 3);
      ADD_FAILURE() << "a write-protected file took a record";
    } catch (const ProgramError& error) {
      EXPECT_EQ(error.number(), err::permissionDenied);
      // A refused save has a wording of its own, unlike the refused creation above, whose detail
      // is the text of the system.
      EXPECT_EQ(error.message(), "trucknum.dat: write-protected");
    }
    EXPECT_EQ(folder.readFile("trucknum.dat"), twoRecords());
  });
}

// A disk that fills up in the middle of a save: the process may write only
// 50 bytes past the two records. Run in a child so the limit dies with it.
TEST_F(TruckFileTest, RealFullDiskInTheMiddleOfAnAppend) {
  folder.writeFile("trucknum.dat", twoRecords());
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    int code = 0;
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    // Record 3 would fill bytes 236 to 354, so the write runs into the limit after 50 of its 118
    // bytes. The ignored SIGXFSZ matters here: by default it would kill the child, whereas now the
    // write fails with EFBIG.
    limit.rlim_cur = 236 + 50;
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(10);
    try {
      PosixFileSystem real(folder.path());
      TruckFile file(real);
      file.writeTruckRecord(distinctRecord("NEW"), 3);
      code = 1;  // saved past the limit
    } catch (const ProgramError& error) {
      // EFBIG is reported as a full disk just as ENOSPC is, so the detail is compared too, to show
      // that this limit was the cause.
      code = error.number() != err::diskFull ? 2 : error.detail() != std::strerror(EFBIG) ? 3 : 0;
    } catch (...) {
      // No exception may leave the child, or it would carry on as a second copy of the test
      // program; each outcome becomes an exit code.
      code = 4;
    }
    ::_exit(code);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // A child ended by a signal has no exit code to read, so that case is ruled out first.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: no error, 2: not 61, 3: wrong detail, 4: other, 10: setrlimit";
  // Checked by the parent, which is not under the limit: the 50 extra bytes must be gone.
  EXPECT_EQ(folder.readFile("trucknum.dat"), twoRecords());
}

}  // namespace
}  // namespace lodewise::testing
