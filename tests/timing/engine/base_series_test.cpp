/*
 * Checks the base series against values worked out by hand or in closed form. Each test fills a
 * blank workspace with a simple price, volume or breadth history, runs compute_base_series or
 * relative_strength once, and compares the result arrays. Inputs are indexed by history day, while
 * most results are indexed by window slot, where slot 0 is day 180; a step on day 250 therefore
 * shows around slot 70. Arrays filled with -7 beforehand reveal which slots a computation writes.
 */
#include "timing/engine/base_series.h"

#include <cmath>
#include <gtest/gtest.h>

#include "tests/timing/engine/engine_fixtures.h"

namespace {

// Runs during static initialisation, before the tests. The && chain stops at the first call that
// returns false.
const bool noted = note_series_test("acc_dist") && note_series_test("obv") && note_series_test("rs_sp") &&
                   note_series_test("rs_nyse") && note_series_test("va_pct21") && note_series_test("stoch21") &&
                   note_series_test("mfi14") && note_series_test("breadth_osc") && note_series_test("volume_avg");

// Breadth is 0 up to day 250 and 200 afterwards, so an average with factor a has reached 200 * (1
// - (1 - a)^m) on day 250 + m. An oscillator is the quick average less the slow one, which leaves
// the difference of two powers.
TEST(BaseSeries, OscillatorsFollowAStepInBreadthAndVolume) {
    auto ws = blank_workspace();
    for (int i = 0; i < history_slots; ++i) {
        const bool after = i > 250;
        ws->advances[static_cast<size_t>(i)] = after ? 800 : 700;
        ws->declines[static_cast<size_t>(i)] = after ? 600 : 700;
        // 90.5 million up against 60 million down: 30.5 million, the half not lost to
        // a whole-number division.
        set_volumes(*ws, i, after ? 90500 : 60000, 60000);
    }
    compute_base_series(*ws);
    // Slot 60 is day 240, before the step.
    EXPECT_FLOAT_EQ(ws->breadth_osc[60], 0);
    for (int m = 1; m < 60; ++m) {
        SCOPED_TRACE(m);
        // For m = 1 this is slot 71: ad_ema is 14.4, breadth_osc is 200 * (0.95 - 0.9) = 10 and
        // volume_osc is 30.5 * 0.08 = 2.44.
        const auto j = static_cast<size_t>(250 + m - window_offset);
        EXPECT_NEAR(ws->ad_ema[j], 200 * (1 - std::pow(0.928, m)), 1e-3);
        EXPECT_NEAR(ws->breadth_osc[j], 200 * (std::pow(0.95, m) - std::pow(0.9, m)), 1e-3);
        EXPECT_NEAR(ws->volume_osc[j], 30.5 * (std::pow(0.98, m) - std::pow(0.9, m)), 1e-4);
    }
}

// Day 100 is left without volume, between days of 100000 and days of 200000. It must hold the
// average rather than pull it toward 0.
TEST(BaseSeries, VolumeAveragePassesOverDaysWithoutVolume) {
    auto ws = blank_workspace();
    for (int i = 0; i < history_slots; ++i) {
        if (i < 100) set_volumes(*ws, i, 60000, 40000);
        if (i > 100) set_volumes(*ws, i, 120000, 80000);
    }
    compute_base_series(*ws);
    // volume_avg is indexed by history day, not by window slot.
    EXPECT_FLOAT_EQ(ws->volume_avg[0], 100000) << "starts at the first day's volume";
    EXPECT_FLOAT_EQ(ws->volume_avg[99], 100000);
    EXPECT_FLOAT_EQ(ws->volume_avg[100], 100000);
    // 14400 + 92800 = 107200: the first new day is averaged with the value kept over the gap.
    EXPECT_FLOAT_EQ(ws->volume_avg[101], 0.072f * 200000 + 0.928f * 100000);
}

// Every day closes at its high (the whole volume counts as accumulation) except day
// 190, window slot 10, which is set by each case.
TEST(BaseSeries, VolumeAccumulationAndAccumulationDistribution) {
    // A day at its high adds its volume to P, one at its low subtracts it, and Q takes the volume
    // either way; the percentage is 100 * P / Q. Sums start at day 180, so slot 10 covers 11 days:
    // a day at its low gives (10 - 1) / 11, or 900 / 11, and the next high day gives 1000 / 12. A
    // day without prices shows 0 itself, but the following slot is back at 100.
    struct Case {
        const char* what;
        float high, low, close;
        float va10, acc10, va11;
    };
    const Case cases[] = {
        {"a day at its high", 2010, 1990, 2010, 100, 2206, 100},
        {"a day without range adds its volume to Q only", 2000, 2000, 2000, 1000.0f / 11, 2105.5f, 1100.0f / 12},
        {"a day at its low", 2010, 1990, 1990, 900.0f / 11, 2005, 1000.0f / 12},
        {"a day without prices leaves P and Q alone", 0, 0, 0, 0, 2105.5f, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto ws = blank_workspace();
        for (int i = 0; i < history_slots; ++i) {
            set_djia(*ws, i, 2010, 1990, 2010);
            set_volumes(*ws, i, 60500, 40000);  // 100.5 million
        }
        set_djia(*ws, 190, c.high, c.low, c.close);
        // A marker no slope would give here, so the check on slot 9 proves that it was not
        // written.
        ws->va21_slope3.fill(-7);
        compute_base_series(*ws);
        // The line starts at day 180's volume in millions plus 1000: 1100.5, and each
        // day at its high adds its 100.5 million.
        EXPECT_FLOAT_EQ(ws->acc_dist[0], 1201);
        // Ten days at the high: 1100.5 + 10 * 100.5 = 2105.5.
        EXPECT_FLOAT_EQ(ws->acc_dist[9], 2105.5f);
        EXPECT_NEAR(ws->va_pct21[9], 100, 1e-4);
        EXPECT_NEAR(ws->acc_dist[10], c.acc10, 1e-3);
        EXPECT_NEAR(ws->va_pct21[10], c.va10, 1e-3);
        EXPECT_NEAR(ws->va_pct21[11], c.va11, 1e-3);
        EXPECT_FLOAT_EQ(ws->va21_slope3[9], -7) << "the slopes start at window slot 10";
    }
}

TEST(BaseSeries, VolumeAccumulationSlopesOfAConstantAreZero) {
    auto ws = blank_workspace();
    for (int i = 0; i < history_slots; ++i) {
        // The close is 15 above the low and 5 below the high, so (15 - 5) / 20 counts half of the
        // volume, giving 50 percent.
        set_djia(*ws, i, 2010, 1990, 2005);
        set_volumes(*ws, i, 60000, 40000);
    }
    compute_base_series(*ws);
    for (size_t j = 10; j < window_slots; ++j) {
        SCOPED_TRACE(j);
        EXPECT_NEAR(ws->va_pct21[j], 50, 1e-4);
        EXPECT_NEAR(ws->va21_slope10[j], 0, 1e-3);
        EXPECT_NEAR(ws->va21_slope5[j], 0, 1e-3);
        EXPECT_NEAR(ws->va21_slope3[j], 0, 1e-3);
    }
}

// Normally the close is 10 above the low in a range of 20, giving 50. A high of 2100 widens the
// range to 110, giving 1000 / 110, about 9.09.
TEST(BaseSeries, FixedStochasticKeepsAnExtremeTwentyTwoDays) {
    auto ws = blank_workspace();
    for (int i = 0; i < history_slots; ++i) set_djia(*ws, i, 2010, 1990, 2000);
    ws->djia_high[179] = 2100;  // before the window: never part of the stochastic
    ws->djia_high[250] = 2100;
    compute_base_series(*ws);
    EXPECT_FLOAT_EQ(ws->stoch21[0], 50);
    EXPECT_FLOAT_EQ(ws->stoch21[69], 50);
    EXPECT_NEAR(ws->stoch21[70], 1000.0 / 110, 1e-4) << "the high of day 250";
    EXPECT_NEAR(ws->stoch21[91], 1000.0 / 110, 1e-4) << "day 271: the high is 21 days old and still counts";
    EXPECT_FLOAT_EQ(ws->stoch21[92], 50) << "day 272: a rescan of days 252 to 272 drops it";
}

// The high equals the low, so the range that would be the divisor is 0, and the result is defined
// as 0.
TEST(BaseSeries, FixedStochasticWithoutRangeIsZero) {
    auto ws = blank_workspace();
    for (int i = 0; i < history_slots; ++i) set_flat_djia(*ws, i, 2000);
    compute_base_series(*ws);
    EXPECT_FLOAT_EQ(ws->stoch21[50], 0);
}

TEST(BaseSeries, OnBalanceVolumeAddsAndTakesTheDaysVolume) {
    auto ws = blank_workspace();
    // Day 179 lies just before the window and gives slot 0 a close to compare with: 2010 is a
    // rise.
    const float closes[] = {2000, 2010, 2020, 2030, 2020, 2020, 0, 2000};  // days 179 to 186
    for (int k = 0; k < 8; ++k) set_flat_djia(*ws, 179 + k, closes[k]);
    // The last argument, 7000, stays out of the sum: 60500 + 40000 makes the 100.5 million.
    for (int i = 0; i < history_slots; ++i) set_volumes(*ws, i, 60500, 40000, 7000);  // 100.5 million up or down
    compute_base_series(*ws);
    // Up, up, up, down, unchanged, no close (kept), and a rise from the day without a
    // close.
    const float expected[] = {1100.5f, 1201, 1301.5f, 1201, 1201, 1201, 1301.5f};  // window slots 0 to 6
    for (size_t j = 0; j < 7; ++j) {
        SCOPED_TRACE(j);
        EXPECT_FLOAT_EQ(ws->obv[j], expected[j]);
    }
}

TEST(BaseSeries, MoneyFlowIndex) {
    // A day's flow is its price times its volume, and the index is 100 - 100 / (1 + up / down).
    // With closes 100 and 110 and volumes 550 and 1000, the flows are 55000 down and 110000 up, so
    // the ratio is 2 and the index 66.67.
    struct Case {
        const char* what;
        float close_a, close_b;    // closes alternate a, b, a, b ...
        int32_t volume_a, volume_b;
        float expected;
    };
    const Case cases[] = {
        // Every day rising: no down flow, so the ratio is taken as 0.
        {"every close rising", 0, 0, 1000, 1000, 0},
        {"equal flows up and down", 100, 110, 1100, 1000, 50},
        {"twice the flow up", 100, 110, 550, 1000, 100 - 100.0f / 3},
        {"unchanged closes count down", 100, 100, 1000, 1000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto ws = blank_workspace();
        for (int i = 0; i < history_slots; ++i) {
            // close_a of 0 is no price here but selects the steadily rising series.
            const float close = c.close_a == 0 ? 1000.0f + static_cast<float>(i) : i % 2 == 0 ? c.close_a : c.close_b;
            set_flat_djia(*ws, i, close);
            set_volumes(*ws, i, i % 2 == 0 ? c.volume_a : c.volume_b, 0);
        }
        compute_base_series(*ws);
        // Slots 40 and 41 are days 220 and 221, one falling and one rising in the alternating
        // cases; the same result on both shows that rises and falls stay balanced as the period
        // moves on.
        EXPECT_NEAR(ws->mfi14[40], c.expected, 1e-3);
        EXPECT_NEAR(ws->mfi14[41], c.expected, 1e-3);
    }
}

// The base is day 200, slot 20. With the DJIA level, the S&P doubling on day 300 gives 100 percent
// from slot 120, and the NYSE going from 150 to 120 gives -20.
TEST(RelativeStrength, RebasedToTheFirstDayShown) {
    auto ws = blank_workspace();
    for (int i = 0; i < history_slots; ++i) {
        const auto s = static_cast<size_t>(i);
        ws->djia_close[s] = 2000;
        ws->sp_close[s] = i < 300 ? 250.0f : 500.0f;
        ws->nyse_close[s] = i < 300 ? 150.0f : 120.0f;
    }
    ws->djia_close[310] = 0;  // a day without a DJIA close repeats the day before
    relative_strength(*ws);
    EXPECT_FLOAT_EQ(ws->rs_sp[20], 0);
    EXPECT_FLOAT_EQ(ws->rs_nyse[20], 0);
    EXPECT_FLOAT_EQ(ws->rs_sp[119], 0);
    EXPECT_NEAR(ws->rs_sp[120], 100, 1e-4);
    EXPECT_NEAR(ws->rs_nyse[120], -20, 1e-4);
    EXPECT_NEAR(ws->rs_sp[130], 100, 1e-4);
    EXPECT_NEAR(ws->rs_nyse[130], -20, 1e-4);
    EXPECT_NEAR(ws->rs_sp[165], 100, 1e-4);
    EXPECT_FLOAT_EQ(ws->rs_sp[19], 0) << "only the days shown";
}

// Only the base day differs between the cases. Later closes give 300 / 250 and 180 / 150, both 20
// percent. A missing S&P base stops that series alone, while a missing DJIA base stops both.
TEST(RelativeStrength, ABaseCloseOfZeroHoldsTheSeriesAtZero) {
    struct Case {
        const char* what;
        float djia_base, sp_base;
        bool sp_computed, nyse_computed;
    };
    const Case cases[] = {
        {"both bases present", 2000, 250, true, true},
        {"no S&P close on the base day", 2000, 0, false, true},
        {"no DJIA close on the base day", 0, 250, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto ws = blank_workspace();
        for (size_t i = 0; i < history_slots; ++i) {
            ws->djia_close[i] = 2000;
            ws->sp_close[i] = 300;
            ws->nyse_close[i] = 180;
        }
        // Makes sure that the zeros expected below are written, not left over from the blank
        // workspace.
        ws->rs_sp.fill(-7);
        ws->djia_close[200] = c.djia_base;
        ws->sp_close[200] = c.sp_base;
        ws->nyse_close[200] = 150;
        relative_strength(*ws);
        EXPECT_FLOAT_EQ(ws->rs_sp[20], 0) << "0 on the base day either way";
        EXPECT_NEAR(ws->rs_sp[100], c.sp_computed ? 20.0f : 0.0f, 1e-4);
        EXPECT_NEAR(ws->rs_nyse[100], c.nyse_computed ? 20.0f : 0.0f, 1e-4);
        EXPECT_TRUE(std::isfinite(ws->rs_sp[165]));
    }
}

}  // namespace
