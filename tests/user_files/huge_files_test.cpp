// Damaged files of any size cost bounded work: a truck file too large to be
// one is refused at the start with nothing touched; a huge config.dat has
// its record backed up and put back, the rest never read; and a huge
// del.dat is read piece by piece, in little memory.

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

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

}  // namespace
}  // namespace lodewise::testing
