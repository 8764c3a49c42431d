// The analysis form on the screen model: the empty form, and a truck's 26
// figures with its totals on it.

#include <benchmark/benchmark.h>

#include "tui/form/analysis_form.h"
#include "core/compute_analysis.h"
#include "bench_support.h"
#include "tui/screen_context.h"

namespace lodewise::bench {
namespace {

// Members are built in the order they stand here: the console needs the terminal, and the context
// needs console, files and printer, so a member may not move above one it is given.
struct FormSetting {
  MemoryFileSystem files;
  EndAtFirstWait terminal;
  Console console{terminal};
  NoPrinter printer;
  ScreenContext context{console, files, printer};
};

void BM_DrawAnalysisForm(benchmark::State& state) {
  FormSetting setting;
  for (auto _ : state) {
    drawAnalysisForm(setting.context);
    // Reading a cell back makes the drawn screen count as used, so the drawing cannot be optimized
    // away.
    benchmark::DoNotOptimize(setting.console.screen().cell(1, 1));
  }
}
BENCHMARK(BM_DrawAnalysisForm);

void BM_ShowTruckAnalysis(benchmark::State& state) {
  FormSetting setting;
  // The form is drawn and the totals are worked out once before the loop, which leaves just the
  // filling in of figures to be timed.
  drawAnalysisForm(setting.context);
  TruckRecord truck = sampleTruck(1);
  const AnalysisTotals totals = computeAnalysis(truck);
  for (auto _ : state) {
    showTruckNumber(setting.context, truck.truckNumber);
    showTruckValues(setting.context, truck);
    showAnalysisTotals(setting.context, totals);
    benchmark::DoNotOptimize(setting.console.screen().cell(1, 1));
  }
}
BENCHMARK(BM_ShowTruckAnalysis);

}  // namespace
}  // namespace lodewise::bench
