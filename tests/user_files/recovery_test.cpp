// What a crash leaves is put right at the next start, decided by the work
// files that remain: a save in place cut short is rolled back from its
// journal, a purge is finished or undone (the marks come back unless the new
// file had taken the old one's place), and no work file stays behind.

#include <sys/stat.h>

#include "store/journal.h"
#include "store/posix_file_system.h"
#include "harness/as_unprivileged_user.h"
#include "user_files_fixture.h"

namespace lodewise::testing {
namespace {

// Stands for the process dying at that moment: no handler of the program's
// catches it, so nothing is rolled back or tidied.
struct Crash {};

// A change of the file cut short by a crash once its journal is durable,
// after `torn` bytes of the new content went in (and any `alsoThen`).
void crashInTheMiddleOf(const TempFolder& folder, std::string_view name, std::uint64_t offset,
                        std::string_view bytes, std::size_t torn, const std::function<void()>& alsoThen = {}) {
  PosixFileSystem files(folder.path());
  const auto data = files.open(name, OpenMode::readWriteCreate);
  FileChange change = overwriteWith(offset, bytes, data->size());
  change.onceJournalled = [&] {
    if (alsoThen) alsoThen();
    data->writeAt(offset, bytes.substr(0, torn));
    throw Crash{};
  };
  EXPECT_THROW(changeUnderJournal(files, *data, name, change), Crash);
}

struct Leftover {
  const char* name;
  std::function<void(const TempFolder&)> make;
  std::string trucksAfter;
  std::string configAfter;
  std::optional<std::string> marksAfter;
};

const std::string kTrucks = threeTrucks();
const std::string kColours = defaultColours();

std::vector<Leftover> leftovers() {
  const std::string otherRecord = workedExampleTruck("OTHER").encode();
  ColourScheme other = defaultColourScheme();
  other.background = 4;
  return {
      {"a truck saved in place, cut short",
       [=](const TempFolder& f) { crashInTheMiddleOf(f, "trucknum.dat", TruckRecord::kSize, otherRecord, 60); },
       kTrucks, kColours, std::nullopt},
      {"a new truck, cut short",
       [=](const TempFolder& f) { crashInTheMiddleOf(f, "trucknum.dat", kTrucks.size(), otherRecord, 100); },
       kTrucks, kColours, std::nullopt},
      {"a colour, cut short",
       [=](const TempFolder& f) { crashInTheMiddleOf(f, "config.dat", 0, schemeBytes(other), 3); }, kTrucks,
       kColours, std::nullopt},
      {"a journal cut short while it was written",
       [](const TempFolder& f) { f.writeFile("trucknum.dat-journal", "LODEWISE JRNL 1\n\x01\x02"); }, kTrucks,
       kColours, std::nullopt},
      {"a journal of another file",
       [=](const TempFolder& f) {
         f.writeFile("copy.dat", kTrucks);
         crashInTheMiddleOf(f, "copy.dat", 0, otherRecord, 0);
         ::rename(f.pathOf("copy.dat-journal").c_str(), f.pathOf("trucknum.dat-journal").c_str());
         ::unlink(f.pathOf("copy.dat").c_str());
       },
       kTrucks, kColours, std::nullopt},
      {"a purge before its new file took the old one's place",
       [](const TempFolder& f) {
         f.writeFile("trucknum.bak", truckFileOf({"A1", "Z9"}));
         f.writeFile("del.bak", "2\r\n");
       },
       kTrucks, kColours, "2\r\n"},
      {"a purge after its new file took the old one's place",
       [](const TempFolder& f) {
         f.writeFile("trucknum.dat", truckFileOf({"A1", "Z9"}));
         f.writeFile("del.bak", "2\r\n");
       },
       truckFileOf({"A1", "Z9"}), kColours, std::nullopt},
      {"a purge in place, cut short with its marks set aside",
       [](const TempFolder& f) {
         f.writeFile("del.dat", "2\r\n");
         const std::string kept = truckFileOf({"A1", "Z9"});
         PosixFileSystem files(f.path());
         const auto data = files.open("trucknum.dat", OpenMode::readWriteCreate);
         FileChange change = overwriteWith(TruckRecord::kSize, std::string_view{kept}.substr(TruckRecord::kSize), 0);
         change.newSize = kept.size();
         change.onceJournalled = [&] {
           files.rename("del.dat", "del.bak");
           data->truncate(kept.size());
           throw Crash{};
         };
         EXPECT_THROW(changeUnderJournal(files, *data, "trucknum.dat", change), Crash);
       },
       kTrucks, kColours, "2\r\n"},
      {"the colour screen's work files and whole-file writes of every kind",
       [=](const TempFolder& f) {
         f.writeFile("count.dat", "11\r\n");
         f.writeFile("CONFIG.BAK", schemeBytes(other));
         for (const char* name : {".count.dat.new", ".CONFIG.BAK.new", ".trucknum.dat.new.1a2b.0.3c4d",
                                  ".config.dat.new.99.1.ff", ".trucknum.bak.new.5.0.7"})
           f.writeFile(name, "stale");
       },
       kTrucks, kColours, std::nullopt},
  };
}

void PrintTo(const Leftover& leftover, std::ostream* out) { *out << leftover.name; }

class Recovery : public ::testing::TestWithParam<Leftover> {};

TEST_P(Recovery, TheNextStartPutsItRightAndLeavesNoWorkFile) {
  const Leftover& leftover = GetParam();
  TempFolder folder;
  folder.writeFile("trucknum.dat", kTrucks);
  folder.writeFile("config.dat", kColours);
  leftover.make(folder);
  FakePrinter printer;
  ProgramHarness program(folder.path(), printer);
  program.press("");
  EXPECT_EQ(program.textAt(9, 36, 9), "MAIN MENU");
  EXPECT_EQ(folder.readFile("trucknum.dat"), leftover.trucksAfter);
  EXPECT_EQ(folder.readFile("config.dat"), leftover.configAfter);
  EXPECT_EQ(folder.exists("del.dat"), leftover.marksAfter.has_value());
  if (leftover.marksAfter) {
    EXPECT_EQ(folder.readFile("del.dat"), *leftover.marksAfter);
    // Marks that came back are offered at the exit.
    program.press("5<Enter>");
    EXPECT_EQ(program.textAt(3, 27, 27), "Delete marked records (y/n)");
  }
  EXPECT_TRUE(workFilesIn(folder.path()).empty()) << workFilesIn(folder.path()).front();
}

INSTANTIATE_TEST_SUITE_P(Leftovers, Recovery, ::testing::ValuesIn(leftovers()),
                         testNameOf<Leftover>);

// The journal holds the file's own bytes: it is no easier to read than the file.
TEST(RecoveryTest, AJournalIsAsPrivateAsItsFile) {
  TempFolder folder;
  folder.writeFile("trucknum.dat", kTrucks);
  ASSERT_EQ(::chmod(folder.pathOf("trucknum.dat").c_str(), 0600), 0);
  crashInTheMiddleOf(folder, "trucknum.dat", 0, workedExampleTruck("OTHER").encode(), 10);
  EXPECT_EQ(factsOf(folder.pathOf("trucknum.dat-journal")).mode, 0600u);
}

// A save cut short in a file that has since been made read-only cannot be
// undone: the start says so, naming the file, and touches nothing.
TEST(RecoveryTest, AnUnfinishedSaveInAWriteProtectedFileIsToldAndLeftAlone) {
  TempFolder folder;
  folder.writeFile("trucknum.dat", kTrucks);
  crashInTheMiddleOf(folder, "trucknum.dat", 0, workedExampleTruck("OTHER").encode(), 10);
  const std::string torn = folder.readFile("trucknum.dat");
  ASSERT_EQ(::chmod(folder.pathOf("trucknum.dat").c_str(), 0444), 0);
  asUnprivilegedUser({&folder}, [&] {
    FakePrinter printer;
    ProgramHarness program(folder.path(), printer);
    program.press("");
    EXPECT_EQ(program.row(3).rfind("trucknum.dat: a save cut short cannot be undone: the file is write-protected", 0),
              0u)
        << program.row(3);
    program.press(" ");
    ASSERT_TRUE(program.ended());
    EXPECT_EQ(program.outcome().exitStatus, 1);
    EXPECT_EQ(folder.readFile("trucknum.dat"), torn);
    EXPECT_TRUE(folder.exists("trucknum.dat-journal"));
  });
}

}  // namespace
}  // namespace lodewise::testing
