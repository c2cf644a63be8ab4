// What the market timing screen does after every load, timed: the load of 346 days from
// a history in the page cache, and the load with the analysis of the period, every
// adjustable indicator and the rating of the 146 displayed days.
//
// Allocations are counted with a replacement of the global operator new and shown per
// iteration: the series work allocates nothing; opening the file maps its DOS path to a
// host path, which builds a few strings.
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

void BM_LoadHistory(benchmark::State& state) {
    history();
    auto ws = std::make_unique<Workspace>();
    long allocated = 0, reads = 0;
    for (auto _ : state) {
        const long before = allocations, read_before = history_stats().block_reads;
        const int result = load_history(*ws, history_slots, end_date, 18.0f);
        allocated += allocations - before;
        reads += history_stats().block_reads - read_before;
        if (result != load_ok) state.SkipWithError("the load failed");
        benchmark::DoNotOptimize(ws->djia_close.data());
    }
    state.counters["allocations"] = benchmark::Counter(static_cast<double>(allocated), benchmark::Counter::kAvgIterations);
    state.counters["block_reads"] = benchmark::Counter(static_cast<double>(reads), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_LoadHistory);

// The same load from the history read once into memory, as kel backtest loads its windows.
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

void BM_LoadAnalyseRate(benchmark::State& state) {
    history();
    auto ws = std::make_unique<Workspace>();
    const IndicatorConstants k;
    DayRating rating;
    long allocated_in_series = 0;
    for (auto _ : state) {
        if (load_history(*ws, history_slots, end_date, 18.0f) != load_ok) state.SkipWithError("the load failed");
        const long before = allocations;
        analyse_period(*ws, 2);
        compute_indicators(*ws, k, 2);
        for (int j = first_shown_slot; j < window_slots; ++j) {
            rate_day(*ws, j, &rating);
            benchmark::DoNotOptimize(rating.up);
        }
        allocated_in_series += allocations - before;
    }
    state.counters["analysis_allocations"] =
        benchmark::Counter(static_cast<double>(allocated_in_series), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_LoadAnalyseRate);

void BM_AnalyseRate(benchmark::State& state) {
    history();
    auto ws = std::make_unique<Workspace>();
    if (load_history(*ws, history_slots, end_date, 18.0f) != load_ok) state.SkipWithError("the load failed");
    const IndicatorConstants k;
    DayRating rating;
    for (auto _ : state) {
        analyse_period(*ws, 2);
        compute_indicators(*ws, k, 2);
        for (int j = first_shown_slot; j < window_slots; ++j) {
            rate_day(*ws, j, &rating);
            benchmark::DoNotOptimize(rating.up);
        }
    }
}
BENCHMARK(BM_AnalyseRate);

}  // namespace

