/*
 * Checks the breadth, volume index and ZigZag computations against closed forms, running averages
 * and expected pivots. Each test builds a history in a blank workspace, passes it with a set of
 * constants to one compute function, and reads the result by window slot, which is the history day
 * less 180. The smoothing factor of an n-day average is 2 / (n + 1), so many expected values are
 * powers of one less that factor. The ZigZag tests turn a short list of pivots into a full line
 * before comparing.
 */
#include "timing/engine/breadth.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

#include "tests/timing/engine/engine_fixtures.h"

namespace {

// Evaluated during static initialisation; a call that returns false keeps the later ones from
// running.
const bool noted = note_series_test("ad_osc") && note_series_test("ad_line") && note_series_test("sum_index") &&
                   note_series_test("hi_lo") && note_series_test("trin") && note_series_test("pvi") &&
                   note_series_test("nvi") && note_series_test("pvi_avg") && note_series_test("nvi_avg") &&
                   note_series_test("zigzag");

TEST(ComputeAdOsc, OscillatorLineAndSumIndexOfConstantBreadth) {
    // a1 and a2 are the factors of the short and long averages: 19 days give 2 / 20 = 0.1, and 9
    // days give 2 / 10 = 0.2.
    struct Case {
        int16_t short_days, long_days;
        double a1, a2;
    };
    const Case cases[] = {
        {19, 39, 0.1, 0.05},
        {4, 9, 0.4, 0.2},
        {0, 61, 0.1, 0.05},  // outside the accepted ranges: the defaults
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.short_days);
        auto ws = blank_workspace();
        // Days 0 to 99 are filler slots (no breadth); from day 100 on 200 more issues
        // advance than decline.
        for (int i = 100; i < history_slots; ++i) {
            ws->advances[static_cast<size_t>(i)] = 800;
            ws->declines[static_cast<size_t>(i)] = 600;
        }
        IndicatorConstants k;
        k.ad_short_days = c.short_days;
        k.ad_long_days = c.long_days;
        compute_ad_osc(*ws, k);
        double sum = 0;
        // m counts the days with breadth, so day 100 is m = 1. There the oscillator is 200 * (0.95
        // - 0.9) = 10 for 19 and 39 days, and 200 * (0.8 - 0.6) = 40 for 4 and 9.
        for (int m = 1; m <= history_slots - 100; ++m) {
            const double osc = 200 * (std::pow(1 - c.a2, m) - std::pow(1 - c.a1, m));
            sum += osc;
            const int i = 99 + m;
            // Skips only the checks: the sum must already hold the days before the window. At slot
            // 0, day 180, m is 81 and the line stands at 16200.
            if (i < window_offset) continue;
            SCOPED_TRACE(i);
            const auto j = static_cast<size_t>(i - window_offset);
            EXPECT_NEAR(ws->ad_osc[j], osc, 1e-3);
            EXPECT_FLOAT_EQ(ws->ad_line[j], 200.0f * static_cast<float>(m));
            EXPECT_NEAR(ws->sum_index[j], sum, 0.05);
        }
    }
}

// The difference is 50 through day 250 and 10 afterwards, so the average falls from 50 toward 10
// by a twentieth of the gap a day.
TEST(ComputeHiLo, AverageOfNewHighsLessNewLows) {
    auto ws = blank_workspace();
    for (size_t i = 0; i < history_slots; ++i) {
        ws->new_highs[i] = i <= 250 ? 70 : 30;
        ws->new_lows[i] = 20;
    }
    // Marks the slots, so that an unwritten slot 19 can be told from a computed value.
    ws->hi_lo.fill(-7);
    compute_hi_lo(*ws, IndicatorConstants{});
    EXPECT_FLOAT_EQ(ws->hi_lo[19], -7) << "only the days shown";
    EXPECT_FLOAT_EQ(ws->hi_lo[20], 50) << "starts at day 0's difference";
    for (int m = 1; m < 40; ++m) {
        SCOPED_TRACE(m);
        // Slot 70 + m is day 250 + m; for m = 1 the average is 10 + 38 = 48.
        EXPECT_NEAR(ws->hi_lo[static_cast<size_t>(70 + m)], 10 + 40 * std::pow(0.95, m), 1e-4);
    }
}

TEST(ComputeTrin, DaysWithoutAnIndexOfTheirOwnLeaveTheAverage) {
    // The index is the ratio of advancing to declining issues divided by the ratio of their
    // volumes. The ordinary day gives 3 / 1, and the day with 500 of declining volume gives 2 /
    // 100 = 0.02. With no advancing issues the index is a genuine 0 that enters the average, which
    // is why -1 marks a day left out.
    struct Case {
        const char* what;
        int16_t advances, declines;
        int32_t adv_volume, dec_volume;
        double index;  // the day's own index, or -1 when it leaves the average
    };
    const Case cases[] = {
        {"an ordinary day", 1500, 500, 50000, 50000, 3},
        {"no declining issues", 1000, 0, 50000, 50000, -1},
        {"no declining volume", 1000, 500, 50000, 0, -1},
        {"no advancing volume", 1000, 500, 0, 50000, -1},
        {"half a million shares declining still count", 1000, 500, 50000, 500, 0.02},
        {"no advancing issues", 0, 500, 50000, 50000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto ws = blank_workspace();
        for (int i = 0; i < history_slots; ++i) {
            ws->advances[static_cast<size_t>(i)] = 1000;
            ws->declines[static_cast<size_t>(i)] = 500;
            set_volumes(*ws, i, 50000, 50000);
        }
        // Day 250, slot 70, is the one day that differs; the others have an index of 2.
        ws->advances[250] = c.advances;
        ws->declines[250] = c.declines;
        set_volumes(*ws, 250, c.adv_volume, c.dec_volume);
        compute_trin(*ws, IndicatorConstants{});
        const double a = 2.0 / 11;
        const double before = 2 - std::pow(1 - a, 249);  // from 1 toward the index of 2
        EXPECT_NEAR(ws->trin[69], before, 1e-5);
        // A day that leaves the average must keep it unchanged, and putting the old average in as
        // the day's index gives just that. The ordinary day moves it from 2 to 2 * 9 / 11 + 3 * 2
        // / 11, about 2.18.
        const double t = c.index < 0 ? before : c.index;
        EXPECT_NEAR(ws->trin[70], (1 - a) * before + a * t, 1e-5);
        EXPECT_TRUE(std::isfinite(ws->trin[165]));
    }
}

// The day's percentage change goes to the positive index when volume rose, and to the negative one
// when it fell or stayed equal. The changes are added as points, so two rises of 10 percent give
// 120, not 121.
TEST(ComputePviNvi, PercentageChangesAddedToTheIndexOfTheVolumeMove) {
    auto ws = blank_workspace();
    const float closes[] = {100, 110, 121, 133.1f, 0, 50};          // days 180 to 185
    const int32_t volumes[] = {1000, 2000, 3000, 3000, 2000, 2500};  // thousands
    for (int k = 0; k < 6; ++k) {
        set_flat_djia(*ws, 180 + k, closes[k]);
        set_volumes(*ws, 180 + k, volumes[k], 0);
    }
    compute_pvi_nvi(*ws, IndicatorConstants{});
    struct Row {
        float pvi, nvi;
    };
    const Row rows[] = {
        {100, 100},
        {110, 100},  // volume up: the positive index takes the 10 %
        {120, 100},  // another 10 %, added, not compounded
        {120, 110},  // volume unchanged: only the negative index moves
        {120, 10},   // down 100 % to no close, volume down
        {120, 10},   // no change measured from a day without a close
    };
    // The factor of a 21-day average. Both averages start at 100 in slot 0 and are first updated
    // in slot 1, where pvi_avg becomes 100 + 10 / 11, about 100.91.
    const double a = 2.0 / 22;
    double pvi_avg = 100, nvi_avg = 100;
    for (size_t j = 0; j < 6; ++j) {
        SCOPED_TRACE(j);
        EXPECT_NEAR(ws->pvi[j], rows[j].pvi, 1e-3);
        EXPECT_NEAR(ws->nvi[j], rows[j].nvi, 1e-3);
        if (j > 0) {
            pvi_avg = a * rows[j].pvi + (1 - a) * pvi_avg;
            nvi_avg = a * rows[j].nvi + (1 - a) * nvi_avg;
        }
        EXPECT_NEAR(ws->pvi_avg[j], pvi_avg, 1e-3);
        EXPECT_NEAR(ws->nvi_avg[j], nvi_avg, 1e-3);
    }
}

// The ZigZag over window closes given as a function of the window slot.
std::unique_ptr<Workspace> zigzag_of(const std::function<float(int)>& close, int16_t percent = 5) {
    // Only days inside the window get closes; the earlier ones stay as blank_workspace left them.
    auto ws = blank_workspace();
    for (int p = 0; p < window_slots; ++p) ws->djia_close[static_cast<size_t>(p + window_offset)] = close(p);
    IndicatorConstants k;
    k.zigzag_pct = percent;
    compute_zigzag(*ws, k, ws->djia_close);
    return ws;
}

// The straight lines through the pivots (slot, value).
std::vector<double> lines_through(const std::vector<std::pair<int, double>>& pivots) {
    // Pivots must rise in slot without repeats, since b - a is a divisor, and must reach from slot
    // 0 to the last slot, or the uncovered part stays 0.
    std::vector<double> line(window_slots);
    for (size_t n = 0; n + 1 < pivots.size(); ++n) {
        const auto [a, va] = pivots[n];
        const auto [b, vb] = pivots[n + 1];
        // The multiplication comes first and is in double; dividing the two whole numbers first
        // would give 0 between pivots. From 2000 at slot 0 to 2082.5 at slot 165, slot 1 is 2000 +
        // 82.5 / 165 = 2000.5.
        for (int p = a; p <= b; ++p) line[static_cast<size_t>(p)] = va + (vb - va) * (p - a) / (b - a);
    }
    return line;
}

TEST(ComputeZigzag, PivotsAndLines) {
    // A rise needs to pass the low by the percentage plus one point, a fall just by the
    // percentage, and both limits are strict: 2101 and 2090 make no pivot. At 1 percent the limits
    // are 1011 for the rise from 1000 and 1009.8 for the fall from 1020, so 1020 and 1005 both
    // become pivots; at 5 percent neither does.
    struct Case {
        const char* what;
        std::function<float(int)> close;
        int16_t percent;
        std::vector<std::pair<int, double>> pivots;
    };
    // In the case where the first pivot stays, 1950 is less than 5 percent below 2000 and still
    // becomes a pivot at slot 2, while slot 0 keeps its 2000.
    const Case cases[] = {
        {"a steady rise of less than 5 % plus a point", [](int p) { return 2000 + 0.5f * static_cast<float>(p); }, 5,
         {{0, 2000}, {165, 2082.5}}},
        {"every close equal", [](int) { return 2000.0f; }, 5, {{0, 2000}, {165, 2000}}},
        {"a rise to 2101 is not above 2000 x 1.05 + 1", [](int p) { return p < 10 ? 2000.0f : 2101.0f; }, 5,
         {{0, 2000}, {165, 2101}}},
        {"a rise to 2101.5 is", [](int p) { return p < 10 ? 2000.0f : 2101.5f; }, 5,
         {{0, 2000}, {10, 2101.5}, {165, 2101.5}}},
        {"a fall to 2090 is not below 2200 x 0.95",
         [](int p) { return p < 5 ? 2000.0f : p < 10 ? 2200.0f : 2090.0f; }, 5, {{0, 2000}, {5, 2200}, {165, 2090}}},
        {"a fall to 2089.5 is", [](int p) { return p < 5 ? 2000.0f : p < 10 ? 2200.0f : 2089.5f; }, 5,
         {{0, 2000}, {5, 2200}, {10, 2089.5}, {165, 2089.5}}},
        // The low found after a high becomes the pivot that tracks: the fall on to 1900
        // moves the low, and the high at 5 stays.
        {"a new low is tracked from the low, not the high",
         [](int p) { return p < 5 ? 2000.0f : p == 5 ? 2200.0f : p == 6 ? 2000.0f : 1900.0f; }, 5,
         {{0, 2000}, {5, 2200}, {7, 1900}, {165, 1900}}},
        {"the first pivot never moves", [](int p) { return p == 0 ? 2000.0f : p == 1 ? 2010.0f : 1950.0f; }, 5,
         {{0, 2000}, {2, 1950}, {165, 1950}}},
        {"a zigzag of 1 %", [](int p) { return p < 20 ? 1000.0f : p < 40 ? 1020.0f : 1005.0f; }, 1,
         {{0, 1000}, {20, 1020}, {40, 1005}, {165, 1005}}},
        {"a percentage of 0 is taken as 5", [](int p) { return p < 20 ? 1000.0f : p < 40 ? 1020.0f : 1005.0f; }, 0,
         {{0, 1000}, {165, 1005}}},
        {"a swing at every slot", [](int p) { return p % 2 == 0 ? 1000.0f : 2000.0f; }, 5, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto ws = zigzag_of(c.close, c.percent);
        std::vector<std::pair<int, double>> pivots = c.pivots;
        // An empty list stands for a pivot at each slot: closes swinging between 1000 and 2000
        // pass both limits every time, so the line is the closes themselves.
        if (pivots.empty())
            for (int p = 0; p < window_slots; ++p) pivots.push_back({p, c.close(p)});
        const std::vector<double> expected = lines_through(pivots);
        for (size_t p = 0; p < window_slots; ++p) {
            SCOPED_TRACE(p);
            EXPECT_NEAR(ws->zigzag[p], expected[p], 0.01);
        }
    }
}

}  // namespace
