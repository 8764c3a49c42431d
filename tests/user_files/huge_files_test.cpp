// Damaged files of any size cost bounded work: a truck file too large to be
// one is refused at the start with nothing touched; a huge config.dat has
// its record backed up and put back, the rest never read; and a huge
// del.dat is read piece by piece, in little memory.

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "cli/run_lodewise.h"
#include "store/journal.h"
#include "store/posix_file_system.h"
#include "user_files_fixture.h"

// Under AddressSanitizer freed memory waits in a quarantine before it is
// used again, which would count as memory the program holds: keep it small.
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __asan_default_options() { return "quarantine_size_mb=1"; }
#endif

namespace lodewise::testing {
namespace {

// The peak of the memory resident in this process so far, in kilobytes.
long peakResidentKilobytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.starts_with("VmHWM:")) return std::stol(line.substr(6));
  return -1;
}

// Runs `body` in a child process and gives how much its resident memory
// grew at the most while it ran, in kilobytes (-1 when the child failed).
long memoryGrowthOf(const std::function<void()>& body) {
  int report[2];
  if (::pipe(report) != 0) return -1;
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    const long before = peakResidentKilobytes();
    body();
    const long growth = ::testing::Test::HasFailure() ? -1 : peakResidentKilobytes() - before;
    if (::write(report[1], &growth, sizeof growth) != sizeof growth) ::_exit(2);
    std::fflush(nullptr);
    ::_exit(0);
  }
  ::close(report[1]);
  long growth = -1;
  if (::read(report[0], &growth, sizeof growth) != sizeof growth) growth = -1;
  ::close(report[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  return growth;
}

constexpr long kFewMegabytes = 12 * 1024;

TEST(HugeFilesTest, ATruckFileTooLargeToBeOneIsRefusedWithNothingTouched) {
  TempFolder folder;
  constexpr off_t kSize = 260LL * 1024 * 1024 * 1024;  // sparse: no disk is used
  {
    std::ofstream made(folder.pathOf("trucknum.dat"));
  }
  ASSERT_EQ(::truncate(folder.pathOf("trucknum.dat").c_str(), kSize), 0);
  FakePrinter printer;
  ProgramHarness program(folder.path(), printer);
  program.press("");
  EXPECT_EQ(program.row(2).substr(0, 36), "Out of memory in module LODEWISE at ");
  EXPECT_EQ(program.row(3).substr(0, 79),
            "trucknum.dat: too large to be a truck file (279172874240 bytes; at most 32767 r");
  program.press(" ");
  ASSERT_TRUE(program.ended());
  EXPECT_EQ(program.outcome().exitStatus, 1);
  EXPECT_NE(program.outcome().fatalReport.find("at most 32767 records of 118 bytes"), std::string::npos);
  const auto names = std::distance(std::filesystem::directory_iterator(folder.path()), {});
  EXPECT_EQ(names, 1) << "no file was made";
  EXPECT_EQ(std::filesystem::file_size(folder.pathOf("trucknum.dat")), static_cast<std::uintmax_t>(kSize));
}

TEST(HugeFilesTest, AHugeColourFileIsBackedUpAndPutBackInLittleMemory) {
  TempFolder folder;
  constexpr off_t kSize = 48LL * 1024 * 1024;
  folder.writeFile("config.dat", defaultColours());
  ASSERT_EQ(::truncate(folder.pathOf("config.dat").c_str(), kSize), 0);
  const long growth = memoryGrowthOf([&] {
    FakePrinter printer;
    ProgramHarness program(folder.path(), printer);
    program.press("3<Enter>");
    // The record, all that the visit can change; the rest is never copied.
    EXPECT_EQ(std::filesystem::file_size(folder.pathOf("CONFIG.BAK")), 20u);
    program.press("2<Enter>w<Enter><F9>");
    EXPECT_EQ(program.textAt(9, 36, 9), "MAIN MENU");
  });
  ASSERT_GE(growth, 0) << "the run failed";
  EXPECT_LT(growth, kFewMegabytes) << "the colour screen took " << growth << " kB for a " << kSize << "-byte file";
  EXPECT_EQ(folder.readFile("config.dat").substr(0, 20), defaultColours());
  EXPECT_EQ(std::filesystem::file_size(folder.pathOf("config.dat")), static_cast<std::uintmax_t>(kSize));
  EXPECT_FALSE(folder.exists("CONFIG.BAK"));
}

TEST(HugeFilesTest, AHugeMarkListIsReadInLittleMemory) {
  TempFolder folder;
  folder.writeFile("trucknum.dat", threeTrucks());
  {
    std::ofstream list(folder.pathOf("del.dat"), std::ios::binary);
    const std::string lines = [] {
      std::string text;
      for (int i = 0; i < 1000; ++i) text += "3\r\n";
      return text;
    }();
    for (int i = 0; i < 5000; ++i) list << lines;  // 15 MB of one mark
  }
  const long growth = memoryGrowthOf([&] {
    FakePrinter printer;
    ProgramHarness program(folder.path(), printer);
    program.press("5<Enter>");
    EXPECT_EQ(program.textAt(3, 27, 27), "Delete marked records (y/n)");
    program.press("y");
    EXPECT_TRUE(program.ended());
  });
  ASSERT_GE(growth, 0) << "the run failed";
  EXPECT_LT(growth, kFewMegabytes) << "the exit took " << growth << " kB for 15 MB of marks";
  EXPECT_EQ(folder.readFile("trucknum.dat"), truckFileOf({"A1", "T100"}));
  EXPECT_FALSE(folder.exists("del.dat"));
}

// How long a command of the real binary takes, and what it said.
struct TimedRun {
  ProcessResult result;
  double seconds = 0;
};

TimedRun timed(const std::vector<std::string>& arguments) {
  const auto start = std::chrono::steady_clock::now();
  TimedRun run;
  run.result = runLodewise(arguments);
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return run;
}

// Rows 2 to 4 as one text, for the start's notice about a file it refused.
std::string noticeOf(const ProgramHarness& program) {
  std::string text;
  for (int r = 2; r <= 4; ++r) {
    std::string row = program.row(r);
    row.erase(0, row.find_first_not_of(' '));
    row.erase(row.find_last_not_of(' ') + 1);
    if (!row.empty()) text += (text.empty() ? "" : " ") + row;
  }
  return text;
}

constexpr double kBoundedSeconds = 1.0;

struct Crash {};

// A journal whose header claims more than a truck file can hold, as a save
// of the program's would write it: the file was made that long (sparse)
// for the save, and given its five trucks back afterwards.
TEST(HugeFilesTest, AJournalThatClaimsMoreThanATruckFileHoldsIsRefusedAndNothingWritten) {
  struct Case {
    const char* name;
    off_t sizeThen;
    std::uint64_t offset;
    std::string says;
  };
  const Case cases[] = {
      {"an old size of 1.18 GB", 1'180'000'000, 0,
       "trucknum.dat-journal: damaged: it says trucknum.dat was 1180000000 bytes long, more than it can be: it was "
       "not used; remove it"},
      {"saved bytes past the largest truck file", 5'000'000, 4'500'000,
       "trucknum.dat-journal: damaged: it holds bytes from 4500000 to 4500118, past what a save of trucknum.dat can "
       "change: it was not used; remove it"},
  };
  const std::string trucks = truckFileOf({"A1", "B2", "C3", "D4", "E5"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    folder.writeFile("trucknum.dat", trucks);
    ASSERT_EQ(::truncate(folder.pathOf("trucknum.dat").c_str(), c.sizeThen), 0);
    {
      PosixFileSystem files(folder.path());
      const auto data = files.open("trucknum.dat", OpenMode::readWriteCreate);
      FileChange change = overwriteWith(c.offset, workedExampleTruck("OTHER").encode(), data->size());
      change.onceJournalled = [] { throw Crash{}; };
      EXPECT_THROW(changeUnderJournal(files, *data, "trucknum.dat", change), Crash);
    }
    ASSERT_EQ(::truncate(folder.pathOf("trucknum.dat").c_str(), static_cast<off_t>(trucks.size())), 0);
    const std::string journal = folder.readFile("trucknum.dat-journal");

    const TimedRun fleet = timed({"-C", folder.path(), "fleet", "--format", "csv"});
    EXPECT_EQ(fleet.result.status, 0) << fleet.result.err;
    EXPECT_EQ(fleet.result.err, "lodewise: " + c.says + "\n");
    EXPECT_NE(fleet.result.out.find("truck,E5,"), std::string::npos) << fleet.result.out;
    EXPECT_LT(fleet.seconds, kBoundedSeconds);

    FakePrinter printer;
    ProgramHarness program(folder.path(), printer);
    program.press("");
    EXPECT_EQ(noticeOf(program), c.says + " (press any key)");
    program.press(" 1<Enter>NEW1<Enter>" + figureAnswers(workedExampleTruck("NEW1")) + "<F10>");
    EXPECT_EQ(program.textAt(4, 7, 48), ("Save failed: " + c.says).substr(0, 48));
    EXPECT_EQ(folder.readFile("trucknum.dat"), trucks);
    EXPECT_EQ(folder.readFile("trucknum.dat-journal"), journal);
  }
}

// del.dat is read no further than a list of marks can be: a 2 GiB one is
// no list lodewise made. The commands say so at once and show no marks;
// the program says so at the start and at the exit, and leaves it.
TEST(HugeFilesTest, AListOfMarksTooLargeToBeOneIsToldAtOnceAndKept) {
  TempFolder folder;
  folder.writeFile("trucknum.dat", threeTrucks());
  constexpr off_t kSize = 2LL * 1024 * 1024 * 1024;
  folder.writeFile("del.dat", "2\r\n");
  ASSERT_EQ(::truncate(folder.pathOf("del.dat").c_str(), kSize), 0);
  const std::string says =
      "del.dat: too large to be a list of marks (2147483648 bytes; at most 16777216): it was not used; remove it";

  const TimedRun fleet = timed({"-C", folder.path(), "fleet", "--format", "csv"});
  EXPECT_EQ(fleet.result.status, 0) << fleet.result.err;
  EXPECT_EQ(fleet.result.err, "lodewise: " + says + "\n");
  EXPECT_EQ(fleet.result.out.find(",true,"), std::string::npos) << fleet.result.out;
  EXPECT_LT(fleet.seconds, kBoundedSeconds);

  FakePrinter printer;
  ProgramHarness program(folder.path(), printer);
  program.press("");
  EXPECT_EQ(noticeOf(program), says + " (press any key)");
  program.press(" 5<Enter>");
  EXPECT_NE(program.row(3).find("del.dat: too large to be a list of marks"), std::string::npos) << program.row(3);
  program.press(" ");
  program.press(" ");
  ASSERT_TRUE(program.ended());
  EXPECT_EQ(std::filesystem::file_size(folder.pathOf("del.dat")), static_cast<std::uintmax_t>(kSize));
  EXPECT_EQ(folder.readFile("trucknum.dat"), threeTrucks());
}

// The colour screen of a 1 GiB config.dat backs up and puts back its record
// and nothing else, at once: the file keeps every byte.
TEST(HugeFilesTest, AGigabyteColourFileCostsTheColourScreenARecord) {
  TempFolder folder;
  constexpr off_t kSize = 1LL << 30;
  folder.writeFile("config.dat", defaultColours() + "the rest of a file that is not lodewise's");
  ASSERT_EQ(::truncate(folder.pathOf("config.dat").c_str(), kSize), 0);
  FakePrinter printer;
  ProgramHarness program(folder.path(), printer);
  const auto start = std::chrono::steady_clock::now();
  program.press("3<Enter>");
  EXPECT_EQ(folder.readFile("CONFIG.BAK"), defaultColours());
  program.press("2<Enter>w<Enter><F9>");
  EXPECT_EQ(program.textAt(9, 36, 9), "MAIN MENU");
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), kBoundedSeconds);
  EXPECT_FALSE(folder.exists("CONFIG.BAK"));
  EXPECT_EQ(std::filesystem::file_size(folder.pathOf("config.dat")), static_cast<std::uintmax_t>(kSize));
  std::ifstream config(folder.pathOf("config.dat"), std::ios::binary);
  const std::string written = defaultColours() + "the rest of a file that is not lodewise's";
  std::string head(written.size(), '\0');
  config.read(head.data(), static_cast<std::streamsize>(head.size()));
  EXPECT_EQ(head, written);
}

}  // namespace
}  // namespace lodewise::testing
