// A data file its owner made read-only is used read-only: its trucks and
// colours are shown, and every save, mark and purge says that the file is
// write-protected and changes nothing, the marks included. Run as a user
// that permission bits apply to (nobody, when the tests run as root).

#include <sys/stat.h>

#include "harness/as_unprivileged_user.h"
#include "user_files_fixture.h"

namespace lodewise::testing {
namespace {

TEST(WriteProtectionTest, ATruckFileMadeReadOnlyIsShownAndNeverWritten) {
  TempFolder run;
  run.writeFile("trucknum.dat", threeTrucks());
  run.writeFile("del.dat", "3\r\n");
  ASSERT_EQ(::chmod(run.pathOf("trucknum.dat").c_str(), 0444), 0);
  asUnprivilegedUser({&run}, [&] {
    FakePrinter printer;
    ProgramHarness program(run.path(), printer);
    program.press("2<Enter>T100<Enter>");
    EXPECT_EQ(program.textAt(21, 62, 5), "37170") << "the truck is shown";
    program.press("<F6>P<Enter>2<Enter><F10>");
    EXPECT_EQ(program.textAt(4, 7, 58), "Save failed: trucknum.dat: write-protected (press any key)");
    program.press(" <F9>1<Enter>NEW1<Enter>" + figureAnswers(workedExampleTruck("NEW1")) + "<F10>");
    EXPECT_EQ(program.textAt(4, 7, 58), "Save failed: trucknum.dat: write-protected (press any key)");
    program.press(" <F9>4<Enter>T100<Enter>");
    EXPECT_EQ(program.textAt(6, 7, 52), "Truck T100 NOT marked: trucknum.dat: write-protected");
    program.press("<F10>5<Enter>y");
    EXPECT_EQ(program.row(3), " Marked trucks were NOT deleted: trucknum.dat: write-protected (press any key)  ");
    program.press(" ");
    ASSERT_TRUE(program.ended());
    EXPECT_EQ(run.readFile("trucknum.dat"), threeTrucks());
    EXPECT_EQ(run.readFile("del.dat"), "3\r\n") << "the marks are kept for a later exit";
    EXPECT_EQ(factsOf(run.pathOf("trucknum.dat")).mode, 0444u);
    EXPECT_TRUE(workFilesIn(run.path()).empty()) << workFilesIn(run.path()).front();
  });
}

TEST(WriteProtectionTest, AColourFileMadeReadOnlyKeepsItsColours) {
  TempFolder run;
  run.writeFile("config.dat", defaultColours());
  ASSERT_EQ(::chmod(run.pathOf("config.dat").c_str(), 0444), 0);
  asUnprivilegedUser({&run}, [&] {
    FakePrinter printer;
    ProgramHarness program(run.path(), printer);
    program.press("3<Enter>2<Enter>w<Enter>");
    EXPECT_EQ(program.textAt(2, 3, 72), "The color could not be saved: config.dat: write-protected. Press any key");
    program.press(" <F9>");
    EXPECT_EQ(program.textAt(9, 36, 9), "MAIN MENU");
    EXPECT_EQ(run.readFile("config.dat"), defaultColours());
    EXPECT_EQ(factsOf(run.pathOf("config.dat")).mode, 0444u);
  });
}

}  // namespace
}  // namespace lodewise::testing
