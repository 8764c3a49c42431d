// The computation of a truck's annual analysis and the display text of
// amounts, which every figure on the form and the report goes through.

#include <benchmark/benchmark.h>

#include <array>

#include "core/compute_analysis.h"
#include "bench_support.h"
#include "core/number_text.h"

namespace lodewise::bench {
namespace {

void BM_ComputeAnalysis(benchmark::State& state) {
  TruckRecord truck = sampleTruck(1);
  for (auto _ : state) {
    benchmark::DoNotOptimize(computeAnalysis(truck));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ComputeAnalysis);

// Amounts of the kinds the form shows: a small rate, a whole figure, a yearly
// total with decimals, a negative earning, and one large enough for the
// exponent form.
constexpr std::array<float, 5> kAmounts{1.65f, 2000.0f, 123456.7f, -4321.25f, 12345678.0f};

void BM_FormatDisplayNumber(benchmark::State& state) {
  const float amount = kAmounts[static_cast<std::size_t>(state.range(0))];
  for (auto _ : state) benchmark::DoNotOptimize(formatDisplayNumber(amount));
  state.SetLabel(formatDisplayNumber(amount));
}
BENCHMARK(BM_FormatDisplayNumber)->DenseRange(0, static_cast<int>(kAmounts.size()) - 1);

}  // namespace
}  // namespace lodewise::bench
