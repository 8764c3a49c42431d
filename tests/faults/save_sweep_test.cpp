// Every file operation of every save, failed in turn with a full disk: a
// successful run counts the operations the saving key makes, then each one
// of them fails on its own in a fresh folder (a failing write also after
// writing part of its bytes, or all of them).

#include <iostream>
#include <set>
#include <sstream>

#include "core/error.h"
#include "faults/fault_fixture.h"

namespace lodewise::testing {
namespace {

// A failing write that writes nothing, one byte, or up to 60 bytes first:
// half a truck record, and the whole of the shorter files.
std::vector<std::size_t> bytesWrittenFirst(FileOp op) {
  if (op == FileOp::writeAt) return {0, 1, 60};
  return {0};
}

int failedParts() {
  const auto* result = ::testing::UnitTest::GetInstance()->current_test_info()->result();
  int failed = 0;
  for (int i = 0; i < result->total_part_count(); ++i)
    if (result->GetTestPartResult(i).failed()) ++failed;
  return failed;
}

class SaveSweep : public ::testing::TestWithParam<SavingPath> {};

TEST_P(SaveSweep, EachFailingOperationIsNamedAndLeavesEveryFileWhole) {
  const SavingPath& path = GetParam();
  const Reference reference = referenceRun(path);
  ASSERT_NE(reference.after.files, reference.before) << "the saving key saved nothing";
  ASSERT_EQ(reference.after.ended, path.endsProgram) << reference.after.fatalReport << reference.after.screen;
  ASSERT_FALSE(reference.operations.empty());

  // The first few faults that break the rules are enough to go on.
  constexpr int kEnoughFailures = 12;
  int reported = 0;
  int harmless = 0;
  int fatal = 0;
  std::set<std::string> leftBehind;
  for (const auto& [operation, total] : reference.operationsOn) {
    const auto& [op, name] = operation;
    for (int nth = 1; nth <= total; ++nth) {
      for (const std::size_t first : bytesWrittenFirst(op)) {
        if (failedParts() >= kEnoughFailures) return;
        std::ostringstream fault;
        fault << fileOpName(op) << " " << nth << " of " << total;
        if (!name.empty()) fault << " on " << name;
        if (first > 0) fault << ", after writing up to " << first << " bytes";
        SCOPED_TRACE(fault.str());

        TempFolder folder;
        ProgramRun run(folder.path(), path.files);
        run.press(path.toSavingKey);
        Fault diskFull;
        diskFull.op = op;
        diskFull.nth = nth;
        diskFull.errorNumber = err::diskFull;
        diskFull.bytesWrittenFirst = first;
        diskFull.name = name;
        run.files.fail(diskFull);
        run.press(path.savingKey);
        ASSERT_EQ(run.files.faultsRaised(), 1) << "the save went another way before the failing operation";
        switch (expectHonestOutcome(run, path, reference, "Disk full", [&] { run.files.clearFaults(); },
                                    onlyReads(reference, op, name, nth))) {
          case Told::nothingWasWrong: ++harmless; break;
          case Told::onTheScreen: ++reported; break;
          case Told::byTheFatalReport: ++fatal; break;
        }
        for (const std::string& scratch : scratchFilesIn(readFolder(folder.path()))) leftBehind.insert(scratch);
      }
    }
  }

  std::cout << "[ sweep    ] " << path.name << ":";
  for (const auto& [operation, total] : reference.operationsOn)
    std::cout << " " << fileOpName(operation.first) << " " << total << (operation.second.empty() ? "" : " on ")
              << operation.second << ",";
  std::cout << "; " << reported << " faults named on the screen, " << fatal << " by the fatal report (reads), "
            << harmless << " without effect; left behind:";
  if (leftBehind.empty()) std::cout << " nothing";
  for (const std::string& name : leftBehind) std::cout << " " << name;
  std::cout << "\n";
}

// A disk that fills up in the middle of a write and then takes nothing
// more: the first write to each file writes part of its bytes and fails,
// and so does every write after it, those that would put the old bytes back
// included. A file changed in place is then torn until its journal puts it
// back: the files must be whole once the next run has started.
TEST_P(SaveSweep, AWriteCutShortWithNoWriteAfterItLeavesEveryFileWhole) {
  const SavingPath& path = GetParam();
  const Reference reference = referenceRun(path);
  for (const auto& [operation, total] : reference.operationsOn) {
    const auto& [op, name] = operation;
    if (op != FileOp::writeAt) continue;
    for (const std::size_t first : {std::size_t{1}, std::size_t{60}}) {
      SCOPED_TRACE("first write on " + name + " cut after " + std::to_string(first) + " bytes, then none");
      TempFolder folder;
      {
      ProgramRun run(folder.path(), path.files);
      run.press(path.toSavingKey);
      Fault cut;
      cut.op = FileOp::writeAt;
      cut.nth = 1;
      cut.errorNumber = err::diskFull;
      cut.name = name;
      cut.bytesWrittenFirst = first;
      Fault full = cut;
      full.nth = 0;
      full.bytesWrittenFirst = 0;
      run.files.fail(cut);
      run.files.fail(full);
      run.press(path.savingKey);
      ASSERT_GE(run.files.faultsRaised(), 1);
      expectHonestOutcome(run, path, reference, "Disk full", {}, false, true);
      }
      const Folder restarted = afterNextStart(folder.path());
      expectWhole(dataFiles(reference.before), dataFiles(reference.after.files), dataFiles(restarted));
      for (const auto& entry : restarted) EXPECT_FALSE(entry.first.ends_with("-journal")) << entry.first << " left";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EverySave, SaveSweep, ::testing::ValuesIn(savingPaths()),
                         [](const ::testing::TestParamInfo<SavingPath>& each) { return each.param.name; });

}  // namespace
}  // namespace lodewise::testing
