// The truck-number index over 1000 records: loading and sorting it, sorting
// an index already in order, adding the entry of a new truck, and finding a
// truck by its number.

#include <benchmark/benchmark.h>

#include <chrono>

#include "bench_support.h"
#include "store/posix_file_system.h"
#include "store/truck_file.h"
#include "store/truck_index.h"

namespace lodewise::bench {
namespace {

constexpr int kFleet = 1000;

// Reads the 1000 records (in memory) and sorts their keys, which come in
// scrambled order.
void BM_LoadTruckIndex(benchmark::State& state) {
  MemoryFileSystem files;
  files.put(kTruckFileName, fleetFile(kFleet));
  TruckFile file(files);
  TruckRecord work;
  for (auto _ : state) {
    TruckIndex index;
    index.loadTruckIndex(file, kFleet, work);
    benchmark::DoNotOptimize(index.entries().data());
  }
  state.SetItemsProcessed(state.iterations() * kFleet);
}
BENCHMARK(BM_LoadTruckIndex)->Unit(benchmark::kMicrosecond);

// The same from trucknum.dat on the disk: one read per record.
void BM_LoadTruckIndexFromDisk(benchmark::State& state) {
  ScratchFolder folder;
  folder.writeFile(kTruckFileName, fleetFile(kFleet));
  PosixFileSystem files(folder.path());
  TruckFile file(files);
  TruckRecord work;
  for (auto _ : state) {
    TruckIndex index;
    index.loadTruckIndex(file, kFleet, work);
    benchmark::DoNotOptimize(index.entries().data());
  }
  state.SetItemsProcessed(state.iterations() * kFleet);
}
BENCHMARK(BM_LoadTruckIndexFromDisk)->Unit(benchmark::kMicrosecond);

TruckIndex loadedIndex(int count, MemoryFileSystem& files) {
  files.put(kTruckFileName, fleetFile(count));
  TruckFile file(files);
  TruckRecord work;
  TruckIndex index;
  index.loadTruckIndex(file, count, work);
  return index;
}

// Every sort after the first: the index is in order and stays so.
void BM_SortSortedTruckIndex(benchmark::State& state) {
  MemoryFileSystem files;
  TruckIndex index = loadedIndex(kFleet, files);
  for (auto _ : state) {
    index.sortTruckIndex();
    benchmark::DoNotOptimize(index.entries().data());
  }
}
BENCHMARK(BM_SortSortedTruckIndex)->Unit(benchmark::kMicrosecond);

// Saving the 1000th truck: its entry goes at the end and the index is sorted
// again. Only the add is timed, not the copy of the 999-entry index it starts from.
void BM_AddTruckIndexEntry(benchmark::State& state) {
  MemoryFileSystem files;
  const TruckIndex full = loadedIndex(kFleet - 1, files);
  TruckRecord newTruck = sampleTruck(kFleet);
  for (auto _ : state) {
    TruckIndex index = full;
    const auto start = std::chrono::steady_clock::now();
    index.addTruckIndexEntry(newTruck, kFleet);
    const auto stop = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(index.entries().data());
    state.SetIterationTime(std::chrono::duration<double>(stop - start).count());
  }
}
BENCHMARK(BM_AddTruckIndexEntry)->UseManualTime()->Unit(benchmark::kMicrosecond);

// A typed number that is in the index (its record is read into the work
// area) and one that is not.
void BM_FindTruck(benchmark::State& state) {
  const bool hit = state.range(0) != 0;
  MemoryFileSystem files;
  TruckIndex index = loadedIndex(kFleet, files);
  TruckFile file(files);
  TruckRecord work;
  const std::string typed = hit ? sampleTruck(417).truckNumber : std::string{"12345678"};
  if (index.findTruck(typed, file, work).has_value() != hit) state.SkipWithError("unexpected look-up result");
  for (auto _ : state) benchmark::DoNotOptimize(index.findTruck(typed, file, work));
  state.SetLabel(hit ? "found" : "not found");
}
BENCHMARK(BM_FindTruck)->Arg(1)->Arg(0);

// A found truck read from trucknum.dat on the disk.
void BM_FindTruckOnDisk(benchmark::State& state) {
  ScratchFolder folder;
  folder.writeFile(kTruckFileName, fleetFile(kFleet));
  PosixFileSystem files(folder.path());
  TruckFile file(files);
  TruckRecord work;
  TruckIndex index;
  index.loadTruckIndex(file, kFleet, work);
  const std::string typed = sampleTruck(417).truckNumber;
  if (!index.findTruck(typed, file, work)) state.SkipWithError("the truck was not found");
  for (auto _ : state) benchmark::DoNotOptimize(index.findTruck(typed, file, work));
}
BENCHMARK(BM_FindTruckOnDisk);

}  // namespace
}  // namespace lodewise::bench
