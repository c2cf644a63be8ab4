/*
 * Checks the directional movement calculations on synthetic DJIA bars: true range, the fixed
 * smoothing behind the trend states, and the n-day indexes. Each test fills a fresh Workspace,
 * runs a calculation that writes its series back into it, and compares those with values worked
 * out by hand. Inputs are indexed by history day and results by window slot, where slot j is day
 * 180 + j. The n-day series are shown from slot 20, day 200, on.
 */
#include "timing/engine/trend.h"

#include <gtest/gtest.h>

#include "tests/timing/engine/engine_fixtures.h"

namespace {

// Runs during static initialisation. The && chain stops at the first call that returns false, and
// the names after it would then not be noted.
const bool noted = note_series_test("adx_n") && note_series_test("adxr_n") && note_series_test("dm_index") &&
                   note_series_test("trend_state") && note_series_test("di_diff") && note_series_test("adx_fixed");

TEST(TrueRange, ReachesBackToTheCloseBefore) {
    struct Case {
        const char* what;
        float high, low, previous_close, expected;
    };
    // The result is the largest of high - low, high - previous close and previous close - low:
    // with bars of 100 to 110, a close of 95 gives 110 - 95 = 15 and one of 120 gives 120 - 100 =
    // 20.
    const Case cases[] = {
        {"inside the day's range", 110, 100, 105, 10},
        {"a gap down from the close before", 110, 100, 95, 15},
        {"a gap up from the close before", 110, 100, 120, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto ws = blank_workspace();
        ws->djia_close[10] = c.previous_close;
        set_djia(*ws, 11, c.high, c.low, 105);
        EXPECT_FLOAT_EQ(true_range(*ws, 11), c.expected);
    }
    auto ws = blank_workspace();
    EXPECT_FLOAT_EQ(true_range(*ws, 0), 0) << "day 0 has no day before";
    // The last history slot is 345, so this day is one past the end.
    EXPECT_FLOAT_EQ(true_range(*ws, 346), 0);
}

// The screen's trend readout and kel rate both show these words.
TEST(TrendWord, EveryStateHasItsWordAndNoOtherValueHasOne) {
    struct Case {
        int state;
        const char* word;
    };
    constexpr Case cases[] = {{no_trend, "no trend"},      {weak_up, "weak up"}, {strong_up, "strong up"},
                              {weak_down, "weak down"},    {strong_down, "strong down"},
                              {0, ""},                     {6, ""},              {-1, ""}};
    // EXPECT_STREQ tells a null pointer from an empty string, so a value without a word must give
    // "" and not null.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        EXPECT_STREQ(trend_word(c.state), c.word);
    }
}

TEST(TrendClass, EveryRowOfTheClassTable) {
    struct Case {
        const char* what;
        float d, a, s5, s10, sd;
        int expected;
    };
    // The rows pin the edges: an ADX of exactly 30 is strong, a slope of 0 is not rising, and D
    // counts as up or down only beyond 5 or -5. Inside that band the sign of sd picks the
    // direction, with 0 counting as down, and one more rising slope is needed for the same
    // strength than outside it.
    const Case cases[] = {
        {"up, strong ADX, one slope rising", 6, 30, 1, -1, 0, strong_up},
        {"up, strong ADX, the other slope rising", 6, 30, 0, 1, 0, strong_up},
        {"up, strong ADX, no slope rising", 6, 35, 0, 0, 1, weak_up},
        {"up, weak ADX, both slopes rising", 6, 29.9f, 1, 1, 0, weak_up},
        {"up, weak ADX, one slope rising", 6, 29.9f, 1, 0, 0, no_trend},
        {"down, strong ADX, one slope rising", -6, 30, 1, 0, 0, strong_down},
        {"down, strong ADX, no slope rising", -6, 30, -1, -1, 0, weak_down},
        {"down, weak ADX, both slopes rising", -6, 20, 1, 1, 0, weak_down},
        {"down, weak ADX, one slope rising", -6, 20, 0, 1, 0, no_trend},
        {"D exactly 5 is in the middle band", 5, 40, 1, 1, 1, strong_up},
        {"D exactly 5, falling difference", 5, 40, 1, 1, -1, strong_down},
        {"D exactly -5 is in the middle band", -5, 40, 1, 1, 1, strong_up},
        {"middle band, one slope rising, rising difference", 0, 40, 1, 0, 1, weak_up},
        {"middle band, one slope rising, flat difference", 0, 40, 0, 1, 0, weak_down},
        {"middle band, no slope rising", 0, 40, 0, 0, 1, no_trend},
        {"middle band, weak ADX", 0, 29, 1, 1, 1, no_trend},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(trend_class(c.d, c.a, c.s5, c.s10, c.sd), c.expected);
    }
}

// Bars of range 20 around a close that stands at 2000 and from day `from` on rises by
// `step` a day.
std::unique_ptr<Workspace> rising_market(int from, float step) {
    auto ws = blank_workspace();
    for (int i = 0; i < history_slots; ++i) {
        // The first rise falls on day `from` itself, which closes at 2000 + step. Passing
        // history_slots as `from` keeps every bar flat at 2000.
        const float close = 2000 + (i < from ? 0.0f : step * static_cast<float>(i - from + 1));
        set_djia(*ws, i, close + 10, close - 10, close);
    }
    return ws;
}

TEST(ClassifyTrend, SlopesAreZeroBeforeWindowSlotTen) {
    // From day 181 the DJIA rises 2 a day: +DI climbs to 10 (above 5 from the fifth
    // day), -DI stays 0, and the ADX climbs from 50 toward 100.
    auto ws = rising_market(181, 2);
    classify_trend(*ws);
    for (size_t j = 0; j < 60; ++j) {
        SCOPED_TRACE(j);
        EXPECT_GE(ws->adx_fixed[j], 50);
        // At slot 4 the difference is 10 x (1 - 0.85^4) = 4.78, still in the middle band, where
        // zero slopes mean no trend. At slot 5 it is 5.56, which is up with a strong ADX but no
        // rising slope, so weak. From slot 10 the slopes are positive and the state turns strong.
        const int expected = j < 5 ? no_trend : j < 10 ? weak_up : strong_up;
        EXPECT_EQ(ws->trend_state[j], expected);
        if (j < 10)
            EXPECT_FLOAT_EQ(ws->adx_slope5[j], 0);
        else
            EXPECT_GT(ws->adx_slope5[j], 0);
    }
    EXPECT_NEAR(ws->di_diff[5], 10 * (1 - 0.4437053), 1e-3) << "10 x (1 - 0.85^5)";
}

TEST(ClassifyTrend, EqualMovementsCountAsADownDay) {
    auto ws = rising_market(history_slots, 0);  // flat bars, range 20
    // The neighbouring bars run from 1990 to 2010, so this one reaches 5 further on both sides and
    // has a true range of 30.
    set_djia(*ws, 250, 2015, 1985, 2000);        // up 5 and down 5
    classify_trend(*ws);
    EXPECT_FLOAT_EQ(ws->di_diff[69], 0);
    // -DI = 0.15 x 5 / (0.85 x 20 + 0.15 x 30) x 100.
    EXPECT_NEAR(ws->di_diff[70], -0.75 / 21.5 * 100, 1e-3);
}

TEST(ComputeDmi, SteadyRiseGivesConstantDirectionalIndexes) {
    for (const int n : {1, 14, 55}) {
        SCOPED_TRACE(n);
        auto ws = rising_market(0, 1);  // up 1 a day on a range of 10 a side: +DI 10
        // Narrowing the bars to 5 a side makes the true range 10, so a rise of 1 gives 1 / 10 x
        // 100 = 10. The bars as built, 20 wide, would give 5.
        for (int i = 0; i < history_slots; ++i) {
            const auto s = static_cast<size_t>(i);
            ws->djia_high[s] = ws->djia_close[s] + 5;
            ws->djia_low[s] = ws->djia_close[s] - 5;
        }
        // Mode 0 writes dm_index and mode 1 writes adx_n and adxr_n, so both are needed here. The
        // ADX is 100 because nothing ever moves down.
        compute_dmi(*ws, n, 0);
        compute_dmi(*ws, n, 1);
        for (size_t j = 20; j < window_slots; ++j) {
            SCOPED_TRACE(j);
            EXPECT_NEAR(ws->dm_index[j], 10, 1e-3);
            EXPECT_NEAR(ws->adx_n[j], 100, 1e-3);
            EXPECT_NEAR(ws->adxr_n[j], 100, 1e-3);
        }
        EXPECT_FLOAT_EQ(ws->dm_index[19], 0) << "only the days shown";
    }
}

TEST(ComputeDmi, EqualMovementsCountAsADownDayInTheSmoothing) {
    auto ws = rising_market(history_slots, 0);
    set_djia(*ws, 250, 2015, 1985, 2000);
    compute_dmi(*ws, 14, 0);
    EXPECT_NEAR(ws->dm_index[69], 0, 1e-6);
    // The smoothed range has settled at 14 x 20 = 280; the day adds 30 and drops 20.
    EXPECT_NEAR(ws->dm_index[70], -5.0 / 290 * 100, 1e-3);

    // In the warm-up sums such a day adds to neither movement: with 55 days a down
    // movement of day 10 would still show at day 200.
    ws = rising_market(history_slots, 0);
    set_djia(*ws, 10, 2015, 1985, 2000);
    compute_dmi(*ws, 55, 0);
    // Day 200, compared to within rounding: a 55-day sum loses only 1/55 of itself a day, so a
    // counted movement would leave just a few hundredths here, which a loose tolerance could hide.
    EXPECT_FLOAT_EQ(ws->dm_index[20], 0);
}

TEST(ComputeDmi, AdxrAveragesTheAdxOfTheDayAndOfNMinusOneDaysBefore) {
    for (const int n : {1, 14, 55}) {
        SCOPED_TRACE(n);
        auto ws = blank_workspace();
        fill_market(*ws, 7);
        compute_dmi(*ws, n, 1);
        // With 14 days the partner is 13 days back; with 1 day it is the day itself, and the ADXR
        // equals the ADX.
        const auto lag = static_cast<size_t>(n - 1);
        for (size_t j = 20 + lag; j < window_slots; ++j) {
            SCOPED_TRACE(j);
            // The sum is taken in double and rounded to float once, at the end.
            EXPECT_FLOAT_EQ(ws->adxr_n[j], static_cast<float>((static_cast<double>(ws->adx_n[j - lag]) + ws->adx_n[j]) / 2));
        }
        // Before that the ADX of n - 1 days earlier lies before the days shown, and
        // still exists: with 55 days the ADX starts at day 110.
        EXPECT_GT(ws->adx_n[20], 5);
        // Taking away half of the day's ADX leaves half of the earlier one. With 55 days slot 20
        // is day 200 and its partner day 146, so a zero difference would mean that the days before
        // the window had been dropped.
        EXPECT_GT(ws->adxr_n[20] - ws->adx_n[20] / 2, 2);
    }
}

TEST(ComputeDmi, PeriodsOutsideTheAcceptedRangeTakeTheDefault) {
    auto reference = blank_workspace();
    fill_market(*reference, 3);
    compute_dmi(*reference, 14, 1);
    compute_dmi(*reference, 14, 0);
    // 0 and 56 lie just outside the accepted 1 to 55; the results must equal those of 14 days
    // exactly.
    for (const int n : {0, -3, 56, 1000}) {
        SCOPED_TRACE(n);
        auto ws = blank_workspace();
        fill_market(*ws, 3);
        compute_dmi(*ws, n, 1);
        compute_dmi(*ws, n, 0);
        EXPECT_EQ(ws->adx_n, reference->adx_n);
        EXPECT_EQ(ws->adxr_n, reference->adxr_n);
        EXPECT_EQ(ws->dm_index, reference->dm_index);
    }
}

TEST(ComputeDmi, BothModesTogetherEqualTheTwoSeparately) {
    struct Case {
        int16_t adx_days, dmi_days;
    };
    // Equal periods, different ones, both ends of the range, and one period out of range on either
    // side, which must fall back to 14 without touching the other.
    constexpr Case cases[] = {{14, 14}, {10, 20}, {55, 1}, {0, 14}, {14, 70}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.adx_days << ", " << c.dmi_days);
        auto separate = blank_workspace();
        fill_market(*separate, 9);
        // Copied before any calculation, so both workspaces start from the same contents.
        auto together = std::make_unique<Workspace>(*separate);
        compute_dmi(*separate, c.adx_days, 1);
        compute_dmi(*separate, c.dmi_days, 0);
        IndicatorConstants k;
        k.adx_days = c.adx_days;
        k.dmi_days = c.dmi_days;
        compute_dmi_both_modes(*together, k);
        EXPECT_EQ(together->adx_n, separate->adx_n);
        EXPECT_EQ(together->adxr_n, separate->adxr_n);
        EXPECT_EQ(together->dm_index, separate->dm_index);
    }
}

TEST(ComputeDmi, EachModeWritesOnlyItsOwnSeries) {
    auto ws = blank_workspace();
    fill_market(*ws, 5);
    // An ADX is never negative, and slot 100 lies among the slots a mode fills, so a -7 still
    // there shows that the series was not written.
    ws->dm_index.fill(-7);
    compute_dmi(*ws, 14, 1);
    EXPECT_FLOAT_EQ(ws->dm_index[100], -7);
    // Refilled because the mode 1 call above has just written real values here.
    ws->adx_n.fill(-7);
    compute_dmi(*ws, 14, 0);
    EXPECT_FLOAT_EQ(ws->adx_n[100], -7);
    compute_dmi(*ws, 14, 2);
    EXPECT_FLOAT_EQ(ws->adx_n[100], -7) << "no such mode";
}

}  // namespace
