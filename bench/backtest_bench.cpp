// kel backtest, timed: the whole run over 10,000 end dates of a synthetic history of
// forty years (the read of the file, and per end date the load of 346 days from memory,
// the analysis, the indicators and the rating of the end date), on one worker and on
// one worker per processor.  items_per_second counts end dates.
#include "bench/bench_history.h"
#include "tools/kel/kel_backtest.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

namespace {

constexpr int end_dates = 10000;

// Forty years of synthetic history, 01/02/1984 to 12/31/2024; the backtest runs over its
// last end_dates days.
struct LongHistory {
    BenchHistory history{"qor-bench-backtest", 1463, 16436, 1462};
    int16_t from = 0;
    LongHistory() {
        if (history.days.size() < static_cast<size_t>(end_dates)) std::abort();
        from = history.days[history.days.size() - end_dates].first;
    }
};

LongHistory& long_history() {
    static LongHistory h;
    return h;
}

void BM_Backtest(benchmark::State& state) {
    LongHistory& h = long_history();
    BacktestOptions options;
    options.data_folder = h.history.folder;
    options.from = h.from;
    options.jobs = static_cast<int>(state.range(0));
    BacktestRun run;
    std::string error;
    for (auto _ : state) {
        if (!run_backtest(options, &run, &error)) state.SkipWithError(error.c_str());
        if (run.days.size() != static_cast<size_t>(end_dates)) state.SkipWithError("not 10,000 end dates");
        benchmark::DoNotOptimize(run.days.data());
    }
    state.SetItemsProcessed(state.iterations() * end_dates);
}
BENCHMARK(BM_Backtest)
    ->Arg(1)
    ->Arg(std::max(1, static_cast<int>(std::thread::hardware_concurrency())))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
