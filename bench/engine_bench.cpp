// The timing engine on a plausible 346-day period: the analysis of a load, every
// indicator of both views, and the rating of the 146 days the screen shows.  The same
// on a new window every call, each call taking the next of 29 disjoint 346-day windows
// of a forty-year synthetic history, as the peer libraries' "new window each call" case
// does: a fixed period lets the branch predictor learn its up and down days.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "bench/bench_history.h"
#include "timing/engine/indicator_constants.h"
#include "timing/engine/indicators.h"
#include "timing/engine/price_pane.h"
#include "timing/engine/rating.h"
#include "timing/history_loader.h"
#include "timing/series/workspace.h"
#include "tools/kel/kel_analyse.h"
#include "tools/kel/kel_history.h"

namespace {

// A random walk of the three indexes with breadth and volumes of the usual size, the
// same on every run.
std::unique_ptr<Workspace> plausible_period() {
    auto ws = std::make_unique<Workspace>();
    uint32_t state = 20240611u;
    auto uniform = [&] {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) / 16777216.0;
    };
    double djia = 2400, nyse = 170, sp = 300;
    int16_t day = 3000;
    for (size_t i = 0; i < history_slots; ++i) {
        ws->day_date[i] = day;
        day = static_cast<int16_t>(day + (day % 7 == 4 ? 3 : 1));
        const double move = (uniform() + uniform() + uniform() - 1.5) * 0.008;
        djia *= 1 + move;
        nyse *= 1 + move * 0.9;
        sp *= 1 + move * 1.05;
        auto bar = [&](double close, HistorySeries& h, HistorySeries& l, HistorySeries& c) {
            h[i] = static_cast<float>(close * (1 + 0.006 * uniform()));
            l[i] = static_cast<float>(close * (1 - 0.006 * uniform()));
            c[i] = static_cast<float>(close);
        };
        bar(djia, ws->djia_high, ws->djia_low, ws->djia_close);
        bar(nyse, ws->nyse_high, ws->nyse_low, ws->nyse_close);
        bar(sp, ws->sp_high, ws->sp_low, ws->sp_close);
        ws->chart_high[i] = ws->djia_high[i];
        ws->chart_low[i] = ws->djia_low[i];
        ws->chart_close[i] = ws->djia_close[i];
        const int advancing = std::clamp(static_cast<int>(800 * (1 + move * 40) + 200 * (uniform() - 0.5)), 50, 1550);
        ws->advances[i] = static_cast<int16_t>(advancing);
        ws->declines[i] = static_cast<int16_t>(1600 - advancing);
        ws->unchanged[i] = 300;
        ws->new_highs[i] = static_cast<int16_t>(100 * uniform());
        ws->new_lows[i] = static_cast<int16_t>(100 * uniform());
        const double total = 150000 * (0.7 + 0.6 * uniform());
        ws->adv_volume[i] = static_cast<int32_t>(total * 0.85 * advancing / 1600);
        ws->dec_volume[i] = static_cast<int32_t>(total * 0.85 * (1600 - advancing) / 1600);
        ws->unch_volume[i] = static_cast<int32_t>(total * 0.15);
        ws->total_volume[i] = ws->adv_volume[i] + ws->dec_volume[i] + ws->unch_volume[i];
    }
    return ws;
}

Workspace& period() {
    static const std::unique_ptr<Workspace> ws = plausible_period();
    return *ws;
}

void BM_AnalysePeriod(benchmark::State& state) {
    Workspace& ws = period();
    for (auto _ : state) {
        analyse_period(ws, djia_index);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_AnalysePeriod);

void BM_ComputeIndicators(benchmark::State& state) {
    Workspace& ws = period();
    analyse_period(ws, djia_index);
    const IndicatorConstants k;
    for (auto _ : state) {
        compute_indicators(ws, k, djia_index);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ComputeIndicators);

void BM_RateDisplayedDays(benchmark::State& state) {
    Workspace& ws = period();
    analyse_period(ws, djia_index);
    compute_indicators(ws, IndicatorConstants{}, djia_index);
    DayRating rating;
    for (auto _ : state) {
        for (int j = first_shown_slot; j < window_slots; ++j) {
            rate_day(ws, j, &rating);
            benchmark::DoNotOptimize(rating);
        }
    }
    state.SetItemsProcessed(state.iterations() * (window_slots - first_shown_slot));
}
BENCHMARK(BM_RateDisplayedDays);

// What a load of another period costs the screen before it can draw: the analysis,
// every indicator of both views and a rating of every day shown.
void BM_AnalyseComputeAndRateAll(benchmark::State& state) {
    Workspace& ws = period();
    const IndicatorConstants k;
    DayRating rating;
    for (auto _ : state) {
        analyse_period(ws, nyse_index);
        compute_indicators(ws, k, nyse_index);
        for (int j = first_shown_slot; j < window_slots; ++j) {
            rate_day(ws, j, &rating);
            benchmark::DoNotOptimize(rating);
        }
    }
}
BENCHMARK(BM_AnalyseComputeAndRateAll);

// 29 loaded windows of 346 days, one after another in a synthetic history of forty
// years (01/02/1984 to 12/31/2024), each as the backtest loads it.
class NewWindows {
public:
    static constexpr size_t count = 29;
    NewWindows() {
        const BenchHistory history("qor-bench-windows", 1463, 16436, 1462);
        HistoryImageFile image;
        std::string error;
        if (!read_history_image(history.folder, &image, &error)) std::abort();
        const HistoryBlocks blocks{image.first_date, image.last_date, image.blocks};
        for (size_t n = 0; n < count; ++n) {
            const size_t last_day = history_slots - 1 + n * history_slots;
            if (last_day >= history.days.size()) std::abort();
            windows_.push_back(std::make_unique<Workspace>());
            if (load_history_blocks(*windows_.back(), blocks, HolidayTable{}, history_slots,
                                    history.days[last_day].first, analysis_chart_unit) != load_ok)
                std::abort();
        }
    }
    // The next window, round and round.
    Workspace& next() {
        Workspace& ws = *windows_[next_];
        next_ = (next_ + 1) % count;
        return ws;
    }

private:
    std::vector<std::unique_ptr<Workspace>> windows_;
    size_t next_ = 0;
};

NewWindows& new_windows() {
    static NewWindows windows;
    return windows;
}

// The analysis and every series of both views on a new window each call: the figure
// to set beside the peer libraries' full set on a new window.
void BM_AnalyseAllSeriesNewWindow(benchmark::State& state) {
    NewWindows& windows = new_windows();
    const IndicatorConstants k;
    for (auto _ : state) {
        Workspace& ws = windows.next();
        analyse_period(ws, djia_index);
        compute_indicators(ws, k, djia_index);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_AnalyseAllSeriesNewWindow);

// What the backtest does with a window it has loaded: the analysis and every series,
// and the rating of the end date.
void BM_AnalyseAllAndRateEndNewWindow(benchmark::State& state) {
    NewWindows& windows = new_windows();
    const IndicatorConstants k;
    DayRating rating;
    for (auto _ : state) {
        Workspace& ws = windows.next();
        analyse_period(ws, djia_index);
        compute_indicators(ws, k, djia_index);
        rate_day(ws, window_slots - 1, &rating);
        benchmark::DoNotOptimize(rating);
    }
}
BENCHMARK(BM_AnalyseAllAndRateEndNewWindow);

// The same with only the analysis the rating reads: what a backtest needs per window.
void BM_AnalyseForRatingNewWindow(benchmark::State& state) {
    NewWindows& windows = new_windows();
    DayRating rating;
    for (auto _ : state) {
        Workspace& ws = windows.next();
        analyse_for_rating(ws, window_slots - 1);
        rate_day(ws, window_slots - 1, &rating);
        benchmark::DoNotOptimize(rating);
    }
}
BENCHMARK(BM_AnalyseForRatingNewWindow);

}  // namespace

