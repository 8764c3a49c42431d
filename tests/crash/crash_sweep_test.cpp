// Every save of the program with the power cut after each of its changes,
// in every way the disk can have kept what was not yet synced (see
// data/crash_model.h), and the program started again on what was left.

#include <iostream>

#include "crash/crash_fixture.h"

namespace lodewise::testing {
namespace {

class CrashSweep : public ::testing::TestWithParam<CrashPath> {};

TEST_P(CrashSweep, TheNextStartFindsTheDataAsBeforeOrAsAfterTheSave) {
  const CrashPath& crashPath = GetParam();
  const SweptSave save = sweepSave(crashPath);
  MemoryFileSystem beforeFiles = folderOf(save.before);
  MemoryFileSystem afterFiles = folderOf(save.after);
  const DataState before = startedOn(beforeFiles, crashPath.secondName);
  const DataState after = startedOn(afterFiles, crashPath.secondName);
  // Some saves keep only the work files of a visit: their data stays as it was.
  ASSERT_TRUE(after.others.empty()) << "a save without a crash leaves " << describe(after);
  ASSERT_GT(save.changes, 0) << "the saving key changed nothing";

  // The first few crashes that break the rules are enough to go on.
  constexpr int kEnoughFailures = 8;
  int failing = 0;
  for (const Crash& crash : save.crashes) {
    SCOPED_TRACE("a crash after change " + std::to_string(crash.afterChange) + " of " +
                 std::to_string(save.changes) + ", " + crash.survival.describe());
    MemoryFileSystem files = folderOf(crash.image);
    const bool failedBefore = HasFailure();
    // A reader that may not write sees a whole save even before the start.
    const auto read = trucksAsReadBy(files);
    EXPECT_TRUE(read == before.trucks || read == after.trucks)
        << "lodewise fleet reads " << (read ? std::to_string(read->size()) + " bytes" : "nothing")
        << " of trucks, neither as before nor as after the save";

    const DataState now = startedOn(files, crashPath.secondName);
    EXPECT_TRUE(now.sameDataAs(before) || now.sameDataAs(after))
        << "after the start: " << describe(now) << "\nbefore the save: " << describe(before)
        << "\nafter the save:  " << describe(after);
    EXPECT_TRUE(now.others.empty()) << "the start leaves " << describe(now);
    if (!failedBefore && HasFailure() && ++failing >= kEnoughFailures) return;
  }
  std::cout << "[ crashes  ] " << crashPath.path.name << ": " << save.crashes.size()
            << " different folders left by crashes over its " << save.changes << " changes\n";
}

// The start that puts right what a crash left can itself be cut short by
// the next power cut: the start after that still finds the data as before
// or as after the save.
TEST_P(CrashSweep, AStartCutShortByASecondCrashIsPutRightByTheNext) {
  const CrashPath& crashPath = GetParam();
  const SweptSave save = sweepSave(crashPath);
  MemoryFileSystem beforeFiles = folderOf(save.before);
  MemoryFileSystem afterFiles = folderOf(save.after);
  const DataState before = startedOn(beforeFiles, crashPath.secondName);
  const DataState after = startedOn(afterFiles, crashPath.secondName);

  constexpr int kEnoughFailures = 8;
  int failing = 0;
  int secondCrashes = 0;
  for (const Crash& crash : save.crashes) {
    MemoryFileSystem files = folderOf(crash.image);
    files.modelCrashes();
    std::vector<std::pair<int, std::pair<CrashSurvival, CrashImage>>> duringStart;
    files.watchChanges([&](int change) {
      for (auto& possible : files.possibleCrashes()) duringStart.emplace_back(change, std::move(possible));
    });
    startedOn(files, crashPath.secondName);
    files.watchChanges({});
    for (const auto& [change, second] : duringStart) {
      SCOPED_TRACE("a crash after change " + std::to_string(crash.afterChange) + " of the save (" +
                   crash.survival.describe() + "), then after change " + std::to_string(change) +
                   " of the start (" + second.first.describe() + ")");
      ++secondCrashes;
      const bool failedBefore = HasFailure();
      MemoryFileSystem left = folderOf(second.second);
      const DataState now = startedOn(left, crashPath.secondName);
      EXPECT_TRUE(now.sameDataAs(before) || now.sameDataAs(after))
          << "after the start: " << describe(now) << "\nbefore the save: " << describe(before)
          << "\nafter the save:  " << describe(after);
      EXPECT_TRUE(now.others.empty()) << "the start leaves " << describe(now);
      if (!failedBefore && HasFailure() && ++failing >= kEnoughFailures) return;
    }
  }
  std::cout << "[ crashes  ] " << crashPath.path.name << ": " << secondCrashes
            << " crashes of the start after a crash of the save\n";
}

std::string pathName(const ::testing::TestParamInfo<CrashPath>& each) { return each.param.path.name; }

INSTANTIATE_TEST_SUITE_P(Saves, CrashSweep, ::testing::ValuesIn(crashPaths()), pathName);

}  // namespace
}  // namespace lodewise::testing
