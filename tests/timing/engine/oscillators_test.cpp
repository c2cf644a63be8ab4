/*
 * Checks the oscillator routines against closed forms worked out for simple markets: flat bars, a
 * single step, one odd day. A test fills history slots by day, runs one routine with chosen
 * constants and reads window slots, where day 200 is slot 20. Most expected values pin down where
 * an averaging period begins and ends, so a shift by one day fails. Several cases pass a constant
 * outside its accepted range and expect the result of the default.
 */
#include "timing/engine/oscillators.h"

#include <cmath>
#include <gtest/gtest.h>

#include "tests/timing/engine/engine_fixtures.h"

namespace {

// Runs during static initialisation, before the tests, so the indicator table test finds these
// names whichever test runs first. A name spelled differently from the table's leaves that series
// counted as untested.
const bool noted = note_series_test("phase") && note_series_test("va_pct") && note_series_test("obv_pct") &&
                   note_series_test("stoch") && note_series_test("stoch_sk") && note_series_test("stoch_sd") &&
                   note_series_test("sk_minus_sd") && note_series_test("money_flow") && note_series_test("macd") &&
                   note_series_test("macd_signal") && note_series_test("macdi") && note_series_test("vol_osc");

// Flat bars at 2000 that step up to 2100 on day 251.
std::unique_ptr<Workspace> stepped_market() {
    // The flat run before the step leaves an exponential average at exactly 2000, so m days after
    // day 250 an average of weight a is 2100 - 100 * (1 - a)^m.
    auto ws = blank_workspace();
    for (int i = 0; i < history_slots; ++i) set_flat_djia(*ws, i, i <= 250 ? 2000.0f : 2100.0f);
    return ws;
}

// Step day m = 1 is day 251, the first at 2100, which is window slot 71.
size_t slot_after_step(int m) { return static_cast<size_t>(250 + m - window_offset); }

TEST(ComputePhase, WeightsOfTheTwoPeriods) {
    struct Case {
        const char* what;
        int16_t short_days, long_days;
        double a1, a2;
    };
    // The usual weight is 2 / (n + 1), so 49 days give 0.04 and 9 days 0.2; ten days are the
    // exception.
    const Case cases[] = {
        {"ten days smooth with 0.18, not 2/11", 10, 49, 0.18, 0.04},
        {"eleven days smooth with 2/12", 11, 49, 2.0 / 12, 0.04},
        {"nine and twenty days", 9, 20, 0.2, 2.0 / 21},
        {"a short period of 0 is taken as 10", 0, 49, 0.18, 0.04},
        {"a long period of 61 is taken as 49", 10, 61, 0.18, 0.04},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto ws = stepped_market();
        IndicatorConstants k;
        k.phase_short = c.short_days;
        k.phase_long = c.long_days;
        compute_phase(*ws, k);
        EXPECT_FLOAT_EQ(ws->phase[20], 0);
        for (int m = 1; m <= 40; ++m) {
            SCOPED_TRACE(m);
            // With weights 0.18 and 0.04 the first day gives averages of 2018 and 2004, a phase of
            // about 0.699.
            const double e1 = 2100 - 100 * std::pow(1 - c.a1, m);
            const double e2 = 2100 - 100 * std::pow(1 - c.a2, m);
            EXPECT_NEAR(ws->phase[slot_after_step(m)], (e1 / e2 - 1) * 100, 2e-3);
        }
    }
}

TEST(ComputePhase, LeadingDaysWithoutDataShowZero) {
    auto ws = blank_workspace();
    for (int i = 206; i < history_slots; ++i) set_flat_djia(*ws, i, 2000 + static_cast<float>(i));
    // The marker shows which slots are written: slots 20 to 25, days without data, must be set to
    // 0 and not merely left alone, while slot 19 keeps the -7.
    ws->phase.fill(-7);
    compute_phase(*ws, IndicatorConstants{});
    for (size_t j = 20; j <= 25; ++j) EXPECT_FLOAT_EQ(ws->phase[j], 0) << j;
    EXPECT_FLOAT_EQ(ws->phase[26], 0) << "both averages start at the first close";
    EXPECT_GT(ws->phase[27], 0);
    EXPECT_FLOAT_EQ(ws->phase[19], -7) << "only the days shown";
}

TEST(ComputeVaPct, TheFirstValueCoversExactlyNDays) {
    for (const int16_t n : {int16_t{1}, int16_t{5}, int16_t{21}, int16_t{60}}) {
        SCOPED_TRACE(n);
        auto ws = blank_workspace();
        // Days up to 200 - n close at their low, later ones at their high: the first
        // value, at day 200, sees only closes at the high.
        for (int i = 0; i < history_slots; ++i) {
            // The period ending on day 200 begins on day 201 - n. One day more would take in a
            // close at the low and pull the first value under 100.
            const float close = i <= 200 - n ? 1990.0f : 2010.0f;
            set_djia(*ws, i, 2010, 1990, close);
            set_volumes(*ws, i, 60000, 40000);
        }
        set_djia(*ws, 201, 2010, 1990, 1990);
        IndicatorConstants k;
        k.va_days = n;
        compute_va_pct(*ws, k);
        EXPECT_NEAR(ws->va_pct[20], 100, 1e-4);
        // Day 201 closes at its low while day 201 - n, at its high, leaves the sums.
        EXPECT_NEAR(ws->va_pct[21], (n - 2) * 100.0 / n, 1e-3);
    }
}

TEST(ComputeObvPct, PercentageOfTheVolumeSumStartingAtOne) {
    for (const int16_t n : {int16_t{1}, int16_t{21}, int16_t{60}}) {
        SCOPED_TRACE(n);
        for (const bool rising : {true, false}) {
            SCOPED_TRACE(rising ? "every close rising" : "every close unchanged");
            auto ws = blank_workspace();
            for (int i = 0; i < history_slots; ++i) {
                set_flat_djia(*ws, i, rising ? 2000.0f + static_cast<float>(i) : 2000.0f);
                // Only the 600 and 400 enter the expected sum. The 5000 unchanged would show up as
                // a different percentage if it were counted.
                set_volumes(*ws, i, 600, 400, 5000);  // one million up or down
            }
            IndicatorConstants k;
            k.obv_days = n;
            compute_obv_pct(*ws, k);
            // S = n (millions), Q = 1 + 1000 n (thousands).
            const double expected = rising ? n * 1000.0 / (1 + 1000.0 * n) * 100 : 0;
            // The 1 in the volume sum keeps the value just under 100: 99.900 for n = 1 and 99.9983
            // for n = 60, still more than the tolerance away. Slot 100 checks that the 1 stays in
            // the sum as days enter and leave.
            EXPECT_NEAR(ws->obv_pct[20], expected, 1e-3);
            EXPECT_NEAR(ws->obv_pct[100], expected, 1e-3);
        }
    }
}

TEST(ComputeStoch, AnExtremeStaysInUseForNPlusOneDays) {
    for (const int16_t n : {int16_t{5}, int16_t{21}, int16_t{40}}) {
        SCOPED_TRACE(n);
        auto ws = blank_workspace();
        for (int i = 0; i < history_slots; ++i) set_djia(*ws, i, 2010, 1990, 2000);
        // An ordinary day gives 10 / 20, or 50. With this high in range it is 10 / 110, about
        // 9.09. For n = 5 that holds from slot 70 to slot 75, six days, and slot 76 is back at 50.
        ws->djia_high[250] = 2100;
        IndicatorConstants k;
        k.stoch_days = n;
        compute_stoch(*ws, k);
        const auto last = static_cast<size_t>(70 + n);
        EXPECT_FLOAT_EQ(ws->stoch[69], 50);
        EXPECT_NEAR(ws->stoch[70], 1000.0 / 110, 1e-4);
        EXPECT_NEAR(ws->stoch[last], 1000.0 / 110, 1e-4) << "the high is n days old";
        EXPECT_FLOAT_EQ(ws->stoch[last + 1], 50) << "a rescan of the last n days drops it";
    }
}

TEST(ComputeStoch, StartsFromTheDayBeforeTheWindow) {
    auto ws = blank_workspace();
    for (int i = 0; i < history_slots; ++i) set_djia(*ws, i, 2010, 1990, 2000);
    // Day 179 lies just before window slot 0, so its high counts only if the scan starts ahead of
    // the window. It then lasts through day 179 + n, which is slot 4 for 5 days and slot 20 for
    // 21.
    ws->djia_high[179] = 2100;
    IndicatorConstants k;
    k.stoch_days = 5;
    compute_stoch(*ws, k);
    EXPECT_NEAR(ws->stoch[0], 1000.0 / 110, 1e-4);
    EXPECT_NEAR(ws->stoch[4], 1000.0 / 110, 1e-4);
    EXPECT_FLOAT_EQ(ws->stoch[5], 50);
    k.stoch_days = 166;  // beyond the accepted range: 21 days
    compute_stoch(*ws, k);
    EXPECT_NEAR(ws->stoch[20], 1000.0 / 110, 1e-4);
    EXPECT_FLOAT_EQ(ws->stoch[21], 50);
}

TEST(ComputeSkSd, AveragesOfTheStochasticAndOfItsAverage) {
    struct Case {
        int16_t days;
        float sk10, sd20, difference20;
    };
    // On the ramp stoch[j] = j, an n-day average lags by (n - 1) / 2 and the average of that
    // average by twice as much. Three days give 20 - 1 = 19 for SK and 18 for SD at slot 20.
    constexpr Case cases[] = {
        {10, 5.5f, 11, 4.5f},  // SK at 10 averages stoch 1 to 10; SK j = j - 4.5
        {3, 9, 18, 1},
        {1, 10, 20, 0},
        {0, 9, 18, 1},   // outside 1 to 10: 3 days
        {11, 9, 18, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.days);
        auto ws = blank_workspace();
        for (size_t j = 0; j < window_slots; ++j) ws->stoch[j] = static_cast<float>(j);
        ws->stoch_sk.fill(-7);
        ws->stoch_sd.fill(-7);
        IndicatorConstants k;
        k.sksd_days = c.days;
        compute_sk_sd(*ws, k);
        // SK starts at slot 10 and SD at slot 20 whatever the period, so the longest period, 10
        // days, has SK 11 to 20 ready for the first SD.
        EXPECT_FLOAT_EQ(ws->stoch_sk[9], -7);
        EXPECT_FLOAT_EQ(ws->stoch_sk[10], c.sk10);
        EXPECT_FLOAT_EQ(ws->stoch_sd[19], -7);
        EXPECT_FLOAT_EQ(ws->stoch_sd[20], c.sd20);
        EXPECT_FLOAT_EQ(ws->sk_minus_sd[20], c.difference20);
        EXPECT_FLOAT_EQ(ws->sk_minus_sd[165], c.difference20);
    }
}

TEST(ComputeMoneyFlow, SumsNPlusOneDays) {
    // Closes rise every day except day 214, which falls; the bars are flat and every
    // day trades 1 million, so each day's flow is its close times 1000.
    auto ws = blank_workspace();
    for (int i = 0; i < history_slots; ++i) {
        set_flat_djia(*ws, i, i == 214 ? 1000.0f : 1000.0f + static_cast<float>(i));
        set_volumes(*ws, i, 1000, 0);
    }
    // The range must leave out day 214, whose close does not follow 1000 + k; its flow is the
    // separate down amount.
    auto flow = [](int from, int to) {
        double up = 0;
        for (int k = from; k <= to; ++k) up += (1000.0 + k) * 1000;
        return up;
    };
    const double down = 1000.0 * 1000;
    struct Case {
        int16_t days;
        double expected;
    };
    // Slot 40 is day 220, so n days reach back to day 220 - n. With n = 6 the up flow is 7.305
    // times the down flow, giving about 87.96. Without a down day the result is 0, not 100.
    const Case cases[] = {
        {5, 0},                                                        // days 215 to 220: no down day
        {6, 100 - 100 / (1 + flow(215, 220) / down)},                  // 7 days, day 214 among them
        {7, 100 - 100 / (1 + (flow(213, 213) + flow(215, 220)) / down)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.days);
        IndicatorConstants k;
        k.mfi_days = c.days;
        compute_money_flow(*ws, k);
        EXPECT_NEAR(ws->money_flow[40], c.expected, 1e-3);
    }
}

TEST(ComputeMacd, AveragesOfAStepAndTheirSignalLine) {
    struct Case {
        int16_t short_days, long_days, signal_days;
        double a1, a2, a3;
    };
    const Case cases[] = {
        {12, 25, 9, 2.0 / 13, 2.0 / 26, 0.2},
        {5, 35, 3, 2.0 / 6, 2.0 / 36, 0.5},
        {0, 100, 0, 2.0 / 13, 2.0 / 26, 0.2},  // outside the accepted ranges: the defaults
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.short_days);
        auto ws = stepped_market();
        IndicatorConstants k;
        k.macd_short = c.short_days;
        k.macd_long = c.long_days;
        k.macd_signal_days = c.signal_days;
        compute_macd(*ws, k);
        EXPECT_FLOAT_EQ(ws->macd[20], 0);
        double signal = 0;
        for (int m = 1; m <= 60; ++m) {
            SCOPED_TRACE(m);
            // The 2100 cancels between the two averages. With 12 and 25 days the first step day
            // gives 100 / 13, about 7.69.
            const double macd = 100 * (std::pow(1 - c.a2, m) - std::pow(1 - c.a1, m));
            // The signal starts from 0 because the MACD is 0 before the step, and it takes in the
            // same day's MACD: 0.2 * 7.69 is about 1.54 on the first day.
            signal = (1 - c.a3) * signal + c.a3 * macd;
            const size_t j = slot_after_step(m);
            EXPECT_NEAR(ws->macd[j], macd, 2e-3);
            EXPECT_NEAR(ws->macd_signal[j], signal, 2e-3);
            EXPECT_NEAR(ws->macdi[j], macd - signal, 2e-3);
        }
    }
}

TEST(ComputeVolOsc, DayWithoutPricesShowsZeroAndLeavesTheAverages) {
    auto ws = blank_workspace();
    for (int i = 0; i < history_slots; ++i) {
        set_djia(*ws, i, 2010, 1990, 2000);
        set_volumes(*ws, i, i < 250 ? 60000 : 120000, i < 250 ? 40000 : 80000);
        ws->volume_avg[static_cast<size_t>(i)] = 100000;  // the day's volume is 1 or 2 times it
    }
    // Volume stays at twice its average on this day; only the prices are missing, so the zero
    // shown must come from them.
    set_djia(*ws, 255, 0, 0, 0);
    compute_vol_osc(*ws, IndicatorConstants{});
    // Starting from a ratio of 1, the averages are 2 - 0.75^d and 2 - 0.9^d after d days at 2, so
    // the first such day shows 15.
    auto expected = [](int days_at_two) { return (std::pow(0.9, days_at_two) - std::pow(0.75, days_at_two)) * 100; };
    EXPECT_FLOAT_EQ(ws->vol_osc[69], 0);
    for (int d = 250; d < 270; ++d) {
        SCOPED_TRACE(d);
        // Day 255 is left out of the count: day 254 is the fifth day at 2 and day 256 the sixth.
        const int days_at_two = d < 255 ? d - 249 : d - 250;
        const auto j = static_cast<size_t>(d - window_offset);
        if (d == 255)
            EXPECT_FLOAT_EQ(ws->vol_osc[j], 0);
        else
            EXPECT_NEAR(ws->vol_osc[j], expected(days_at_two), 1e-3);
    }
}

TEST(ComputeVolOsc, NoVolumeOrNoAverageCountsAsZero) {
    auto ws = blank_workspace();
    for (int i = 0; i < history_slots; ++i) {
        set_djia(*ws, i, 2010, 1990, 2000);
        set_volumes(*ws, i, 60000, 40000);
        // A zero average on day 260 would be a division by zero, so the day has to count as a
        // ratio of 0.
        ws->volume_avg[static_cast<size_t>(i)] = i == 260 ? 0.0f : 100000.0f;
    }
    set_volumes(*ws, 270, 0, 0);
    IndicatorConstants k;
    k.volosc_fast_pct = 100;  // outside 2 to 99: 25
    compute_vol_osc(*ws, k);
    // Both days count as a ratio of 0 against the ratio of 1 of every other day.
    EXPECT_NEAR(ws->vol_osc[80], (0.75 - 0.9) * 100, 1e-3);
    // Day 260 pulls the fast average from 1 to 0.75, nine days at a ratio of 1 shrink that gap by
    // 0.75 each, and day 270, without volume, multiplies the result by 0.75 again. The slow
    // average does the same with 0.9.
    const double e1 = (1 - 0.25 * std::pow(0.75, 9)) * 0.75;
    const double e2 = (1 - 0.1 * std::pow(0.9, 9)) * 0.9;
    EXPECT_NEAR(ws->vol_osc[90], (e1 - e2) * 100, 1e-3);
}

}  // namespace
