// kel backtest --strategy, timed apart from the ratings: the simulation and its figures
// over the 10,000 rated days of a synthetic history of forty years, once and for the
// whole threshold grid.  The days are rated once, before the timing, as the command rates
// them once for the run and its grid.  items_per_second counts days.
#include "bench/bench_history.h"
#include "timing/engine/rating.h"
#include "tools/kel/kel_backtest.h"
#include "tools/kel/kel_strategy.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <thread>

namespace {

constexpr int rated_days_in_all = 10000;

struct RatedHistory {
    BenchHistory history{"qor-bench-strategy", 1463, 16436, 1462};
    std::vector<StrategyDay> days;
    RatedHistory() {
        BacktestOptions options;
        options.data_folder = history.folder;
        options.from = history.days[history.days.size() - rated_days_in_all].first;
        options.horizons.clear();
        options.jobs = std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
        BacktestRun run;
        std::string error;
        if (!run_backtest(options, &run, &error)) std::abort();
        for (const BacktestDay& d : run.days)
            days.push_back({d.date, std::round(static_cast<double>(d.close) * 100) / 100, shown_percent(d.up),
                            shown_percent(d.down)});
    }
};

RatedHistory& rated_history() {
    static RatedHistory h;
    return h;
}

void BM_Strategy(benchmark::State& state) {
    const std::vector<StrategyDay>& days = rated_history().days;
    for (auto _ : state) benchmark::DoNotOptimize(run_strategy(days, StrategyOptions{}).rows.data());
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(days.size()));
}
BENCHMARK(BM_Strategy)->Unit(benchmark::kMillisecond);

void BM_StrategyGrid(benchmark::State& state) {
    const std::vector<StrategyDay>& days = rated_history().days;
    for (auto _ : state) benchmark::DoNotOptimize(run_strategy_grid(days, StrategyOptions{}).data());
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(days.size()));
}
BENCHMARK(BM_StrategyGrid)->Unit(benchmark::kMillisecond);

}  // namespace
