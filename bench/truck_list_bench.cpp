// The truck list of 1000 trucks (in memory): opening it (every record read
// in one go, every truck's figures and the fleet's sums worked out, the
// screen drawn) and leaving it again, and the keys that move in it. A key's
// cost is the run with the keys less the run without them, per key.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "tui/truck_list/truck_list_screen.h"
#include "bench_support.h"
#include "tui/console/keys.h"
#include "tui/screen_context.h"

namespace lodewise::bench {
namespace {

constexpr int kFleet = 1000;
constexpr int kKeysPerVisit = 1000;

// Gives the keys of one visit of the list again and again, each visit ended
// by Escape.
class VisitTerminal : public Terminal {
 public:
  explicit VisitTerminal(std::vector<std::string> keys) : keys_(std::move(keys)) { keys_.emplace_back(1, keys::kEscape); }
  void present(const Screen&) override { ++presents; }
  std::string readKey(bool) override {
    const std::string& key = keys_[next_];
    next_ = (next_ + 1) % keys_.size();
    return key;
  }
  void beep() override {}
  void playTone(int, int) override {}
  long presents = 0;

 private:
  std::vector<std::string> keys_;
  std::size_t next_ = 0;
};

struct ListSetting {
  explicit ListSetting(std::vector<std::string> keys) : terminal(std::move(keys)) {
    context.fleet.load();
  }
  MemoryFileSystem files = [] {
    MemoryFileSystem f;
    f.put(kTruckFileName, fleetFile(kFleet));
    return f;
  }();
  VisitTerminal terminal;
  Console console{terminal};
  NoPrinter printer;
  ScreenContext context{console, files, printer};
  const DeletionMarks marks = std::vector<bool>(kFleet + 1, false);
};

void visits(benchmark::State& state, std::vector<std::string> keys) {
  ListSetting setting(std::move(keys));
  for (auto _ : state) benchmark::DoNotOptimize(chooseTruckFromList(setting.context, setting.marks));
}

void BM_TruckListOpenAndLeave(benchmark::State& state) { visits(state, {}); }
BENCHMARK(BM_TruckListOpenAndLeave)->Unit(benchmark::kMicrosecond);

// Down and Up in turn: the selection moves on the page, two lines drawn.
void BM_TruckListOpenMoveOnThePageAndLeave(benchmark::State& state) {
  std::vector<std::string> keys;
  for (int i = 0; i < kKeysPerVisit / 2; ++i) {
    keys.push_back(keys::down);
    keys.push_back(keys::up);
  }
  visits(state, keys);
}
BENCHMARK(BM_TruckListOpenMoveOnThePageAndLeave)->Unit(benchmark::kMicrosecond);

// PgDn and PgUp in turn: the page turns, fifteen lines drawn.
void BM_TruckListOpenTurnThePageAndLeave(benchmark::State& state) {
  std::vector<std::string> keys;
  for (int i = 0; i < kKeysPerVisit / 2; ++i) {
    keys.push_back(keys::extended(keys::kPageDownScan));
    keys.push_back(keys::extended(keys::kPageUpScan));
  }
  visits(state, keys);
}
BENCHMARK(BM_TruckListOpenTurnThePageAndLeave)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace lodewise::bench
