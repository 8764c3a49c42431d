// What the start and the exit read of the folder: each file once on the way
// to the first menu, the folder listed instead of each name looked for, and
// nothing opened that is not there.

#include <gtest/gtest.h>

#include <string>

#include "harness/fake_printer.h"
#include "harness/faulty_program.h"
#include "harness/temp_folder.h"
#include "harness/worked_example.h"

namespace lodewise::testing {
namespace {

TEST(StartUpReads, ConfigIsReadOnceToTheMenuAndAMissingListIsNeverOpened) {
  TempFolder folder;
  // Yellow on red: the menu shows what was read.
  std::string scheme(20, '\0');
  scheme[0] = 4;
  scheme[2] = 14;
  folder.writeFile("config.dat", scheme);
  FakePrinter printer;
  FaultyProgram program(folder.path(), printer);
  program.start();
  ASSERT_NE(program.row(9).find("MAIN MENU"), std::string::npos);
  EXPECT_EQ(program.coloursAt(9, 35), std::make_pair(14, 4));
  EXPECT_EQ(program.files().count(FileOp::readAt, "config.dat"), 1);
  // The folder was listed: nothing it lacks was looked for one by one.
  EXPECT_EQ(program.files().count(FileOp::exists), 0);

  // The exit with no list of marks, the usual case, asks nothing.
  program.press("5<Enter>");
  ASSERT_TRUE(program.ended());
  EXPECT_EQ(program.outcome().exitStatus, 0);
  EXPECT_EQ(program.files().count(FileOp::open, "del.dat"), 0);
}

TEST(StartUpReads, TheMenuIsOutBeforeTheTrucksAreReadAndTheyAreFoundAfter) {
  TempFolder folder;
  folder.writeFile("trucknum.dat", workedExampleTruck("A1").encode() + workedExampleTruck("T100").encode() +
                                       workedExampleTruck("Z9").encode());
  FakePrinter printer;
  FaultyProgram program(folder.path(), printer);
  int readsWhenMenuShown = -1;
  program.terminal().onPresent = [&](const Screen&) {
    if (readsWhenMenuShown < 0) readsWhenMenuShown = program.files().count(FileOp::readAt, "trucknum.dat");
  };
  program.start();
  ASSERT_NE(program.row(9).find("MAIN MENU"), std::string::npos);
  // One frame, the menu with its bar, and the trucks read after it.
  EXPECT_EQ(program.terminal().presents, 1);
  EXPECT_EQ(readsWhenMenuShown, 0);
  EXPECT_GE(program.files().count(FileOp::readAt, "trucknum.dat"), 1);

  // The index was built before the first key: a look-up finds every truck.
  for (const char* number : {"Z9", "A1", "T100"}) {
    SCOPED_TRACE(number);
    program.press(std::string("2<Enter>") + number + "<Enter>");
    EXPECT_EQ(program.textAt(3, 20, static_cast<int>(std::string_view(number).size())), number);
    program.press("<F10><F10>");
    ASSERT_NE(program.row(9).find("MAIN MENU"), std::string::npos);
  }
}

}  // namespace
}  // namespace lodewise::testing
