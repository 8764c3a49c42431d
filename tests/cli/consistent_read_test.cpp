// The commands that only read never see half a save: they wait while the
// full-screen program's save holds the file, and read a file that a crash
// left in the middle of a save as it was before that save, without writing
// anything themselves.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <future>
#include <thread>

#include "cli/run_lodewise.h"
#include "cli/small_fleet.h"
#include "store/journal.h"
#include "store/posix_file_system.h"
#include "harness/temp_folder.h"

namespace lodewise::testing {
namespace {

// Whether /proc/locks shows a process waiting for a lock on the file.
bool someoneWaitsFor(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return false;
  const std::string inode = ":" + std::to_string(status.st_ino) + " ";
  std::ifstream locks("/proc/locks");
  std::string line;
  while (std::getline(locks, line))
    if (line.find(" -> ") != std::string::npos && line.find(inode) != std::string::npos) return true;
  return false;
}

std::string exportOf(const std::string& folder) { return runLodewise({"-C", folder, "export"}).out; }

TEST(ConsistentRead, AReaderWaitsWhileASaveIsInProgress) {
  TempFolder folder;
  writeSmallFleet(folder);
  TempFolder expected;
  writeSmallFleet(expected);
  const std::string changed = workedExampleTruck("NEW-1").encode();
  {
    std::string bytes = expected.readFile("trucknum.dat");
    bytes.replace(0, changed.size(), changed);
    expected.writeFile("trucknum.dat", bytes);
  }

  PosixFileSystem files(folder.path());
  const auto trucks = files.open("trucknum.dat", OpenMode::readWriteCreate);
  // A save in progress: the lock held, half the record written.
  trucks->lockData(DataLock::exclusive);
  trucks->writeAt(0, std::string_view{changed}.substr(0, 50));
  auto reader = std::async(std::launch::async, [&] { return exportOf(folder.path()); });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!someoneWaitsFor(folder.pathOf("trucknum.dat")) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_TRUE(someoneWaitsFor(folder.pathOf("trucknum.dat"))) << "the reader did not wait for the save";
  trucks->writeAt(0, changed);
  trucks->unlockData();
  EXPECT_EQ(reader.get(), exportOf(expected.path()));
}

// Stands for the process dying at that moment.
struct Crash {};

TEST(ConsistentRead, AReaderSeesASaveThatACrashCutShortAsBeforeIt) {
  TempFolder folder;
  writeSmallFleet(folder);
  const std::string before = folder.readFile("trucknum.dat");
  const std::string exported = exportOf(folder.path());
  {
    PosixFileSystem files(folder.path());
    const auto trucks = files.open("trucknum.dat", OpenMode::readWriteCreate);
    const std::string changed = workedExampleTruck("NEW-1").encode();
    FileChange change = overwriteWith(TruckRecord::kSize, changed, trucks->size());
    change.onceJournalled = [&] {
      trucks->writeAt(TruckRecord::kSize, std::string_view{changed}.substr(0, 70));
      throw Crash{};
    };
    EXPECT_THROW(changeUnderJournal(files, *trucks, "trucknum.dat", change), Crash);
  }
  const std::string torn = folder.readFile("trucknum.dat");
  ASSERT_NE(torn, before);
  EXPECT_EQ(exportOf(folder.path()), exported);
  EXPECT_EQ(folder.readFile("trucknum.dat"), torn) << "a reader writes nothing";
  EXPECT_TRUE(folder.exists("trucknum.dat-journal")) << "the next start of the program rolls it back";
}

}  // namespace
}  // namespace lodewise::testing
