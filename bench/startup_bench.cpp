// Start-up to the drawn main menu: the colour scheme read, the records
// counted, the index loaded and sorted, the menu box drawn and presented.
// The run ends at the menu's first wait for a key.

#include <benchmark/benchmark.h>

#include "bench_support.h"
#include "tui/console/console.h"
#include "store/posix_file_system.h"
#include "store/truck_file.h"
#include "tui/program/program.h"

namespace lodewise::bench {
namespace {

// Runs the program until it waits for its first key; false when the main
// menu is not what it drew by then.
bool runToMainMenu(FileSystem& files) {
  EndAtFirstWait terminal;
  Console console(terminal);
  NoPrinter printer;
  try {
    runProgram(console, files, printer);
  } catch (const RunStopped&) {
  }
  const Screen& screen = console.screen();
  return terminal.presents > 0 && screen.rowText(9).find("MAIN MENU") != std::string::npos &&
         screen.rowText(16).find("5.Exit program") != std::string::npos;
}

// On the disk: the folder's files through the real system calls.
void BM_StartUpToMainMenu(benchmark::State& state) {
  ScratchFolder folder;
  folder.writeFile(kTruckFileName, fleetFile(static_cast<int>(state.range(0))));
  for (auto _ : state) {
    PosixFileSystem files(folder.path());
    benchmark::DoNotOptimize(runToMainMenu(files));
  }
  PosixFileSystem files(folder.path());
  if (!runToMainMenu(files)) state.SkipWithError("the main menu was not drawn");
  state.counters["trucks"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_StartUpToMainMenu)->Arg(0)->Arg(1000)->Unit(benchmark::kMicrosecond);

// In memory: the program's own work without the system calls.
void BM_StartUpToMainMenuInMemory(benchmark::State& state) {
  const std::string fleet = fleetFile(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    MemoryFileSystem files;
    files.put(kTruckFileName, fleet);
    state.ResumeTiming();
    benchmark::DoNotOptimize(runToMainMenu(files));
  }
  MemoryFileSystem files;
  files.put(kTruckFileName, fleet);
  if (!runToMainMenu(files)) state.SkipWithError("the main menu was not drawn");
}
BENCHMARK(BM_StartUpToMainMenuInMemory)->Arg(0)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace lodewise::bench
