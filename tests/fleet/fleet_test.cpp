/*
 * Runs a fleet over real files in a temporary folder: trucks are added, found, changed, marked and
 * purged, and some file operations are made to fail on the way. What one fleet saved is then
 * checked through a second fleet or through StoredFleet, which read the same folder afresh. Record
 * numbers count from 1 in the order of adding while the list goes by truck number, so several
 * tests add trucks out of order to keep the two apart.
 */
#include "fleet/fleet.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "fleet/stored_fleet.h"
#include "harness/error_raised_by.h"
#include "harness/faulty_file_system.h"
#include "harness/temp_folder.h"
#include "store/deletion_list.h"
#include "store/posix_file_system.h"

namespace lodewise::testing {
namespace {

// All miles are loaded ones, and the fuel mileage is not zero because the fuel cost per mile is
// worked out by dividing by it.
TruckRecord truck(std::string_view number, float milesPerWeek = 2000) {
  TruckRecord record;
  record.setTruckNumber(number);
  record.milesPerWeek = milesPerWeek;
  record.loadedMilesPerWeek = milesPerWeek;
  record.fuelMileage = 6;
  record.fuelPrice = 4;
  return record;
}

class FleetTest : public ::testing::Test {
 protected:
  // A fleet over the folder as a run of the program opens it.
  Fleet opened() {
    // The fleet and its truck file both go through the faulty wrapper, so a fault set after
    // opening still reaches them.
    Fleet fleet(files, TruckFile(files));
    fleet.load();
    return fleet;
  }

  std::vector<std::string> listedNumbers(Fleet& fleet) {
    std::vector<std::string> numbers;
    for (const TruckListLine& line : fleet.list(fleet.marks()).lines) numbers.push_back(line.figures.truckNumber);
    return numbers;
  }

  // Members are built top down, each from the one above it, and go in reverse order, so the folder
  // outlives both file systems.
  TempFolder folder;
  PosixFileSystem posix{folder.path()};
  FaultyFileSystem files{posix};
};

TEST_F(FleetTest, AddedTrucksAreFoundByTheirStoredNumberAndListedByNumber) {
  {
    Fleet fleet = opened();
    for (const char* number : {"T300", "T100", "T200"}) fleet.add(truck(number));
    EXPECT_EQ(fleet.count(), 3);
    EXPECT_EQ(listedNumbers(fleet), (std::vector<std::string>{"T100", "T200", "T300"}));
  }
  // Found the same by a later run, which indexes the file afresh.
  Fleet fleet = opened();
  // T300 was added first and so is record 1, though the list puts it last.
  const struct {
    std::string_view typed;
    std::optional<int> recordNumber;
  } cases[] = {
      {"T100", 2}, {"T300", 1}, {"T200   ", 3},  // trailing blanks are the file's padding
      {"t100", std::nullopt}, {" T100", std::nullopt},  // letter case and leading blanks count
      {"T10", std::nullopt}, {"", std::nullopt},
  };
  for (const auto& c : cases) {
    TruckRecord found;
    EXPECT_EQ(fleet.find(c.typed, found), c.recordNumber) << "'" << c.typed << "'";
    if (c.recordNumber) {
      EXPECT_EQ(found, fleet.read(*c.recordNumber)) << c.typed;
    }
  }
}

TEST_F(FleetTest, AChangeIsSavedInPlaceAndAFailedAddChangesNothingTheFleetKnows) {
  Fleet fleet = opened();
  fleet.add(truck("T1"));
  fleet.add(truck("T2"));
  fleet.change(truck("T1", 2500), 1);
  EXPECT_EQ(fleet.read(1).milesPerWeek, 2500);

  // The fault hits only writes to the truck file, so the add fails while reading still works.
  files.failEvery(FileOp::writeAt, err::diskFull, "trucknum.dat");
  EXPECT_EQ(errorRaisedBy([&] { fleet.add(truck("T3")); }), err::diskFull);
  files.clearFaults();
  TruckRecord found;
  EXPECT_EQ(fleet.count(), 2);
  EXPECT_EQ(fleet.find("T3", found), std::nullopt);
  EXPECT_EQ(listedNumbers(fleet), (std::vector<std::string>{"T1", "T2"}));

  // The next truck takes the record after the last one on the disk.
  fleet.add(truck("T4"));
  // Record 3, not 4: the failed T3 used up no number.
  EXPECT_EQ(fleet.find("T4", found), 3);
  EXPECT_EQ(opened().count(), 3);
}

TEST_F(FleetTest, TheFullScreenProgramAndTheCommandsSeeTheSameTrucksAndMarks) {
  Fleet fleet = opened();
  for (const char* number : {"T3", "T1", "T2"}) fleet.add(truck(number));
  EXPECT_FALSE(fleet.hasMarks());
  // Marks are indexed by record number, so three trucks need four entries and entry 0 stands for
  // no truck.
  EXPECT_EQ(fleet.marks(), (std::vector<bool>{false, false, false, false}));

  fleet.mark(3);
  EXPECT_TRUE(fleet.hasMarks());
  const TruckList list = fleet.list(fleet.marks());
  ASSERT_EQ(list.lines.size(), 3u);
  // Record 3 holds T2, which is the second line once sorted.
  EXPECT_EQ(list.lines[1].figures.truckNumber, "T2");
  EXPECT_TRUE(list.lines[1].marked);
  EXPECT_FALSE(list.lines[0].marked);

  const std::vector<StoredTruck> stored = StoredFleet(folder.path()).readTrucks();
  ASSERT_EQ(stored.size(), 3u);
  for (std::size_t i = 0; i < stored.size(); ++i) {
    EXPECT_EQ(stored[i].recordNumber, static_cast<int>(i) + 1);
    EXPECT_EQ(stored[i].record, fleet.read(static_cast<int>(i) + 1));
    EXPECT_EQ(stored[i].markedForDeletion, i == 2);
  }
  const StoredTruck* found = findStoredTruck(stored, "T2  ");
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->recordNumber, 3);
  EXPECT_EQ(findStoredTruck(stored, "t2"), nullptr);
  EXPECT_EQ(findStoredTruck(stored, "  "), nullptr);

  const PurgeResult purged = fleet.purge();
  EXPECT_EQ(purged.recordsBefore, 3);
  EXPECT_EQ(purged.recordsAfter, 2);
  // A list left behind would still name record 3, and so mark whichever truck is added there next.
  EXPECT_FALSE(posix.exists(kDeletionListName));
  const std::vector<StoredTruck> after = StoredFleet(folder.path()).readTrucks();
  ASSERT_EQ(after.size(), 2u);
  // The purge closes the gap and keeps the file's order, T3 before T1.
  EXPECT_EQ(after[0].record.truckNumber, "T3");
  EXPECT_EQ(after[1].record.truckNumber, "T1");
}

TEST_F(FleetTest, MarksThatCannotBeReadAreUnknownToTheListAndRaisedForTheCommands) {
  Fleet fleet = opened();
  fleet.add(truck("T1"));
  fleet.mark(1);
  files.failEvery(FileOp::readAt, err::deviceIoError, "del.dat");
  // No value at all, rather than a row of false, keeps unread marks from passing as no marks.
  EXPECT_EQ(fleet.marks(), std::nullopt);
  EXPECT_FALSE(fleet.list(fleet.marks()).marksKnown);
  EXPECT_EQ(errorRaisedBy([&] { deletionMarksOf(files, 1); }), err::deviceIoError);
  files.clearFaults();
  EXPECT_EQ(deletionMarksOf(files, 1), (std::vector<bool>{false, true}));
}

TEST_F(FleetTest, AMarkIsRefusedWhenThePurgeCouldNotActOnIt) {
  Fleet fleet = opened();
  fleet.add(truck("T1"));
  // Moved away while the program runs: the purge would write to nothing.
  std::filesystem::rename(folder.pathOf("trucknum.dat"), folder.pathOf("moved.dat"));
  EXPECT_EQ(errorRaisedBy([&] { fleet.mark(1); }), err::pathFileAccessError);
  // A refused mark leaves no deletion list behind for a later purge to act on.
  EXPECT_FALSE(posix.exists(kDeletionListName));
}

}  // namespace
}  // namespace lodewise::testing
