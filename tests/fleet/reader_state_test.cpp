// Every pass of a truck reader is of the one state the file had when the
// reader was made: a save of the full-screen program made between two runs
// (a purge that moves records up and cuts the file, a change in place, an
// append) never shows, the records a first pass numbered are the ones a
// second pass gives, and the save does not wait for the reader.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "fleet/stored_fleet.h"
#include "harness/data_lock_probe.h"
#include "harness/temp_folder.h"
#include "store/memory_file_system.h"

namespace lodewise::testing {
namespace {

constexpr int kRun = StoredTruckReader::kRecordsPerRun;
constexpr auto kSize = TruckRecord::kSize;

TruckRecord truckNumbered(int n) {
  TruckRecord record;
  record.truckNumber = "T" + std::to_string(n);
  record.milesPerWeek = static_cast<float>(n);
  record.fuelMileage = 6;
  record.fuelPrice = 4;
  return record;
}

// Records numbered T1..Tcount, record n with n miles a week.
std::string truckBytes(int count, int firstNumber = 1) {
  std::string bytes;
  for (int n = firstNumber; n < firstNumber + count; ++n) bytes += truckNumbered(n).encode();
  return bytes;
}

// A save as the full-screen program makes it, in place: the file's new bytes.
struct Save {
  std::string name;
  std::function<std::string(const std::string& before)> after;
};

void PrintTo(const Save& save, std::ostream* out) { *out << save.name; }

std::vector<Save> saves() {
  return {
      // Records 1 to 3 and a part of the second run purged: every later
      // record moves up, the file is cut shorter.
      {"purge in place",
       [](const std::string& before) {
         std::string after = before.substr(3 * kSize);
         after.erase(static_cast<std::size_t>(kRun) * kSize, 40 * kSize);
         return after;
       }},
      {"change in place",
       [](const std::string& before) {
         std::string after = before;
         const std::string changed = truckNumbered(99999).encode();
         after.replace(0, kSize, changed);
         after.replace(static_cast<std::size_t>(2 * kRun + 1) * kSize, kSize, changed);
         after.replace(after.size() - kSize, kSize, changed);
         return after;
       }},
      {"append", [](const std::string& before) { return before + truckBytes(30, 50000); }},
  };
}

void makeSave(FileSystem& files, const Save& save) {
  const auto file = files.open("trucknum.dat", OpenMode::readWriteCreate);
  const std::string before = file->readAt(0, static_cast<std::size_t>(file->size()));
  const std::string after = save.after(before);
  file->writeAt(0, after);
  file->truncate(after.size());
}

void expectSameTruck(const StoredTruck& got, const StoredTruck& wanted) {
  EXPECT_EQ(got.recordNumber, wanted.recordNumber);
  EXPECT_EQ(got.record, wanted.record) << "record " << wanted.recordNumber;
  EXPECT_EQ(got.markedForDeletion, wanted.markedForDeletion) << "record " << wanted.recordNumber;
}

class SaveBetweenRuns : public ::testing::TestWithParam<Save> {
 protected:
  void SetUp() override {
    files.put("trucknum.dat", truckBytes(3 * kRun + 7));
    files.put("del.dat", "2\r\n600\r\n");
    before = StoredFleet(files).readTrucks();
  }

  MemoryFileSystem files;
  std::vector<StoredTruck> before;
};

TEST_P(SaveBetweenRuns, NeverShowsInAPassOfRecordOrder) {
  StoredTruckReader trucks = StoredFleet(files).truckReader();
  std::vector<StoredTruck> seen;
  trucks.eachTruck([&](const StoredTruck& truck) {
    // After the first run was read, before the second is.
    if (seen.empty()) makeSave(files, GetParam());
    seen.push_back(truck);
  });
  ASSERT_EQ(seen.size(), before.size());
  for (std::size_t i = 0; i < seen.size(); ++i) expectSameTruck(seen[i], before[i]);
  // And a look-up made after the save finds the truck where it stood.
  const std::optional<StoredTruck> last = trucks.findTruck(before.back().record.truckNumber);
  ASSERT_TRUE(last.has_value());
  expectSameTruck(*last, before.back());
}

TEST_P(SaveBetweenRuns, NeverPutsAnotherTruckAtAPlaceAFirstPassNumbered) {
  // As fleet does: the numbers in a first pass (the save made inside it),
  // then the rows back by record number, from the last to the first.
  StoredTruckReader trucks = StoredFleet(files).truckReader();
  std::vector<int> order;
  trucks.eachNumber([&](int recordNumber, std::string_view) {
    if (order.empty()) makeSave(files, GetParam());
    order.insert(order.begin(), recordNumber);
  });
  ASSERT_EQ(static_cast<int>(order.size()), trucks.count());
  makeSave(files, GetParam());
  std::size_t at = 0;
  trucks.eachTruckAt(order, [&](const StoredTruck& truck) {
    ASSERT_LT(at, order.size());
    expectSameTruck(truck, before[static_cast<std::size_t>(order[at++] - 1)]);
  });
  EXPECT_EQ(at, before.size());
  double miles = 0;
  double milesBefore = 0;
  trucks.eachTruck([&](const StoredTruck& truck) { miles += truck.record.milesPerWeek; });
  for (const StoredTruck& truck : before) milesBefore += truck.record.milesPerWeek;
  EXPECT_EQ(miles, milesBefore);
}

INSTANTIATE_TEST_SUITE_P(Saves, SaveBetweenRuns, ::testing::ValuesIn(saves()),
                         [](const ::testing::TestParamInfo<Save>& param) {
                           std::string name = param.param.name;
                           std::replace(name.begin(), name.end(), ' ', '_');
                           return name;
                         });

TEST(ReaderState, AFileOfOneRunIsKeptInMemoryAndALongerOneCopiedWhereNoCopyCanBeMadeEveryTruckIsRead) {
  struct Case {
    int records;
    bool unnamedFiles;
    int copies;
  } cases[] = {{0, true, 0}, {kRun, true, 0}, {kRun + 1, true, 1}, {4 * kRun, true, 1}, {4 * kRun, false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.records) + " records" + (c.unnamedFiles ? "" : ", no unnamed file"));
    MemoryFileSystem files;
    files.put("trucknum.dat", truckBytes(c.records));
    files.refuseUnnamedFiles(!c.unnamedFiles);
    const std::vector<StoredTruck> before = StoredFleet(files).readTrucks();
    StoredTruckReader trucks = StoredFleet(files).truckReader();
    EXPECT_EQ(files.unnamedCopiesMade(), c.copies);
    // The in-memory files keep no locks: a save shows where the lock is held.
    if (c.unnamedFiles || c.records <= kRun) makeSave(files, saves().back());
    std::vector<StoredTruck> seen;
    trucks.eachTruck([&](const StoredTruck& truck) { seen.push_back(truck); });
    ASSERT_EQ(seen.size(), before.size());
    for (std::size_t i = 0; i < seen.size(); ++i) expectSameTruck(seen[i], before[i]);
  }
}

// The real files: the copy in $TMPDIR, the data lock on trucknum.dat.

// $TMPDIR for as long as this lives.
class TemporaryFolderSetTo {
 public:
  explicit TemporaryFolderSetTo(const std::string& folder) {
    if (const char* was = std::getenv("TMPDIR")) was_ = was;
    ::setenv("TMPDIR", folder.c_str(), 1);
  }
  ~TemporaryFolderSetTo() {
    if (was_) ::setenv("TMPDIR", was_->c_str(), 1);
    else ::unsetenv("TMPDIR");
  }
  TemporaryFolderSetTo(const TemporaryFolderSetTo&) = delete;
  TemporaryFolderSetTo& operator=(const TemporaryFolderSetTo&) = delete;

 private:
  std::optional<std::string> was_;
};

// The files this process has open in the folder, as /proc/self/fd names them.
std::vector<int> descriptorsInto(const std::string& folder) {
  std::vector<int> found;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code failed;
    const std::string target = std::filesystem::read_symlink(entry.path(), failed).string();
    if (!failed && target.starts_with(folder + "/")) found.push_back(std::stoi(entry.path().filename().string()));
  }
  return found;
}

TEST(ReaderState, ASaveTakesTheLockWhileAReaderOfACopyLivesAndWaitsOnlyWhereNoCopyCanBeMade) {
  TempFolder folder;
  TempFolder temporaries;
  const std::string purged = truckBytes(2 * kRun, 10);
  struct Case {
    std::string name;
    std::string tmpdir;  // $TMPDIR
    int records;
    StoredTruckReader::Passes passes;
    bool saveCanLock;
  } cases[] = {
      {"a copy", temporaries.path(), 3 * kRun, StoredTruckReader::Passes::severalPasses, true},
      {"one run, no copy needed", temporaries.path() + "/missing", kRun, StoredTruckReader::Passes::severalPasses,
       true},
      {"no temporary folder", temporaries.path() + "/missing", 3 * kRun, StoredTruckReader::Passes::severalPasses,
       false},
      {"a temporary folder that is a file", folder.pathOf("trucknum.dat"), 3 * kRun,
       StoredTruckReader::Passes::severalPasses, false},
      {"one pass", temporaries.path(), 3 * kRun, StoredTruckReader::Passes::onePass, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    folder.writeFile("trucknum.dat", truckBytes(c.records));
    const std::vector<StoredTruck> before = StoredFleet(folder.path()).readTrucks();
    const TemporaryFolderSetTo tmpdir(c.tmpdir);
    {
      StoredTruckReader trucks = StoredFleet(folder.path()).truckReader(c.passes);
      ASSERT_EQ(aSaveCanLock(folder.pathOf("trucknum.dat")), c.saveCanLock);
      if (c.saveCanLock) folder.writeFile("trucknum.dat", purged);
      std::vector<StoredTruck> seen;
      trucks.eachTruck([&](const StoredTruck& truck) { seen.push_back(truck); });
      ASSERT_EQ(seen.size(), before.size());
      for (std::size_t i = 0; i < seen.size(); ++i) expectSameTruck(seen[i], before[i]);
      EXPECT_EQ(aSaveCanLock(folder.pathOf("trucknum.dat")), c.saveCanLock);
    }
    EXPECT_TRUE(aSaveCanLock(folder.pathOf("trucknum.dat"))) << "the reader is gone, its lock with it";
  }
}

TEST(ReaderState, TheCopyHasNoNameAndCanBeGivenNone) {
  TempFolder folder;
  TempFolder temporaries;
  folder.writeFile("trucknum.dat", truckBytes(3 * kRun));
  const TemporaryFolderSetTo tmpdir(temporaries.path());
  {
    StoredTruckReader trucks = StoredFleet(folder.path()).truckReader();
    EXPECT_TRUE(std::filesystem::is_empty(temporaries.path()));
    const std::vector<int> copies = descriptorsInto(temporaries.path());
    ASSERT_EQ(copies.size(), 1u) << "the copy is open, in $TMPDIR";
    struct stat status {};
    ASSERT_EQ(::fstat(copies.front(), &status), 0);
    EXPECT_EQ(status.st_nlink, 0u);
    EXPECT_EQ(status.st_mode & 07777, 0600u);
    EXPECT_EQ(static_cast<std::uint64_t>(status.st_size), 3u * kRun * kSize);
    const std::string proc = "/proc/self/fd/" + std::to_string(copies.front());
    const std::string named = temporaries.pathOf("named");
    EXPECT_NE(::linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, named.c_str(), AT_SYMLINK_FOLLOW), 0);
    EXPECT_FALSE(std::filesystem::exists(named));
    EXPECT_EQ(trucks.count(), 3 * kRun);
  }
  EXPECT_TRUE(descriptorsInto(temporaries.path()).empty()) << "the copy goes with the reader";
}

}  // namespace
}  // namespace lodewise::testing
