// A journal and the purge's work file belong to the trucknum.dat they were
// made for. When another file has taken the name (a copy put back from a
// backup after a crash, a file another program saved there while the purge
// ran), neither may write the first file's content into it.

#include "crash/crash_fixture.h"
#include "harness/fake_printer.h"
#include "harness/program_harness.h"

namespace lodewise::testing {
namespace {

// Four trucks where the crashed file had three: a copy from a backup.
const std::string kBackupCopy = truckFileOf({"A1", "T100", "Z9", "B4"});

// A crash in the middle of a change of T100 (record 2) that leaves the new
// record written and the journal that undoes it beside the file.
Crash changeCutShort(const SweptSave& save) {
  for (const Crash& crash : save.crashes) {
    const bool written = fileIn(crash.image, "trucknum.dat") == fileIn(save.after, "trucknum.dat");
    if (written && fileIn(crash.image, "trucknum.dat-journal")) return crash;
  }
  ADD_FAILURE() << "no crash leaves the change written with its journal";
  return {};
}

TEST(FileReplaced, AJournalLeftByACrashIsNeverRolledIntoACopyPutInPlaceOfTheFile) {
  const SweptSave save = sweepSave(crashPathNamed("ChangeF10"));
  const Crash crash = changeCutShort(save);
  MemoryFileSystem files = folderOf(crash.image);
  ASSERT_TRUE(files.exists("trucknum.dat-journal"));
  files.put("trucknum.dat", kBackupCopy);

  EXPECT_EQ(trucksAsReadBy(files), kBackupCopy) << "a reader takes the journal as the copy's";
  const DataState started = startedOn(files);
  EXPECT_EQ(started.trucks, kBackupCopy) << "the start rolled the journal into the copy";
  EXPECT_TRUE(started.others.empty()) << "the journal of another file stays: " << describe(started);
}

// The purge checks that the name still leads to its file just before its
// work file takes the name; a file saved there by another program in the
// meantime is kept, and so are the marks.
TEST(FileReplaced, AFileSavedInPlaceOfTrucknumDatWhileThePurgeWritesIsNotReplaced) {
  MemoryFileSystem files = startFolder(crashPathNamed("Purge"));
  FakePrinter printer;
  ProgramHarness program(files, printer);
  program.press("5<Enter>");
  ASSERT_EQ(program.textAt(3, 27, 27), "Delete marked records (y/n)");
  files.modelCrashes();
  bool replaced = false;
  files.watchChanges([&](int) {
    if (!replaced && files.exists("trucknum.bak")) {
      files.put("trucknum.dat", kBackupCopy);
      replaced = true;
    }
  });
  program.press("Y");
  ASSERT_TRUE(replaced) << "the purge made no trucknum.bak";
  EXPECT_NE(program.row(3).find("Marked trucks were NOT deleted: trucknum.dat: removed or replaced while open"),
            std::string::npos)
      << program.row(3);
  program.press(" ");
  ASSERT_TRUE(program.ended());
  EXPECT_EQ(files.content("trucknum.dat"), kBackupCopy);
  const DataState left = dataIn(files);
  EXPECT_EQ(left.marks, (std::vector<float>{2})) << "the marks are kept for a later exit";
  EXPECT_TRUE(left.others.empty()) << describe(left);
}

}  // namespace
}  // namespace lodewise::testing
