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
#include <cstdlib>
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

// What one kill left, as the tally counts it.
struct KillOutcome {
  bool beforeTheKey = false;
  bool afterTheSave = false;
  // A journal or the purge's work files were there for the next start.
  bool recovery = false;
  // A data file was already changed with its journal beside it; `torn`:
  // neither as before nor as after.
  bool changedUnderJournal = false;
  bool tornUnderJournal = false;
  // count.dat, CONFIG.BAK or the work file of a whole-file write was there.
  bool otherWorkFiles = false;
  bool leftBefore = false;
  bool leftAfter = false;
};

// One run of the path killed `at` after its key (before it, when negative).
class KilledRun {
 public:
  KilledRun(const KillPath& kill, const WholeSave& whole) : kill_(kill), whole_(whole), dataNames_(kill.dataNames()) {}

  KillOutcome killAt(microseconds at) {
    KillOutcome outcome;
    TempFolder folder;
    prepareFolder(folder.path(), kill_);
    {
      SavingChild child(folder.path(), kill_.path.name);
      if (!child.awaitReport(kAtSavingKey)) {
        ADD_FAILURE() << "the child did not reach the saving key";
        return outcome;
      }
      outcome.beforeTheKey = at.count() < 0;
      if (!outcome.beforeTheKey) {
        child.goOn();
        std::this_thread::sleep_for(at);
      }
      child.kill();
      outcome.afterTheSave = child.hasReported(kSaveOver);
    }
    const std::vector<std::string> journalled = checkKilled(readFolder(folder.path()), outcome);
    expectOneFile(folder.path(), kill_);
    startAgain(folder.path());
    checkStartedAgain(folder.path(), journalled, outcome);
    expectOneFile(folder.path(), kill_);
    return outcome;
  }

 private:
  bool isData(const std::string& name) const {
    return std::find(dataNames_.begin(), dataNames_.end(), name) != dataNames_.end();
  }
  std::optional<std::string> before(const std::string& name) const { return fileIn(whole_.before, name); }
  std::optional<std::string> after(const std::string& name) const { return fileIn(whole_.after, name); }

  // Right after the kill each data file is whole, or has its journal to undo
  // it. The data files that have their journal.
  std::vector<std::string> checkKilled(const Folder& killed, KillOutcome& outcome) const {
    std::vector<std::string> journalled;
    for (const std::string& name : dataNames_) {
      const auto now = fileIn(killed, name);
      const bool whole = now == before(name) || now == after(name);
      const std::string journal = journalOf(kill_, name);
      if (killed.contains(journal)) {
        journalled.push_back(name);
        outcome.changedUnderJournal = outcome.changedUnderJournal || now != before(name);
        outcome.tornUnderJournal = outcome.tornUnderJournal || !whole;
        continue;
      }
      EXPECT_TRUE(whole) << name << " is " << describe(now) << ", neither as before (" << describe(before(name))
                         << ") nor as after a save (" << describe(after(name)) << "), and " << journal
                         << " is not there to undo it";
    }
    for (const auto& file : killed) {
      if (isRecoveryFile(file.first)) {
        outcome.recovery = true;
      } else if (!isData(file.first)) {
        outcome.otherWorkFiles = true;
      }
    }
    return journalled;
  }

  // After the next start each data file is as before or as after (as before
  // when it had its journal), the marks are purged or still marked, and
  // nothing but the data files is left.
  void checkStartedAgain(const std::string& folder, const std::vector<std::string>& journalled,
                         KillOutcome& outcome) const {
    const Folder files = readFolder(folder);
    for (const std::string& name : dataNames_) {
      const auto now = fileIn(files, name);
      if (std::find(journalled.begin(), journalled.end(), name) != journalled.end()) {
        EXPECT_TRUE(now == before(name)) << name << " had its journal, but after the next start it is "
                                         << describe(now) << ", not as before (" << describe(before(name)) << ")";
      } else {
        EXPECT_TRUE(now == before(name) || now == after(name))
            << "after the next start " << name << " is " << describe(now) << ", neither as before ("
            << describe(before(name)) << ") nor as after a save (" << describe(after(name)) << ")";
      }
    }
    if (kill_.path.endsProgram) {
      const auto trucks = fileIn(files, "trucknum.dat");
      const auto marks = fileIn(files, "del.dat");
      const bool purged = trucks == after("trucknum.dat") && !marks;
      const bool stillMarked = trucks == before("trucknum.dat") && marks == before("del.dat");
      EXPECT_TRUE(purged || stillMarked) << "after the next start the marks are neither purged nor still marked: "
                                         << "trucknum.dat is as " << (trucks == after("trucknum.dat") ? "after" : "before")
                                         << ", del.dat " << describe(marks);
    }
    for (const std::string& name : namesIn(folder))
      EXPECT_TRUE(isData(name)) << name << " is still there after the next start";
    outcome.leftAfter = only(files, dataNames_) == only(whole_.after, dataNames_);
    outcome.leftBefore = !outcome.leftAfter && only(files, dataNames_) == only(whole_.before, dataNames_);
  }

  const KillPath& kill_;
  const WholeSave& whole_;
  std::vector<std::string> dataNames_;
};

struct Tally {
  int kills = 0;
  int beforeTheKey = 0;
  int afterTheSave = 0;
  int leftBefore = 0;
  int leftAfter = 0;
  int recovered = 0;
  int changedUnderJournal = 0;
  int tornUnderJournal = 0;
  int otherWorkFiles = 0;

  void add(const KillOutcome& outcome) {
    ++kills;
    beforeTheKey += outcome.beforeTheKey;
    afterTheSave += outcome.afterTheSave;
    leftBefore += outcome.leftBefore;
    leftAfter += outcome.leftAfter;
    recovered += outcome.recovery;
    changedUnderJournal += outcome.changedUnderJournal;
    tornUnderJournal += outcome.tornUnderJournal;
    otherWorkFiles += outcome.otherWorkFiles;
  }
};

class KillTest : public ::testing::TestWithParam<KillPath> {};

TEST_P(KillTest, EveryFileIsBeforeOrAfterAndTheNextStartFinishesOrUndoesTheSave) {
  const KillPath& kill = GetParam();
  const std::vector<std::string> dataNames = kill.dataNames();
  const auto started = Clock::now();

  // The save in this process, over the same start files: the child's save
  // must give the same data files, or it does not drive the save at all.
  const Reference inProcess = referenceRun(kill.path);

  std::vector<WholeSave> saves;
  for (int i = 0; i < 3; ++i) saves.push_back(saveToTheEnd(kill));
  ASSERT_FALSE(HasFailure());
  for (const WholeSave& save : saves) {
    ASSERT_EQ(only(save.before, dataNames), only(saves.front().before, dataNames));
    ASSERT_EQ(only(save.after, dataNames), only(saves.front().after, dataNames));
  }
  const WholeSave& whole = saves.front();
  ASSERT_EQ(dataFiles(whole.before), dataFiles(inProcess.before));
  ASSERT_EQ(dataFiles(whole.after), dataFiles(inProcess.after.files));
  // Saved in place: the second name has the new content too.
  if (!kill.secondName.empty()) {
    ASSERT_EQ(fileIn(whole.after, kill.secondName), fileIn(whole.after, "trucknum.dat"));
  }
  ASSERT_NE(whole.before, whole.after) << "the key changes nothing in the folder";
  std::vector<Clock::duration> lengths;
  for (const WholeSave& save : saves) lengths.push_back(save.length);
  std::sort(lengths.begin(), lengths.end());
  const auto length = std::chrono::duration_cast<microseconds>(lengths[1]);

  if (!kill.knownFault.empty() && std::getenv("LODEWISE_KILL_KNOWN_FAULTS") == nullptr)
    GTEST_SKIP() << "a known fault, not mended yet: " << kill.knownFault
                 << " (LODEWISE_KILL_KNOWN_FAULTS=1 runs the kills)";

  Tally tally;
  KilledRun run(kill, whole);
  for (int n = 0; n < kKills && !HasFailure(); ++n) {
    // From a twentieth of the save's length before its key to a tenth after its end.
    const auto at = -length / 20 + length * 23 / 20 * n / (kKills - 1);
    SCOPED_TRACE("killed " + std::to_string(at.count()) + " us after the key (the save takes " +
                 std::to_string(length.count()) + " us)");
    tally.add(run.killAt(at));
  }

  std::ostringstream line;
  line << kill.path.name << ": " << tally.kills << " kills over a save of " << length.count()
       << " us (file operations slowed " << kPause.count() << " us), " << tally.beforeTheKey << " before the key, "
       << tally.afterTheSave << " after the save was over; ";
  if (only(whole.before, dataNames) != only(whole.after, dataNames)) {
    line << tally.leftBefore << " left the before state, " << tally.leftAfter << " the after state";
  } else {
    line << "the data files are the same before and after this save";
  }
  line << "; " << tally.recovered << " needed recovery at the restart (a journal or the purge's work files), "
       << tally.changedUnderJournal << " with a data file already changed under its journal ("
       << tally.tornUnderJournal << " neither before nor after); " << tally.otherWorkFiles
       << " left other work files; " << std::chrono::duration<double>(Clock::now() - started).count() << " s\n";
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
