// The purge killed (SIGKILL) at many moments: trucknum.dat is always the
// old file or the new one, byte for byte, and never the new one together
// with a del.dat that would purge its renumbered records once more. Once the
// program has started again on the folder, the marks are purged or still
// marked, never lost, and no work file is left.

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "tui/deletion/deltruck_fixture.h"

extern char** environ;

namespace lodewise::testing {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRecords = 1000;
// As many kills as fit in a few seconds (fewer in a slow, sanitized build).
constexpr int kMostRuns = 500;
constexpr int kFewestRuns = 100;
constexpr auto kTimeForKills = std::chrono::seconds(6);

std::string numberOf(int n) { return "T" + std::to_string(10000 + n).substr(1); }

struct Files {
  std::string before;
  std::string list;
  std::string after;
};

// Every 7th truck, the first and the last, one of them twice.
Files purgeFiles() {
  Files files;
  for (int n = 1; n <= kRecords; ++n) {
    const std::string record = truck(numberOf(n)).encode();
    files.before += record;
    const bool marked = n % 7 == 0 || n == 1 || n == kRecords;
    if (marked) {
      files.list += std::to_string(n) + "\r\n";
    } else {
      files.after += record;
    }
  }
  files.list += "14\r\n";
  return files;
}

pid_t startPurge(const std::string& folder) {
  std::string program = LODEWISE_PURGE_CHILD;
  std::vector<char*> argv{program.data(), const_cast<char*>(folder.c_str()), nullptr};
  pid_t pid = 0;
  const int failed = ::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
  EXPECT_EQ(failed, 0) << "cannot start " << program;
  return failed == 0 ? pid : -1;
}

int waitFor(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return status;
}

int purgeToEnd(const std::string& folder) {
  const pid_t pid = startPurge(folder);
  if (pid < 0) return -1;
  const int status = waitFor(pid);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void prepare(const TempFolder& folder, const Files& files) {
  folder.writeFile("trucknum.dat", files.before);
  folder.writeFile("del.dat", files.list);
}

// The program started on the folder, where it finishes or undoes what the
// killed purge cut short, and stopped again at its main menu.
void startAgain(const TempFolder& folder) {
  FakePrinter printer;
  ProgramHarness program(folder.path(), printer);
  program.start();
  if (program.ended()) ADD_FAILURE() << "the next start ended: " << program.outcome().fatalReport;
}

// Every name in the folder but the program's own files.
std::vector<std::string> workFilesIn(const TempFolder& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
    const std::string name = entry.path().filename();
    if (name != "trucknum.dat" && name != "config.dat" && name != "del.dat") names.push_back(name);
  }
  return names;
}

TEST(PurgeKillTest, TruckFileIsTheOldOrTheNewOneAndTheMarksAreNeverLost) {
  const Files files = purgeFiles();

  // How long a whole purge takes here, so that the kills spread over it.
  std::vector<Clock::duration> times;
  for (int i = 0; i < 3; ++i) {
    TempFolder folder;
    prepare(folder, files);
    const auto start = Clock::now();
    ASSERT_EQ(purgeToEnd(folder.path()), 0);
    times.push_back(Clock::now() - start);
    ASSERT_EQ(folder.readFile("trucknum.dat"), files.after);
    ASSERT_FALSE(folder.exists("del.dat"));
  }
  std::sort(times.begin(), times.end());
  const auto whole = std::chrono::duration_cast<std::chrono::microseconds>(times[1]);
  // A run takes about two purges: the killed one and the one after it.
  const int runs = static_cast<int>(std::clamp<long long>(kTimeForKills / (2 * whole), kFewestRuns, kMostRuns));

  int old = 0, replaced = 0, setAside = 0, finished = 0;
  for (int run = 0; run < runs; ++run) {
    // From at once to about when the purge would have ended.
    const auto delay = whole * run / runs;
    SCOPED_TRACE("killed after " + std::to_string(delay.count()) + " us");
    TempFolder folder;
    prepare(folder, files);
    const pid_t pid = startPurge(folder.path());
    ASSERT_GT(pid, 0);
    std::this_thread::sleep_for(delay);
    ::kill(pid, SIGKILL);
    const int status = waitFor(pid);
    if (WIFEXITED(status)) ++finished;

    ASSERT_TRUE(folder.exists("trucknum.dat"));
    const std::string now = folder.readFile("trucknum.dat");
    if (now == files.after) {
      ++replaced;
      ASSERT_FALSE(folder.exists("del.dat")) << "the marks would be purged again from the new file";
    } else {
      ASSERT_EQ(now, files.before) << "trucknum.dat is neither the old file nor the new one (" << now.size()
                                   << " bytes)";
      ++old;
      // Killed while the list was set aside: the next start brings the marks back.
      if (!folder.exists("del.dat")) ++setAside;
    }

    startAgain(folder);
    EXPECT_EQ(workFilesIn(folder), std::vector<std::string>{}) << "left after the next start";
    ASSERT_TRUE(folder.exists("trucknum.dat"));
    const std::string recovered = folder.readFile("trucknum.dat");
    if (recovered == files.after) {
      ASSERT_EQ(now, files.after) << "the next start purged what the killed purge had not";
      ASSERT_FALSE(folder.exists("del.dat")) << "the marks would be purged again from the new file";
      continue;
    }
    ASSERT_EQ(recovered, files.before) << "after the next start trucknum.dat is neither the old file nor the new one";
    ASSERT_TRUE(folder.exists("del.dat")) << "the old file is back without its marks: they are lost";
    ASSERT_EQ(folder.readFile("del.dat"), files.list);
    // The next exit purges the same marks, over whatever the killed one left.
    ASSERT_EQ(purgeToEnd(folder.path()), 0);
    ASSERT_EQ(folder.readFile("trucknum.dat"), files.after);
    ASSERT_FALSE(folder.exists("del.dat"));
  }
  std::cout << "purge of " << kRecords << " records takes " << whole.count() << " us; of " << runs
            << " kills: " << old << " left the old file (" << setAside
            << " with the marks set aside, back at the next start), " << replaced << " the new one; " << finished
            << " ended before the kill\n";
  RecordProperty("oldFile", old);
  RecordProperty("newFile", replaced);
  RecordProperty("marksSetAside", setAside);
}

}  // namespace
}  // namespace lodewise::testing
