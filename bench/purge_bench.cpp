// The purge at the exit over 1000 records: the marks read, the kept records
// copied to trucknum.bak and made durable, the file put in place.

#include <benchmark/benchmark.h>

#include <chrono>
#include <optional>

#include "store/deletion_list.h"
#include "store/purge.h"
#include "bench_support.h"
#include "core/number_text.h"
#include "store/posix_file_system.h"
#include "store/truck_file.h"

namespace lodewise::bench {
namespace {

constexpr int kFleet = 1000;

// del.dat marking every `step`th record, as the marking screen writes it.
std::string deletionList(int step) {
  std::string text;
  for (int n = step; n <= kFleet; n += step) text += formatFileNumber(static_cast<float>(n)) + "\r\n";
  return text;
}

// Runs one purge over the files and gives its time; false in `ok` when the
// records left are not the ones expected.
template <class Files>
double timedPurge(Files& files, int step, bool& ok) {
  TruckFile truckFile(files);
  const auto start = std::chrono::steady_clock::now();
  const PurgeResult result = purgeMarkedRecords(files, truckFile);
  const auto stop = std::chrono::steady_clock::now();
  ok = result.recordsBefore == kFleet && result.recordsAfter == kFleet - kFleet / step;
  return std::chrono::duration<double>(stop - start).count();
}

// On the disk, with its syncs: what the user waits for at the exit.
void BM_PurgeOnDisk(benchmark::State& state) {
  const int step = static_cast<int>(state.range(0));
  const std::string fleet = fleetFile(kFleet);
  const std::string marks = deletionList(step);
  ScratchFolder folder;
  bool ok = true;
  for (auto _ : state) {
    folder.writeFile(kTruckFileName, fleet);
    folder.writeFile(kDeletionListName, marks);
    PosixFileSystem files(folder.path());
    state.SetIterationTime(timedPurge(files, step, ok));
    if (!ok) break;
  }
  if (!ok) state.SkipWithError("the purge did not leave the expected records");
  state.counters["marked"] = kFleet / step;
}
BENCHMARK(BM_PurgeOnDisk)->Arg(10)->Arg(kFleet)->UseManualTime()->Unit(benchmark::kMillisecond);

// In memory: the purge's own work without the system calls.
void BM_PurgeInMemory(benchmark::State& state) {
  const int step = static_cast<int>(state.range(0));
  const std::string fleet = fleetFile(kFleet);
  const std::string marks = deletionList(step);
  bool ok = true;
  for (auto _ : state) {
    MemoryFileSystem files;
    files.put(kTruckFileName, fleet);
    files.put(kDeletionListName, marks);
    state.SetIterationTime(timedPurge(files, step, ok));
    if (!ok) break;
  }
  if (!ok) state.SkipWithError("the purge did not leave the expected records");
  state.counters["marked"] = kFleet / step;
}
BENCHMARK(BM_PurgeInMemory)->Arg(10)->Arg(kFleet)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace lodewise::bench
