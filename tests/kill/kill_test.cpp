// Every save of the program killed with SIGKILL at moments spread from just
// before its key to just after the save is over. The save runs in a child
// process (kill_child) over a real folder, every file operation slowed a
// little so that the kills fall between each two of its steps. After each
// kill:
// - every data file is as before the key or as after a save that was not
//   killed, byte for byte, or it has its journal beside it to undo it;
// - once the program has started again on the folder (and finished or
//   undone what was cut short), every data file is as before or as after,
//   one that had its journal as before; the purge's marks are purged
//   (trucknum.dat as after, no del.dat) or still marked (trucknum.dat and
//   del.dat as before); no work file remains; a second name of trucknum.dat
//   still names the same file.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "harness/fake_printer.h"
#include "harness/program_harness.h"
#include "harness/temp_folder.h"
#include "kill/kill_paths.h"

extern char** environ;

namespace lodewise::testing {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::microseconds;

constexpr int kKills = 220;
// Each file operation of the save waits this long first. Unslowed, a save is
// a few syncs with next to nothing between them, and the kills would almost
// all fall inside the slowest one.
constexpr microseconds kPause{250};
constexpr auto kDeadline = std::chrono::seconds(60);

// A descriptor of the test's own, far from 3 and 4, closed on exec.
int movedAway(int fd) {
  const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 10);
  ::close(fd);
  return moved;
}

// kill_child running one saving path; see kill_paths.h for how they talk.
class SavingChild {
 public:
  SavingChild(const std::string& folder, const std::string& path) {
    // A child killed before it reads its byte must not take the test with it.
    ::signal(SIGPIPE, SIG_IGN);
    int toTest[2];
    int toChild[2];
    if (::pipe2(toTest, O_CLOEXEC) != 0 || ::pipe2(toChild, O_CLOEXEC) != 0) {
      ADD_FAILURE() << "no pipe: " << std::strerror(errno);
      return;
    }
    fromChild_ = movedAway(toTest[0]);
    const int childWrites = movedAway(toTest[1]);
    const int childReads = movedAway(toChild[0]);
    toChild_ = movedAway(toChild[1]);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, childWrites, kToTestDescriptor);
    posix_spawn_file_actions_adddup2(&actions, childReads, kFromTestDescriptor);
    std::string program = LODEWISE_KILL_CHILD;
    std::string pathName = path;
    std::string folderName = folder;
    std::string pause = std::to_string(kPause.count());
    std::vector<char*> argv{program.data(), folderName.data(), pathName.data(), pause.data(), nullptr};
    const int failed = ::posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(childWrites);
    ::close(childReads);
    if (failed != 0) {
      ADD_FAILURE() << "cannot start " << program << ": " << std::strerror(failed);
      pid_ = -1;
    }
  }
  ~SavingChild() {
    if (pid_ > 0) kill();
    ::close(fromChild_);
    if (toChild_ >= 0) ::close(toChild_);
  }
  SavingChild(const SavingChild&) = delete;
  SavingChild& operator=(const SavingChild&) = delete;

  // Waits (up to the deadline) for the child to report `what`.
  bool awaitReport(char what) {
    const auto end = Clock::now() + kDeadline;
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
      if (left.count() <= 0) return false;
      pollfd wanted{fromChild_, POLLIN, 0};
      const int ready = ::poll(&wanted, 1, static_cast<int>(left.count()));
      if (ready < 0 && errno == EINTR) continue;
      if (ready <= 0) return false;
      char byte = 0;
      if (::read(fromChild_, &byte, 1) != 1) return false;
      if (byte == what) return true;
    }
  }
  // Whether the child has reported `what` by now, without waiting.
  bool hasReported(char what) {
    pollfd wanted{fromChild_, POLLIN, 0};
    char byte = 0;
    while (::poll(&wanted, 1, 0) == 1 && ::read(fromChild_, &byte, 1) == 1)
      if (byte == what) return true;
    return false;
  }
  void goOn() {
    if (::write(toChild_, &kGoOn, 1) != 1) ADD_FAILURE() << "the child is gone: " << std::strerror(errno);
  }
  void kill() {
    ::kill(pid_, SIGKILL);
    waitForIt();
  }
  // Lets the child end; its exit status, or -1 when it did not exit.
  int finish() {
    ::close(toChild_);
    toChild_ = -1;
    const int status = waitForIt();
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  int waitForIt() {
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    return status;
  }

  pid_t pid_ = -1;
  int fromChild_ = -1;
  int toChild_ = -1;
};

std::optional<std::string> fileIn(const Folder& files, const std::string& name) {
  const auto found = files.find(name);
  if (found == files.end()) return std::nullopt;
  return found->second;
}

std::string describe(const std::optional<std::string>& bytes) {
  return bytes ? std::to_string(bytes->size()) + " bytes" : "absent";
}

Folder only(const Folder& files, const std::vector<std::string>& names) {
  Folder kept;
  for (const std::string& name : names)
    if (const auto bytes = fileIn(files, name)) kept.emplace(name, *bytes);
  return kept;
}

// The journal that undoes a cut-short save of the named data file.
std::string journalOf(const KillPath& kill, const std::string& name) {
  return (name == kill.secondName ? std::string{"trucknum.dat"} : name) + "-journal";
}

// What a cut-short save or purge leaves for the next start to finish or undo.
bool isRecoveryFile(const std::string& name) {
  return name.ends_with("-journal") || name == "trucknum.bak" || name == "del.bak";
}

// Every name in the folder, whatever it is.
std::vector<std::string> namesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// trucknum.dat and its second name are still one file.
void expectOneFile(const std::string& folder, const KillPath& kill) {
  if (kill.secondName.empty()) return;
  struct stat first {};
  struct stat second {};
  const bool both = ::stat((folder + "/trucknum.dat").c_str(), &first) == 0 &&
                    ::stat((folder + "/" + kill.secondName).c_str(), &second) == 0;
  EXPECT_TRUE(both && first.st_ino == second.st_ino && first.st_dev == second.st_dev)
      << "trucknum.dat and " << kill.secondName << " are no longer one file";
}

// A run of the program that starts on the folder and stops at its main menu.
void startAgain(const std::string& folder) {
  FakePrinter printer;
  ProgramHarness program(folder, printer);
  program.start();
  std::string screen;
  for (int row = 1; row <= 25; ++row) screen += program.row(row) + "\n";
  if (program.ended()) {
    ADD_FAILURE() << "the next start ended with status " << program.outcome().exitStatus << ": "
                  << program.outcome().fatalReport;
  } else {
    EXPECT_NE(screen.find("MAIN MENU"), std::string::npos) << "the next start did not reach the main menu:\n"
                                                           << screen;
  }
}

// The path's save run to its end with nothing killed.
struct WholeSave {
  Folder before;
  Folder after;
  Clock::duration length{};
};

WholeSave saveToTheEnd(const KillPath& kill) {
  WholeSave save;
  TempFolder folder;
  prepareFolder(folder.path(), kill);
  SavingChild child(folder.path(), kill.path.name);
  EXPECT_TRUE(child.awaitReport(kAtSavingKey)) << "the child did not reach the saving key";
  save.before = readFolder(folder.path());
  const auto start = Clock::now();
  child.goOn();
  EXPECT_TRUE(child.awaitReport(kSaveOver)) << "the child did not finish the save";
  save.length = Clock::now() - start;
  save.after = readFolder(folder.path());
  expectOneFile(folder.path(), kill);
  EXPECT_EQ(child.finish(), 0) << "the child did not end well";
  return save;
}

struct Tally {
  int kills = 0;
  int beforeTheKey = 0;
  int afterTheSave = 0;
  int leftBefore = 0;
  int leftAfter = 0;
  // A journal or the purge's work files were there for the next start.
  int recovered = 0;
  // A data file was already changed, its journal beside it; `torn`: it was
  // neither as before nor as after.
  int changedUnderJournal = 0;
  int tornUnderJournal = 0;
  // count.dat, CONFIG.BAK or the work file of a whole-file write was there.
  int otherWorkFiles = 0;
};

class KillTest : public ::testing::TestWithParam<KillPath> {};

TEST_P(KillTest, EveryFileIsBeforeOrAfterAndTheNextStartFinishesOrUndoesTheSave) {
  const KillPath& kill = GetParam();
  const SavingPath& path = kill.path;
  const std::vector<std::string> dataNames = kill.dataNames();
  const auto started = Clock::now();

  // The save in this process, over the same start files: the child's save
  // must give the same data files, or it does not drive the save at all.
  const Reference inProcess = referenceRun(path);

  std::vector<WholeSave> saves;
  for (int i = 0; i < 3; ++i) saves.push_back(saveToTheEnd(kill));
  ASSERT_FALSE(HasFailure());
  const Folder& before = saves.front().before;
  const Folder& after = saves.front().after;
  for (const WholeSave& save : saves) {
    ASSERT_EQ(only(save.before, dataNames), only(before, dataNames));
    ASSERT_EQ(only(save.after, dataNames), only(after, dataNames));
  }
  ASSERT_EQ(dataFiles(before), dataFiles(inProcess.before));
  ASSERT_EQ(dataFiles(after), dataFiles(inProcess.after.files));
  if (!kill.secondName.empty()) {
    // Saved in place: the second name has the new content too.
    ASSERT_EQ(fileIn(after, kill.secondName), fileIn(after, "trucknum.dat"));
  }
  ASSERT_NE(before, after) << "the key changes nothing in the folder";
  std::sort(saves.begin(), saves.end(),
            [](const WholeSave& a, const WholeSave& b) { return a.length < b.length; });
  const auto length = std::chrono::duration_cast<microseconds>(saves[1].length);
  const bool dataChange = only(before, dataNames) != only(after, dataNames);

  Tally tally;
  for (int run = 0; run < kKills && !HasFailure(); ++run) {
    // From a twentieth of the save's length before its key to a tenth after its end.
    const auto at = -length / 20 + length * 23 / 20 * run / (kKills - 1);
    SCOPED_TRACE("killed " + std::to_string(at.count()) + " us after the key (the save takes " +
                 std::to_string(length.count()) + " us)");
    TempFolder folder;
    prepareFolder(folder.path(), kill);
    bool over = false;
    bool changedUnderJournal = false;
    bool tornUnderJournal = false;
    {
      SavingChild child(folder.path(), path.name);
      ASSERT_TRUE(child.awaitReport(kAtSavingKey)) << "the child did not reach the saving key";
      if (at.count() >= 0) {
        child.goOn();
        std::this_thread::sleep_for(at);
      } else {
        ++tally.beforeTheKey;
      }
      child.kill();
      over = child.hasReported(kSaveOver);
    }
    ++tally.kills;
    if (over) ++tally.afterTheSave;

    const Folder killed = readFolder(folder.path());
    // The data files whose journal is there: the next start must undo their save.
    std::vector<std::string> journalled;
    for (const std::string& name : dataNames) {
      const auto now = fileIn(killed, name);
      const bool whole = now == fileIn(before, name) || now == fileIn(after, name);
      const std::string journal = journalOf(kill, name);
      if (killed.contains(journal)) {
        journalled.push_back(name);
        changedUnderJournal = changedUnderJournal || now != fileIn(before, name);
        tornUnderJournal = tornUnderJournal || !whole;
        continue;
      }
      EXPECT_TRUE(whole) << name << " is " << describe(now) << ", neither as before ("
                         << describe(fileIn(before, name)) << ") nor as after a save ("
                         << describe(fileIn(after, name)) << "), and " << journal << " is not there to undo it";
    }
    expectOneFile(folder.path(), kill);
    const auto isData = [&](const std::string& name) {
      return std::find(dataNames.begin(), dataNames.end(), name) != dataNames.end();
    };
    bool recovery = false;
    bool otherWork = false;
    for (const auto& file : killed) {
      if (isRecoveryFile(file.first)) recovery = true;
      else if (!isData(file.first)) otherWork = true;
    }

    startAgain(folder.path());
    const Folder recovered = readFolder(folder.path());
    for (const std::string& name : dataNames) {
      const auto now = fileIn(recovered, name);
      const auto was = fileIn(before, name);
      if (std::find(journalled.begin(), journalled.end(), name) != journalled.end()) {
        EXPECT_TRUE(now == was) << name << " had its journal, but after the next start it is " << describe(now)
                                << ", not as before (" << describe(was) << ")";
      } else {
        EXPECT_TRUE(now == was || now == fileIn(after, name))
            << "after the next start " << name << " is " << describe(now) << ", neither as before ("
            << describe(was) << ") nor as after a save (" << describe(fileIn(after, name)) << ")";
      }
    }
    if (path.endsProgram) {
      const bool purged =
          fileIn(recovered, "trucknum.dat") == fileIn(after, "trucknum.dat") && !recovered.contains("del.dat");
      const bool stillMarked = fileIn(recovered, "trucknum.dat") == fileIn(before, "trucknum.dat") &&
                               fileIn(recovered, "del.dat") == fileIn(before, "del.dat");
      EXPECT_TRUE(purged || stillMarked) << "after the next start the marks are neither purged nor still marked: "
                                         << "trucknum.dat is " << describe(fileIn(recovered, "trucknum.dat"))
                                         << " (as after: " << (fileIn(recovered, "trucknum.dat") == fileIn(after, "trucknum.dat"))
                                         << "), del.dat " << describe(fileIn(recovered, "del.dat"));
    }
    for (const std::string& name : namesIn(folder.path()))
      EXPECT_TRUE(isData(name)) << name << " is still there after the next start";
    expectOneFile(folder.path(), kill);

    if (only(recovered, dataNames) == only(after, dataNames)) ++tally.leftAfter;
    else if (only(recovered, dataNames) == only(before, dataNames)) ++tally.leftBefore;
    if (recovery) ++tally.recovered;
    if (changedUnderJournal) ++tally.changedUnderJournal;
    if (tornUnderJournal) ++tally.tornUnderJournal;
    if (otherWork) ++tally.otherWorkFiles;
  }

  const auto seconds = std::chrono::duration<double>(Clock::now() - started).count();
  std::ostringstream line;
  line << path.name << ": " << tally.kills << " kills over a save of " << length.count() << " us (file operations slowed "
       << kPause.count() << " us), " << tally.beforeTheKey << " before the key, " << tally.afterTheSave
       << " after the save was over; ";
  if (dataChange) {
    line << tally.leftBefore << " left the before state, " << tally.leftAfter << " the after state";
  } else {
    line << "the data files are the same before and after this save";
  }
  line << "; " << tally.recovered << " needed recovery at the restart (a journal or the purge's work files), "
       << tally.changedUnderJournal << " with a data file already changed under its journal (" << tally.tornUnderJournal
       << " neither before nor after); " << tally.otherWorkFiles << " left other work files; " << seconds << " s\n";
  std::cout << line.str();
  RecordProperty("kills", tally.kills);
  RecordProperty("before", tally.leftBefore);
  RecordProperty("after", tally.leftAfter);
  RecordProperty("recovered", tally.recovered);
}

std::string testName(const ::testing::TestParamInfo<KillPath>& each) { return each.param.path.name; }

INSTANTIATE_TEST_SUITE_P(EverySave, KillTest, ::testing::ValuesIn(killPaths()), testName);

}  // namespace
}  // namespace lodewise::testing
