// What the market timing screen does after every load, timed: the load of 346 days from
// a history in the page cache (opened for the load, and kept open as the screen keeps
// it), from a history held in memory (kel analyse), and from days decoded once (kel
// backtest), and the load with the analysis of the period, every adjustable indicator
// and the rating of the 146 displayed days, on one period and on a new one each call.
//
// Allocations are counted with a replacement of the global operator new and shown per
// iteration: the series work allocates nothing, and neither does a load through a reader
// kept open; opening the file maps its DOS path to a host path, which builds a few
// strings.
#include "bench/bench_history.h"
#include "common/files/history_file.h"
#include "common/program_settings.h"
#include "timing/engine/indicators.h"
#include "timing/engine/price_pane.h"
#include "timing/engine/rating.h"
#include "timing/history_loader.h"
#include "tools/kel/kel_history.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <vector>

// The replacement pair below hands out malloc memory and frees it again; GCC cannot see
// that the two belong together once they are inlined and warns about every delete.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {

std::atomic<long> allocations{0};

}  // namespace

void* operator new(std::size_t size) {
    ++allocations;
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

constexpr int16_t end_date = 16437;  // 12/31/2024

// A synthetic history of two years in a scratch folder, named by the data path.
BenchHistory& history() {
    static BenchHistory h("qor-bench-history", 15707, end_date, 15706);  // 01/02/2023 on
    program().parameters.data_path = h.folder + "\\";
    return h;
}

struct LoadCounts {
    long allocations = 0, transfers = 0;
    void add(long allocations_before, long transfers_before) {
        allocations += ::allocations - allocations_before;
        transfers += history_stats().reader_transfers - transfers_before;
    }
    void report(benchmark::State& state) const {
        state.counters["allocations"] =
            benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
        state.counters["transfers"] = benchmark::Counter(static_cast<double>(transfers), benchmark::Counter::kAvgIterations);
    }
};

// The history opened, one period read, and closed again (the printout's load).
void BM_LoadHistory(benchmark::State& state) {
    history();
    auto ws = std::make_unique<Workspace>();
    LoadCounts counts;
    for (auto _ : state) {
        const long before = allocations, transfers_before = history_stats().reader_transfers;
        const int result = load_history(*ws, history_slots, end_date, 18.0f);
        counts.add(before, transfers_before);
        if (result != load_ok) state.SkipWithError("the load failed");
        benchmark::DoNotOptimize(ws->djia_close.data());
    }
    counts.report(state);
}
BENCHMARK(BM_LoadHistory);

// The screen's load of another period: the reader it keeps open, asked whether the file
// is still the one it holds, and one transfer of the period's blocks.
void BM_LoadHistoryKeptOpen(benchmark::State& state) {
    history();
    auto ws = std::make_unique<Workspace>();
    auto reader = std::make_unique<HistoryReader>();
    LoadCounts counts;
    for (auto _ : state) {
        const long before = allocations, transfers_before = history_stats().reader_transfers;
        const int result = load_history_open(*ws, *reader, history_slots, end_date, 18.0f);
        counts.add(before, transfers_before);
        if (result != load_ok) state.SkipWithError("the load failed");
        benchmark::DoNotOptimize(ws->djia_close.data());
    }
    close_history_reader(reader.get());
    counts.report(state);
}
BENCHMARK(BM_LoadHistoryKeptOpen);

// The same load from the history read once into memory, as kel analyse loads its period.
void BM_LoadHistoryFromMemory(benchmark::State& state) {
    history();
    HistoryImageFile image;
    std::string error;
    if (!read_history_image(history().folder, &image, &error)) state.SkipWithError("the history cannot be read");
    const HistoryBlocks blocks{image.first_date, image.last_date, image.blocks};
    auto ws = std::make_unique<Workspace>();
    for (auto _ : state) {
        if (load_history_blocks(*ws, blocks, HolidayTable{}, history_slots, end_date, 18.0f) != load_ok)
            state.SkipWithError("the load failed");
        benchmark::DoNotOptimize(ws->djia_close.data());
    }
}
BENCHMARK(BM_LoadHistoryFromMemory);

// The same load as a view onto days decoded once, as kel backtest loads its windows.
void BM_LoadHistoryDays(benchmark::State& state) {
    history();
    HistoryImageFile image;
    std::string error;
    if (!read_history_image(history().folder, &image, &error)) state.SkipWithError("the history cannot be read");
    const HistoryDays days =
        decode_history_days(HistoryBlocks{image.first_date, image.last_date, image.blocks}, HolidayTable{});
    auto ws = std::make_unique<Workspace>();
    for (auto _ : state) {
        if (load_history_days(*ws, days, history_slots, end_date, 18.0f) != load_ok)
            state.SkipWithError("the load failed");
        benchmark::DoNotOptimize(ws->djia_close.data());
    }
}
BENCHMARK(BM_LoadHistoryDays);

// What the screen computes after a load: the analysis, every indicator of both views and
// the rating of the 146 days shown.
void analyse_and_rate(Workspace& ws, const IndicatorConstants& k, DayRating* rating) {
    analyse_period(ws, 2);
    compute_indicators(ws, k, 2);
    for (int j = first_shown_slot; j < window_slots; ++j) {
        rate_day(ws, j, rating);
        benchmark::DoNotOptimize(rating->up);
    }
}

// A load through the reader the screen keeps open, and all of the above after it.
void BM_LoadAnalyseRate(benchmark::State& state) {
    history();
    auto ws = std::make_unique<Workspace>();
    auto reader = std::make_unique<HistoryReader>();
    const IndicatorConstants k;
    DayRating rating;
    long allocated_in_series = 0;
    for (auto _ : state) {
        if (load_history_open(*ws, *reader, history_slots, end_date, 18.0f) != load_ok)
            state.SkipWithError("the load failed");
        const long before = allocations;
        analyse_and_rate(*ws, k, &rating);
        allocated_in_series += allocations - before;
    }
    close_history_reader(reader.get());
    state.counters["analysis_allocations"] =
        benchmark::Counter(static_cast<double>(allocated_in_series), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_LoadAnalyseRate);

// The same with a new period every call, as the peer libraries' "new window each call"
// case has it: each call loads the next of 29 disjoint 346-day periods of a forty-year
// synthetic history (01/02/1984 to 12/31/2024), so that no branch learns the days.
void BM_LoadAnalyseRateNewWindow(benchmark::State& state) {
    static const BenchHistory forty_years("qor-bench-windows-file", 1463, 16436, 1462);
    constexpr size_t windows = 29;
    std::vector<int16_t> ends;
    for (size_t n = 0; n < windows; ++n) ends.push_back(forty_years.days[history_slots - 1 + n * history_slots].first);
    program().parameters.data_path = forty_years.folder + "\\";
    auto ws = std::make_unique<Workspace>();
    auto reader = std::make_unique<HistoryReader>();
    const IndicatorConstants k;
    DayRating rating;
    size_t next = 0;
    for (auto _ : state) {
        if (load_history_open(*ws, *reader, history_slots, ends[next], 18.0f) != load_ok)
            state.SkipWithError("the load failed");
        next = (next + 1) % windows;
        analyse_and_rate(*ws, k, &rating);
    }
    close_history_reader(reader.get());
}
BENCHMARK(BM_LoadAnalyseRateNewWindow);

void BM_AnalyseRate(benchmark::State& state) {
    history();
    auto ws = std::make_unique<Workspace>();
    if (load_history(*ws, history_slots, end_date, 18.0f) != load_ok) state.SkipWithError("the load failed");
    const IndicatorConstants k;
    DayRating rating;
    for (auto _ : state) analyse_and_rate(*ws, k, &rating);
}
BENCHMARK(BM_AnalyseRate);

}  // namespace
