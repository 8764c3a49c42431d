// Data files kept behind links: a symbolic link is followed once, at the
// start, and every save then goes to the file it leads to and leaves the link
// as it was; a file with other names keeps them all. Each save over linked
// files gives the linked-to files exactly what it gives plain ones.

#include <unistd.h>

#include "user_files_fixture.h"

namespace lodewise::testing {
namespace {

class LinkedFiles : public ::testing::TestWithParam<Save> {};

TEST_P(LinkedFiles, EverySaveGoesThroughTheLinksAndLeavesThem) {
  const Save& save = GetParam();
  // What the save gives plain files.
  TempFolder plain;
  plain.writeFile("trucknum.dat", threeTrucks());
  plain.writeFile("config.dat", defaultColours());
  if (!save.marks.empty()) plain.writeFile("del.dat", save.marks);
  runKeys(plain.path(), save.keys);

  TempFolder shared;
  TempFolder run;
  shared.writeFile("trucks.dat", threeTrucks());
  shared.writeFile("colours.dat", defaultColours());
  ASSERT_EQ(::symlink(shared.pathOf("trucks.dat").c_str(), run.pathOf("trucknum.dat").c_str()), 0);
  // A link by a relative path, as `ln -s` is often used.
  const std::string relative = "../" + shared.path().substr(shared.path().rfind('/') + 1) + "/colours.dat";
  ASSERT_EQ(::symlink(relative.c_str(), run.pathOf("config.dat").c_str()), 0);
  if (!save.marks.empty()) run.writeFile("del.dat", save.marks);
  runKeys(run.path(), save.keys);

  EXPECT_EQ(shared.readFile("trucks.dat"), plain.readFile("trucknum.dat"));
  EXPECT_EQ(shared.readFile("colours.dat"), plain.readFile("config.dat"));
  const FileFacts trucks = factsOf(run.pathOf("trucknum.dat"));
  EXPECT_TRUE(trucks.isLink);
  EXPECT_EQ(trucks.linkTarget, shared.pathOf("trucks.dat"));
  const FileFacts colours = factsOf(run.pathOf("config.dat"));
  EXPECT_TRUE(colours.isLink);
  EXPECT_EQ(colours.linkTarget, relative);
  EXPECT_EQ(run.exists("del.dat"), plain.exists("del.dat"));
  EXPECT_TRUE(workFilesIn(run.path()).empty()) << workFilesIn(run.path()).front();
  EXPECT_TRUE(workFilesIn(shared.path()).empty()) << workFilesIn(shared.path()).front();
}

INSTANTIATE_TEST_SUITE_P(Saves, LinkedFiles, ::testing::ValuesIn(everySave()), testNameOf<Save>);

TEST(LinkedFilesTest, ADanglingLinkMakesTheFileWhereItPoints) {
  TempFolder shared;
  TempFolder run;
  ASSERT_EQ(::symlink(shared.pathOf("trucks.dat").c_str(), run.pathOf("trucknum.dat").c_str()), 0);
  runKeys(run.path(), "1<Enter>NEW1<Enter>" + figureAnswers(workedExampleTruck("NEW1")) + "<F10>");
  EXPECT_EQ(shared.readFile("trucks.dat"), truckFileOf({"NEW1"}));
  EXPECT_TRUE(factsOf(run.pathOf("trucknum.dat")).isLink);
}

// A config.dat that leads to a file of another kind (a text, say): what the
// colour screen writes into it while open, F9 gives back byte for byte.
TEST(LinkedFilesTest, F9GivesBackALinkedFileByteForByte) {
  TempFolder shared;
  TempFolder run;
  const std::string notes = "First line of the notes, which must not be lost\nSecond line\n";
  shared.writeFile("notes.txt", notes);
  ASSERT_EQ(::symlink(shared.pathOf("notes.txt").c_str(), run.pathOf("config.dat").c_str()), 0);
  FakePrinter printer;
  ProgramHarness program(run.path(), printer);
  program.press("3<Enter>2<Enter>w<Enter>");
  EXPECT_NE(shared.readFile("notes.txt"), notes) << "an accepted colour is stored at once";
  EXPECT_EQ(shared.readFile("notes.txt").substr(20), notes.substr(20)) << "and nothing but the record";
  program.press("<F9>");
  EXPECT_EQ(shared.readFile("notes.txt"), notes);
  EXPECT_TRUE(factsOf(run.pathOf("config.dat")).isLink);
}

// del.dat is the program's own work file: a link in its place is never
// written through; the first mark replaces it with a list of the program's,
// and the exit asks about it.
TEST(LinkedFilesTest, AMarkReplacesALinkUnderTheListsNameAndIsAskedAbout) {
  TempFolder shared;
  TempFolder run;
  const std::string report = "Quarterly report\r\n";
  shared.writeFile("report.txt", report);
  run.writeFile("trucknum.dat", threeTrucks());
  ASSERT_EQ(::symlink(shared.pathOf("report.txt").c_str(), run.pathOf("del.dat").c_str()), 0);
  FakePrinter printer;
  ProgramHarness program(run.path(), printer);
  program.press("4<Enter>T100<Enter><F10>");
  EXPECT_EQ(shared.readFile("report.txt"), report);
  EXPECT_FALSE(factsOf(run.pathOf("del.dat")).isLink);
  EXPECT_EQ(run.readFile("del.dat"), "2\r\n");
  program.press("5<Enter>");
  EXPECT_EQ(program.textAt(3, 27, 27), "Delete marked records (y/n)");
  program.press("y");
  ASSERT_TRUE(program.ended());
  EXPECT_EQ(run.readFile("trucknum.dat"), truckFileOf({"A1", "Z9"}));
  EXPECT_EQ(shared.readFile("report.txt"), report);
}

// A truck file with another name (a hard link, a backup kept by linking)
// keeps both through a change and through the purge, which then rewrites it
// in place rather than replacing it.
TEST(LinkedFilesTest, AHardLinkedTruckFileKeepsItsOtherName) {
  TempFolder run;
  run.writeFile("trucknum.dat", threeTrucks());
  run.writeFile("del.dat", "2\r\n");
  ASSERT_EQ(::link(run.pathOf("trucknum.dat").c_str(), run.pathOf("backup.dat").c_str()), 0);
  const ino_t inode = factsOf(run.pathOf("trucknum.dat")).inode;
  runKeys(run.path(), "2<Enter>Z9<Enter><F6>P<Enter>2<Enter><F10>5<Enter>y");

  TruckRecord changed = workedExampleTruck("Z9");
  changed.fuelPrice = 2;
  changed.annualFuelCost = 41600;
  const std::string expected = workedExampleTruck("A1").encode() + changed.encode();
  EXPECT_EQ(run.readFile("trucknum.dat"), expected);
  EXPECT_EQ(run.readFile("backup.dat"), expected);
  const FileFacts after = factsOf(run.pathOf("trucknum.dat"));
  EXPECT_EQ(after.inode, inode);
  EXPECT_EQ(after.links, 2u);
  EXPECT_FALSE(run.exists("del.dat"));
  EXPECT_TRUE(workFilesIn(run.path()).empty()) << workFilesIn(run.path()).front();
}

}  // namespace
}  // namespace lodewise::testing
