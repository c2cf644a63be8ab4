// The whole engine over degenerate periods and every kind of constant a caller could
// pass: every series stays finite, every state stays in its range and every rating is
// a distribution.  Runs under the sanitizers like every test, which also finds any
// read outside a series.
#include <cmath>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <string>

#include "tests/timing/engine/engine_fixtures.h"
#include "timing/engine/breadth.h"
#include "timing/engine/indicators.h"
#include "timing/engine/oscillators.h"
#include "timing/engine/trend.h"
#include "timing/engine/price_pane.h"
#include "timing/engine/rating.h"
#include "timing/series/series_table.h"

namespace {

void weekdays_only(Workspace& ws) {
    int16_t day = 1000;
    for (auto& d : ws.day_date) {
        d = day;
        day = static_cast<int16_t>(day + (day % 7 == 4 ? 3 : 1));
    }
}

// One market day of a plausible market copied into slot i of an otherwise empty period.
void one_day_at(Workspace& ws, int i) {
    weekdays_only(ws);
    auto market = blank_workspace();
    fill_market(*market, 11);
    const auto s = static_cast<size_t>(i);
    ws.advances[s] = market->advances[s], ws.declines[s] = market->declines[s];
    ws.new_highs[s] = market->new_highs[s], ws.new_lows[s] = market->new_lows[s];
    set_volumes(ws, i, market->adv_volume[s], market->dec_volume[s], market->unch_volume[s]);
    set_djia(ws, i, market->djia_high[s], market->djia_low[s], market->djia_close[s]);
    ws.nyse_high[s] = market->nyse_high[s], ws.nyse_low[s] = market->nyse_low[s], ws.nyse_close[s] = market->nyse_close[s];
    ws.sp_high[s] = market->sp_high[s], ws.sp_low[s] = market->sp_low[s], ws.sp_close[s] = market->sp_close[s];
}

void flat(Workspace& ws) {
    weekdays_only(ws);
    for (int i = 0; i < history_slots; ++i) {
        const auto s = static_cast<size_t>(i);
        set_flat_djia(ws, i, 2000);
        ws.nyse_high[s] = ws.nyse_low[s] = ws.nyse_close[s] = 150;
        ws.sp_high[s] = ws.sp_low[s] = ws.sp_close[s] = 300;
        ws.advances[s] = ws.declines[s] = 700;
        ws.unchanged[s] = 300;
        ws.new_highs[s] = ws.new_lows[s] = 10;
        set_volumes(ws, i, 50000, 50000, 10000);
    }
}

// Every field anywhere in the range its file encoding allows, without any order
// between high, low and close: breadth counts are 16-bit words, volumes 3-byte counts,
// prices 3-byte hundredths.
void garbage(Workspace& ws, uint32_t seed) {
    uint32_t state = seed;
    auto next = [&] {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    };
    auto count = [&] { return static_cast<int16_t>(static_cast<int32_t>(next() & 0xffff) - 32768); };
    auto volume = [&] { return static_cast<int32_t>(next() & 0xffffff); };
    // Now and then an exact zero, which is where the divisions are.
    auto price = [&] { return next() % 5 == 0 ? 0.0f : static_cast<float>(next() % 16777216) / 100.0f; };
    for (int i = 0; i < history_slots; ++i) {
        const auto s = static_cast<size_t>(i);
        ws.day_date[s] = count();
        ws.advances[s] = count(), ws.declines[s] = count(), ws.unchanged[s] = count();
        ws.new_highs[s] = count(), ws.new_lows[s] = count();
        set_volumes(ws, i, next() % 7 == 0 ? 0 : volume(), next() % 7 == 0 ? 0 : volume(), volume());
        set_djia(ws, i, price(), price(), price());
        ws.nyse_high[s] = price(), ws.nyse_low[s] = price(), ws.nyse_close[s] = price();
        ws.sp_high[s] = price(), ws.sp_low[s] = price(), ws.sp_close[s] = price();
    }
}

struct Scenario {
    const char* name;
    std::function<void(Workspace&)> build;
};

const Scenario scenarios[] = {
    {"no days of data", weekdays_only},
    {"all zeros", [](Workspace&) {}},
    {"one data day, the last", [](Workspace& ws) { one_day_at(ws, 345); }},
    {"one data day, the first shown", [](Workspace& ws) { one_day_at(ws, 200); }},
    {"one data day, the first", [](Workspace& ws) { one_day_at(ws, 0); }},
    {"flat prices and breadth", flat},
    {"zero volumes",
     [](Workspace& ws) {
         fill_market(ws, 5);
         for (int i = 0; i < history_slots; ++i) set_volumes(ws, i, 0, 0, 0);
     }},
    {"no breadth",
     [](Workspace& ws) {
         fill_market(ws, 6);
         ws.advances.fill(0), ws.declines.fill(0), ws.new_highs.fill(0), ws.new_lows.fill(0);
     }},
    {"a plausible market", [](Workspace& ws) { fill_market(ws, 8); }},
    {"random fields 1", [](Workspace& ws) { garbage(ws, 1); }},
    {"random fields 2", [](Workspace& ws) { garbage(ws, 2); }},
    {"random fields 3", [](Workspace& ws) { garbage(ws, 3); }},
};

IndicatorConstants all_constants(const std::function<int16_t(int)>& value) {
    IndicatorConstants k;
    for (int c = 0; c < indicator_constant_count; ++c) constant_at(k, c) = value(c);
    return k;
}

struct ConstantSet {
    const char* name;
    IndicatorConstants constants;
};

const ConstantSet constant_sets[] = {
    {"defaults", IndicatorConstants{}},
    {"zeros", all_constants([](int) { return int16_t{0}; })},
    {"minus one", all_constants([](int) { return int16_t{-1}; })},
    {"largest", all_constants([](int) { return int16_t{32767}; })},
    {"smallest", all_constants([](int) { return int16_t{-32768}; })},
    {"accepted minima", all_constants([](int c) { return constant_rules[static_cast<size_t>(c)].minimum; })},
    {"accepted maxima", all_constants([](int c) { return constant_rules[static_cast<size_t>(c)].maximum; })},
};

// Every real series of the series table, history and window alike.
void expect_sound(const Workspace& ws) {
    for (const SeriesEntry& s : window_series_table) {
        if (s.window_reals == nullptr) continue;  // the states are checked below
        const WindowSeries& values = ws.*s.window_reals;
        for (size_t j = 0; j < window_slots; ++j)
            if (!std::isfinite(values[j])) {
                ADD_FAILURE() << s.name << "[" << j << "] is " << values[j];
                break;
            }
    }
    for (const SeriesEntry& s : history_series_table) {
        if (s.history_reals == nullptr) continue;  // counts and volumes are whole numbers
        const HistorySeries& values = ws.*s.history_reals;
        for (size_t i = 0; i < history_slots; ++i)
            if (!std::isfinite(values[i])) {
                ADD_FAILURE() << s.name << "[" << i << "] is " << values[i];
                break;
            }
    }
    for (size_t j = 0; j < window_slots; ++j) {
        ASSERT_GE(ws.trend_state[j], 1) << j;
        ASSERT_LE(ws.trend_state[j], 5) << j;
        ASSERT_GE(ws.cycle_phase[j], 0) << j;  // 0: a day without data never had a phase
        ASSERT_LE(ws.cycle_phase[j], 6) << j;
    }
    for (int j = -2; j <= window_slots + 1; ++j) {
        DayRating r;
        rate_day(ws, j, &r);
        ASSERT_TRUE(r.up >= 0 && r.up <= 1) << j << ": " << r.up;
        ASSERT_TRUE(r.neutral >= 0 && r.neutral <= 1) << j << ": " << r.neutral;
        ASSERT_TRUE(r.down >= 0 && r.down <= 1) << j << ": " << r.down;
        ASSERT_NEAR(r.up + r.neutral + r.down, 1.0f, 1e-5f) << j;
        bool any = false;
        for (const int16_t f : r.fired) {
            ASSERT_TRUE(f == 0 || (f >= 120 && f <= 181)) << j << ": " << f;
            any = any || f != 0;
        }
        ASSERT_TRUE(any) << j << ": an empty fired-rules list";
    }
}

TEST(DegenerateSweep, EverySeriesFiniteEveryRatingADistribution) {
    for (const Scenario& scenario : scenarios) {
        SCOPED_TRACE(scenario.name);
        for (const ConstantSet& set : constant_sets) {
            SCOPED_TRACE(set.name);
            for (const int index : {djia_index, nyse_index, sp_index}) {
                SCOPED_TRACE(index);
                auto ws = blank_workspace();
                scenario.build(*ws);
                analyse_period(*ws, index);
                compute_indicators(*ws, set.constants, index);
                expect_sound(*ws);
                if (testing::Test::HasFatalFailure()) return;
            }
        }
    }
}

// compute_indicators runs the indicator routines' recurrences together in one pass; the
// screen runs each routine on its own.  Both must leave every byte of the workspace
// the same, for every period and every kind of constant.
TEST(DegenerateSweep, AllIndicatorsAtOnceGiveWhatTheRoutinesGiveOneByOne) {
    for (const Scenario& scenario : scenarios) {
        SCOPED_TRACE(scenario.name);
        for (const ConstantSet& set : constant_sets) {
            SCOPED_TRACE(set.name);
            const IndicatorConstants& k = set.constants;
            auto together = blank_workspace();
            scenario.build(*together);
            analyse_period(*together, sp_index);
            auto one_by_one = std::make_unique<Workspace>(*together);
            compute_indicators(*together, k, sp_index);
            compute_phase(*one_by_one, k);
            compute_va_pct(*one_by_one, k);
            compute_obv_pct(*one_by_one, k);
            compute_ad_osc(*one_by_one, k);
            compute_stoch(*one_by_one, k);
            compute_sk_sd(*one_by_one, k);
            compute_dmi(*one_by_one, k.adx_days, 1);
            compute_dmi(*one_by_one, k.dmi_days, 0);
            compute_money_flow(*one_by_one, k);
            compute_hi_lo(*one_by_one, k);
            compute_macd(*one_by_one, k);
            compute_vol_osc(*one_by_one, k);
            compute_trin(*one_by_one, k);
            compute_pvi_nvi(*one_by_one, k);
            compute_zigzag(*one_by_one, k, one_by_one->sp_close);
            for (const SeriesEntry& e : window_series_table) {
                if (e.window_reals != nullptr) {
                    ASSERT_EQ(std::memcmp(&((*together).*e.window_reals), &((*one_by_one).*e.window_reals),
                                          sizeof(WindowSeries)), 0)
                        << e.name;
                } else {
                    ASSERT_EQ((*together).*e.window_states, (*one_by_one).*e.window_states) << e.name;
                }
            }
            ASSERT_EQ(std::memcmp(together.get(), one_by_one.get(), sizeof(Workspace)), 0) << "outside the series";
        }
    }
}

TEST(DegenerateSweep, RecomputingGivesTheSameSeries) {
    // A second analysis of the same period finds the window as the first one left it;
    // on a period with data everywhere that must not change any value.
    auto ws = blank_workspace();
    fill_market(*ws, 21);
    analyse_period(*ws, nyse_index);
    compute_indicators(*ws, IndicatorConstants{}, nyse_index);
    auto again = std::make_unique<Workspace>(*ws);
    analyse_period(*again, nyse_index);
    compute_indicators(*again, IndicatorConstants{}, nyse_index);
    for (const SeriesEntry& s : window_series_table) {
        if (s.window_reals != nullptr) {
            EXPECT_EQ((*ws).*s.window_reals, (*again).*s.window_reals) << s.name;
        } else {
            EXPECT_EQ((*ws).*s.window_states, (*again).*s.window_states) << s.name;
        }
    }
}

}  // namespace
