#include "timing/engine/price_pane.h"

#include <cmath>
#include <gtest/gtest.h>

#include "tests/timing/engine/engine_fixtures.h"

namespace {

const bool noted = note_series_test("chart_close") && note_series_test("ema7") && note_series_test("upper_band") &&
                   note_series_test("cycle_phase");

TEST(PhaseStep, RawStatesAndTheirAdjustment) {
    struct Case {
        int velocity, acceleration, previous, expected;
    };
    constexpr Case cases[] = {
        {10, 20, 3, 1},    // rising and accelerating
        {10, 5, 5, 6},     // raw 2 straight after a down state is taken as 6
        {10, 5, 6, 1},     // raw 2 after 6 is taken as 1
        {10, 5, 2, 2},
        {10, -2, 1, 2},    // decelerating by less than 0.3 of the velocity
        {10, -3, 1, 3},    // exactly 0.3 of the velocity
        {50, -15, 1, 3},   // the threshold is exact (in single precision 0.3 x 50 is above 15)
        {10, -4, 1, 3},
        {10, -4, 4, 5},    // raw 3 after a down state is taken as 5
        {10, -4, 6, 4},    // raw 3 after 6 is taken as 4
        {10, -10, 2, 4},   // deceleration as large as the velocity
        {0, 0, 1, 4},      // standing still counts as turning down
        {-10, -20, 1, 4},
        {-10, -5, 2, 4},   // raw 5 straight after an up state is taken as 4
        {-10, -5, 5, 5},
        {-10, 0, 5, 6},    // falling with no acceleration: turning up
        {-10, 5, 4, 6},
        {-10, 5, 1, 2},    // raw 6 after 1 or 2 is taken as 2
        {-10, 5, 3, 1},    // raw 6 after 3 is taken as 1
        {-10, 10, 4, 1},   // acceleration as large as the fall
        {-10, 15, 4, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.velocity << ", " << c.acceleration << ", " << c.previous);
        EXPECT_EQ(phase_step(c.velocity, c.acceleration, c.previous), c.expected);
    }
}

// Every index flat at its own level, all slots with data.
std::unique_ptr<Workspace> flat_market() {
    auto ws = blank_workspace();
    for (int i = 0; i < history_slots; ++i) {
        const auto s = static_cast<size_t>(i);
        set_djia(*ws, i, 2010, 1990, 2000);
        ws->nyse_high[s] = 151, ws->nyse_low[s] = 149, ws->nyse_close[s] = 150;
        ws->sp_high[s] = 302, ws->sp_low[s] = 298, ws->sp_close[s] = 300;
    }
    return ws;
}

TEST(PricePane, FlatMarketGivesFlatAveragesBandsAndPercentages) {
    auto ws = flat_market();
    analyse_period(*ws, djia_index);
    for (size_t j = 0; j < window_slots; ++j) {
        SCOPED_TRACE(j);
        EXPECT_FLOAT_EQ(ws->ema18[j], 2000);
        EXPECT_FLOAT_EQ(ws->ema7[j], 2000);
        EXPECT_FLOAT_EQ(ws->ema4[j], 2000);
        EXPECT_FLOAT_EQ(ws->close_pct[j], 100);
        EXPECT_FLOAT_EQ(ws->high_pct[j], 100.5f);
        EXPECT_FLOAT_EQ(ws->low_pct[j], 99.5f);
        EXPECT_FLOAT_EQ(ws->ema_spread[j], 0);
        // A still average has velocity and acceleration 0: the phase of a turn down.
        EXPECT_EQ(ws->cycle_phase[j], j == 0 ? 1 : 4);
        EXPECT_FLOAT_EQ(ws->upper_band[j], j < 20 ? 0.0f : 2070.0f) << "bands only for the days shown";
        EXPECT_FLOAT_EQ(ws->lower_band[j], j < 20 ? 0.0f : 1930.0f);
    }
}

TEST(PricePane, AveragesFollowAStepWithTheirFixedWeights) {
    auto ws = flat_market();
    for (int i = 251; i < history_slots; ++i) set_djia(*ws, i, 2110, 2090, 2100);
    analyse_period(*ws, djia_index);
    for (int m = 0; m < 40; ++m) {
        SCOPED_TRACE(m);
        const auto j = static_cast<size_t>(251 + m - window_offset);
        EXPECT_NEAR(ws->ema18[j], 2100 - 100 * std::pow(0.82, m + 1), 0.01);
        EXPECT_NEAR(ws->ema7[j], 2100 - 100 * std::pow(0.9275, m + 1), 0.01);
        EXPECT_NEAR(ws->ema4[j], 2100 - 100 * std::pow(0.96, m + 1), 0.01);
        EXPECT_NEAR(ws->close_pct[j], 2100 / ws->ema7[j] * 100, 1e-3);
        EXPECT_NEAR(ws->ema_spread[j], (ws->ema18[j] / ws->ema4[j] - 1) * 100, 1e-4);
    }
}

TEST(PricePane, CyclePhaseFromVelocityAndSmoothedAcceleration) {
    auto ws = blank_workspace();
    for (int i = 0; i < history_slots; ++i) set_flat_djia(*ws, i, i < 300 ? 1000.0f : 1100.0f);
    analyse_period(*ws, djia_index);
    // Day 300: ema7 1007.25, velocity t(7.25 / 1007.25 x 10000) = 71, acceleration
    // t(71 / 1007.25 x 1000) = 70: raw state 2 straight after 4 (a still average) is 6.
    // Day 301: ema7 1013.974, velocity 66, acceleration t(-5 / 1013.97 x 1000 + 63) = 58:
    // raw 2 after 6 is 1.  Day 302: velocity 61, acceleration t(-4.90 + 52.2) = 47: 2.
    EXPECT_EQ(ws->cycle_phase[119], 4);
    EXPECT_EQ(ws->cycle_phase[120], 6);
    EXPECT_EQ(ws->cycle_phase[121], 1);
    EXPECT_EQ(ws->cycle_phase[122], 2);
}

TEST(PricePane, CyclePhaseRunsThroughAFullCycle) {
    // A jump from 1000 to 1100 on day 300 and a pull-back to 1050 on day 320: the
    // middle average rises ever more slowly (2, then 3), turns (4, 5) and recovers (6).
    // Worked out one day at a time outside the engine, in single-precision averages.
    auto ws = blank_workspace();
    for (int i = 0; i < history_slots; ++i) set_flat_djia(*ws, i, i < 300 ? 1000.0f : i < 320 ? 1100.0f : 1050.0f);
    analyse_period(*ws, djia_index);
    const char expected[] = "446122222222222222333344444445555556666666666666";  // window slots 118 to 165
    for (size_t j = 118; j < window_slots; ++j) {
        SCOPED_TRACE(j);
        EXPECT_EQ(ws->cycle_phase[j], expected[j - 118] - '0');
    }
}

TEST(PricePane, DjiaChartedRunsOnePassThatDraws) {
    auto ws = flat_market();
    ws->previous_index = nyse_index;
    EXPECT_TRUE(price_pane(*ws, djia_index, true));
    EXPECT_EQ(ws->previous_index, djia_index);
    EXPECT_FLOAT_EQ(ws->upper_band[20], 2070);
    EXPECT_FLOAT_EQ(ws->chart_close[100], 2000);
}

TEST(PricePane, OtherIndexChartedDrawsItsOwnPassOnly) {
    struct Case {
        int index;
        float close, high, upper;
    };
    constexpr Case cases[] = {{nyse_index, 150, 151, 155.25f}, {sp_index, 300, 302, 310.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        auto ws = flat_market();
        ws->upper_band.fill(-1);
        EXPECT_FALSE(price_pane(*ws, c.index, true)) << "the DJIA pass does not draw";
        EXPECT_FLOAT_EQ(ws->upper_band[20], -1) << "a pass that does not draw leaves the bands";
        EXPECT_EQ(ws->previous_index, djia_index);

        analyse_period(*ws, c.index);
        EXPECT_EQ(ws->previous_index, c.index);
        EXPECT_FLOAT_EQ(ws->upper_band[20], c.upper) << "bands from the charted index's average";
        EXPECT_FLOAT_EQ(ws->ema7[50], c.close);
        EXPECT_FLOAT_EQ(ws->djia_ema7[50], 2000) << "the rules still see the DJIA";
        EXPECT_FLOAT_EQ(ws->djia_high_pct[50], 100.5f);
        EXPECT_FLOAT_EQ(ws->chart_close[300], c.close);
        EXPECT_FLOAT_EQ(ws->chart_high[1], c.high);
        EXPECT_FLOAT_EQ(ws->chart_close[0], 0) << "slot 0 is not copied";
    }
}

TEST(PricePane, SwitchingTheIndexLeavesTheDjiaCopies) {
    auto ws = flat_market();
    analyse_period(*ws, djia_index);
    ws->djia_ema7[80] = -5;  // a mark that only a DJIA pass would overwrite
    EXPECT_TRUE(price_pane(*ws, sp_index, false));
    EXPECT_EQ(ws->previous_index, sp_index);
    EXPECT_FLOAT_EQ(ws->ema7[80], 300);
    EXPECT_FLOAT_EQ(ws->lower_band[80], 289.5f);
    EXPECT_FLOAT_EQ(ws->djia_ema7[80], -5);
    EXPECT_EQ(price_series(*ws, sp_index).close, &ws->sp_close);
    ws->djia_floor = 1900;
    ws->sp_floor = 250;
    ws->nyse_ceiling = 160;
    EXPECT_FLOAT_EQ(price_bounds(*ws, sp_index).floor, 250);
    EXPECT_FLOAT_EQ(price_bounds(*ws, nyse_index).ceiling, 160);
    EXPECT_FLOAT_EQ(price_bounds(*ws, 7).floor, 1900) << "any other index is the DJIA";
}

TEST(PricePane, DayWithoutDataKeepsItsWindowValues) {
    auto ws = flat_market();
    for (int i = 250; i < history_slots; ++i) set_djia(*ws, i, 2110, 2090, 2100);
    set_djia(*ws, 300, 0, 0, 0);
    ws->ema7.fill(-7);
    ws->close_pct.fill(-7);
    ws->cycle_phase.fill(-7);
    analyse_period(*ws, djia_index);
    EXPECT_FLOAT_EQ(ws->ema7[120], -7);
    EXPECT_FLOAT_EQ(ws->close_pct[120], -7);
    EXPECT_EQ(ws->cycle_phase[120], -7);
    EXPECT_FLOAT_EQ(ws->chart_close[300], 0) << "the chart copy is still taken";
    // The average skips the day: day 301 continues from day 299.
    EXPECT_NEAR(ws->ema7[121], 0.0725 * 2100 + 0.9275 * ws->ema7[119], 0.01);
}

TEST(PricePane, LeadingDaysWithoutDataStartAtTheFirstClose) {
    auto ws = blank_workspace();
    for (int i = 190; i < history_slots; ++i) set_djia(*ws, i, 2010, 1990, 2000 + static_cast<float>(i - 190));
    ws->ema7.fill(-7);
    analyse_period(*ws, djia_index);
    // Each leading day takes the close of the day after it, so only the last one holds
    // the first close.
    for (size_t j = 0; j < 10; ++j) {
        SCOPED_TRACE(j);
        EXPECT_FLOAT_EQ(ws->ema7[j], j < 9 ? 0.0f : 2000.0f);
        EXPECT_FLOAT_EQ(ws->djia_ema18[j], j < 9 ? 0.0f : 2000.0f);
        EXPECT_FLOAT_EQ(ws->close_pct[j], 100);
        EXPECT_FLOAT_EQ(ws->djia_low_pct[j], 100);
        EXPECT_EQ(ws->cycle_phase[j], 1);
    }
    EXPECT_FLOAT_EQ(ws->ema7[10], 2000) << "the first close updates an average that already holds it";
    EXPECT_NEAR(ws->ema7[11], 0.0725 * 2001 + 0.9275 * 2000, 1e-3);
}

TEST(PricePane, NoCloseAtAllEndsTheLeadingWalkAtTheLastSlot) {
    auto ws = blank_workspace();
    ws->ema7.fill(-7);
    analyse_period(*ws, djia_index);
    for (size_t j = 0; j < window_slots; ++j) {
        SCOPED_TRACE(j);
        EXPECT_FLOAT_EQ(ws->ema7[j], 0);
        EXPECT_FLOAT_EQ(ws->close_pct[j], 100);
        EXPECT_EQ(ws->cycle_phase[j], 1);
    }
}

}  // namespace
