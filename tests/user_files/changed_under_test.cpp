// trucknum.dat removed, moved, replaced or cut short by someone else (a sync
// or backup tool, a person) while the program runs: the next save says so,
// naming the file, keeps the figures on the screen and writes nothing, and
// what was saved before stays where it went.

#include <filesystem>

#include "user_files_fixture.h"

namespace lodewise::testing {
namespace {

namespace fs = std::filesystem;

const std::string kNewTruck = "1<Enter>NEW1<Enter>" + figureAnswers(workedExampleTruck("NEW1"));
const std::string kOtherTruck = "NEW2<Enter>" + figureAnswers(workedExampleTruck("NEW2"));

struct Change {
  const char* name;
  void (*make)(const TempFolder& folder);
  const char* message;
  // What trucknum.dat holds afterwards; nothing when it must not exist.
  std::optional<std::string> (*expected)();
};

const Change kChanges[] = {
    {"removed", [](const TempFolder& f) { fs::remove(f.pathOf("trucknum.dat")); },
     "Save failed: trucknum.dat: removed or replaced while open", [] { return std::optional<std::string>{}; }},
    {"moved away", [](const TempFolder& f) { fs::rename(f.pathOf("trucknum.dat"), f.pathOf("moved.dat")); },
     "Save failed: trucknum.dat: removed or replaced while open", [] { return std::optional<std::string>{}; }},
    {"replaced by a copy",
     [](const TempFolder& f) {
       f.writeFile("copy.dat", f.readFile("trucknum.dat"));
       fs::rename(f.pathOf("copy.dat"), f.pathOf("trucknum.dat"));
     },
     "Save failed: trucknum.dat: removed or replaced while open",
     [] { return std::optional<std::string>{threeTrucks() + workedExampleTruck("NEW1").encode()}; }},
    {"cut short", [](const TempFolder& f) { fs::resize_file(f.pathOf("trucknum.dat"), 2 * TruckRecord::kSize); },
     "Save failed: trucknum.dat: changed by another program (press any key)",
     [] { return std::optional<std::string>{truckFileOf({"A1", "T100"})}; }},
};

void PrintTo(const Change& change, std::ostream* out) { *out << change.name; }

class ChangedUnderTheProgram : public ::testing::TestWithParam<Change> {};

TEST_P(ChangedUnderTheProgram, TheNextSaveSaysSoAndWritesNothing) {
  const Change& change = GetParam();
  TempFolder run;
  run.writeFile("trucknum.dat", threeTrucks());
  FakePrinter printer;
  ProgramHarness program(run.path(), printer);
  program.press(kNewTruck + "<F8>");
  change.make(run);
  program.press(kOtherTruck + "<F10>");
  const std::string message = change.message;
  EXPECT_EQ(program.textAt(4, 7, static_cast<int>(message.size())), message);
  EXPECT_EQ(program.textAt(21, 62, 5), "37170") << "the truck's figures stay on the screen";
  program.press(" ");
  EXPECT_EQ(program.textAt(2, 28, 26), "Select a choice from below") << "the truck can still be printed or left";
  program.press("<F9>");
  EXPECT_EQ(program.textAt(9, 36, 9), "MAIN MENU");
  const auto expected = change.expected();
  EXPECT_EQ(run.exists("trucknum.dat"), expected.has_value()) << "no file of the program's own in its place";
  if (expected) {
    EXPECT_EQ(run.readFile("trucknum.dat"), *expected);
  }
  // The truck saved before the change went to the file the program had.
  if (run.exists("moved.dat")) {
    EXPECT_EQ(run.readFile("moved.dat"), threeTrucks() + workedExampleTruck("NEW1").encode());
  }
  EXPECT_TRUE(workFilesIn(run.path()).empty()) << workFilesIn(run.path()).front();
}

INSTANTIATE_TEST_SUITE_P(Changes, ChangedUnderTheProgram, ::testing::ValuesIn(kChanges), testNameOf<Change>);

// A changed figure of a looked-up truck is not saved into a file that is no
// longer trucknum.dat either.
TEST(ChangedUnderTheProgramTest, ALookedUpTruckIsNotSavedIntoARemovedFile) {
  TempFolder run;
  run.writeFile("trucknum.dat", threeTrucks());
  FakePrinter printer;
  ProgramHarness program(run.path(), printer);
  program.press("2<Enter>T100<Enter><F6>P<Enter>2<Enter>");
  fs::rename(run.pathOf("trucknum.dat"), run.pathOf("moved.dat"));
  program.press("<F8>");
  EXPECT_EQ(program.textAt(4, 7, 57), "Save failed: trucknum.dat: removed or replaced while open");
  EXPECT_EQ(run.readFile("moved.dat"), threeTrucks());
  EXPECT_FALSE(run.exists("trucknum.dat"));
}

}  // namespace
}  // namespace lodewise::testing
