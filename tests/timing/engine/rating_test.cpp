#include "timing/engine/rating.h"

#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <utility>
#include <vector>

#include "common/files/calendar.h"
#include "tests/support/test_support.h"
#include "tests/timing/engine/engine_fixtures.h"
#include "timing/engine/indicators.h"
#include "timing/engine/price_pane.h"
#include "timing/history_loader.h"
#include "tools/kel/kel_history.h"

namespace {

// A weight list from (slot, weight) pairs.
WeightList weights_of(const std::vector<std::pair<int, int16_t>>& slots) {
    WeightList w{};
    for (const auto& [slot, weight] : slots) w[static_cast<size_t>(slot)] = weight;
    return w;
}

TEST(CombineWeights, RatingsAsTheScreenShowsThem) {
    struct Case {
        const char* what;
        std::vector<std::pair<int, int16_t>> weights;
        int up, down;
    };
    const Case cases[] = {
        {"no weight", {}, 33, 33},
        {"9005", {{7, 9005}}, 90, 5},
        {"7422", {{6, 7422}}, 74, 22},
        {"9005 and 1580", {{7, 9005}, {20, 1580}}, 76, 23},
        {"the override weight 495", {{32, 495}}, 4, 95},
        {"9010 then 7422", {{29, 9010}, {36, 7422}}, 97, 3},
        {"weights outside 1 to 9999 are passed over", {{1, -5}, {2, 10000}, {7, 9005}}, 90, 5},
        {"so are weights adding to more than 100", {{1, 9050}, {7, 9005}}, 90, 5},
        {"a weight of 1 leaves no up share", {{3, 1}}, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DayRating r;
        combine_weights(weights_of(c.weights), &r);
        EXPECT_EQ(shown_percent(r.up), c.up);
        EXPECT_EQ(shown_percent(r.down), c.down);
        EXPECT_NEAR(r.up + r.neutral + r.down, 1.0f, 1e-6);
    }
}

TEST(CombineWeights, SingleWeightRawRatings) {
    DayRating r;
    combine_weights(weights_of({{7, 9005}}), &r);
    EXPECT_NEAR(r.up, 0.8986, 1e-4);
    EXPECT_NEAR(r.down, 0.0499, 1e-4);
    combine_weights(WeightList{}, &r);
    EXPECT_FLOAT_EQ(r.up, 0.33f);
    EXPECT_FLOAT_EQ(r.neutral, 0.34f);
    EXPECT_FLOAT_EQ(r.down, 0.33f);
}

TEST(CombineWeights, UpAndDownAddingToOneHundredLeaveNothingNeutral) {
    DayRating r;
    combine_weights(weights_of({{29, 9010}}), &r);
    EXPECT_EQ(r.neutral, 0.0f);
    combine_weights(weights_of({{29, 9010}, {30, 7121}, {36, 6525}}), &r);
    EXPECT_EQ(r.neutral, 0.0f) << "and nothing brings it back";
    EXPECT_NEAR(r.up + r.down, 1.0f, 1e-6);
}

TEST(ApplyOverride, RulesFifteenAndSixteenAlone) {
    struct Case {
        const char* what;
        std::vector<std::pair<int, int16_t>> weights;
        bool overridden;
    };
    const Case cases[] = {
        {"15 and 16 alone", {{30, 7121}, {31, 7320}}, true},
        {"15 alone", {{30, 7121}}, false},
        {"16 alone", {{31, 7320}}, false},
        {"with rule 1", {{6, 7422}, {30, 7121}, {31, 7320}}, false},
        {"with rule 20", {{39, 7520}, {30, 7121}, {31, 7320}}, false},
        {"with slot 1", {{1, 5050}, {30, 7121}, {31, 7320}}, false},
        {"slots 0 and 40 are not looked at", {{0, 5050}, {40, 5050}, {30, 7121}, {31, 7320}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WeightList w = weights_of(c.weights);
        const WeightList before = w;
        apply_override(&w);
        if (c.overridden) {
            EXPECT_EQ(w[32], 495);
            EXPECT_EQ(w[30], 0);
            EXPECT_EQ(w[31], 0);
        } else {
            EXPECT_EQ(w, before);
        }
    }
}

// A workspace on which no rule fires on window day 100 (see the rules tests), made to
// fire rules 15 and 16 and nothing else.
std::unique_ptr<Workspace> crossing_day(bool with_rule_18) {
    auto ws = quiet_day();
    // The day before had a lower low and a lower close, so the day is no 21-day low.
    ws->djia_low[279] = 1980;
    ws->djia_close[279] = 1995;
    // The volume oscillator and the breadth oscillator both cross up through 0 while
    // the A/D average stands above it.
    ws->ad_ema[100] = 5;
    ws->volume_osc[99] = -1, ws->volume_osc[100] = 1;
    ws->breadth_osc[99] = -1, ws->breadth_osc[100] = 1;
    if (with_rule_18) ws->mfi14[99] = 24, ws->mfi14[100] = 26;
    return ws;
}

TEST(RateDay, OverrideOfTwoZeroCrossings) {
    auto ws = crossing_day(false);
    DayRating r;
    rate_day(*ws, 100, &r);
    EXPECT_EQ(shown_percent(r.up), 4);
    EXPECT_EQ(shown_percent(r.down), 95);
    EXPECT_EQ(r.fired[14], 159) << "the messages stay";
    EXPECT_EQ(r.fired[15], 161);
    for (size_t k = 0; k < rating_slots; ++k)
        if (k != 14 && k != 15) {
            EXPECT_EQ(r.fired[k], 0) << k;
        }

    ws = crossing_day(true);
    rate_day(*ws, 100, &r);
    // 7121, 7320 and 9005: no override.
    DayRating expected;
    combine_weights(weights_of({{30, 7121}, {31, 7320}, {36, 9005}}), &expected);
    EXPECT_EQ(r.up, expected.up);
    EXPECT_EQ(r.down, expected.down);
    EXPECT_GT(shown_percent(r.up), 90);
    EXPECT_EQ(r.fired[17], 165);
}

TEST(RateDay, NoRuleFired) {
    auto ws = crossing_day(false);
    ws->volume_osc.fill(0);
    ws->breadth_osc.fill(0);
    DayRating r;
    r.fired.fill(7);
    rate_day(*ws, 100, &r);
    EXPECT_EQ(shown_percent(r.up), 33);
    EXPECT_EQ(shown_percent(r.down), 33);
    EXPECT_EQ(r.fired[0], 120);
    for (size_t k = 1; k < rating_slots; ++k) EXPECT_EQ(r.fired[k], 0) << k;
}

TEST(RateDay, DaysWithTooLittleHistory) {
    auto ws = crossing_day(false);
    for (const int j : {-5, 0, 2, 166, 32767}) {
        SCOPED_TRACE(j);
        DayRating r;
        rate_day(*ws, j, &r);
        EXPECT_FLOAT_EQ(r.up, 0.33f);
        EXPECT_FLOAT_EQ(r.neutral, 0.34f);
        EXPECT_FLOAT_EQ(r.down, 0.33f);
        EXPECT_EQ(r.fired[0], 120);
    }
}

// The analysis the rating reads gives every window of the demo history the ratings and
// fired rules of the whole analysis (with every indicator, as the backtest has run it):
// the end date of each window, and on every tenth window every day the screen shows.
// Its workspace goes from window to window, as a backtest's does, and starts as
// garbage, so that nothing it leaves unwritten can matter.
TEST(AnalyseForRating, RatesEveryWindowOfTheDemoHistoryAsTheWholeAnalysis) {
    ScratchDir dir;
    const RunResult demo = run_program("kel", {"demo", "--data", "data", "--from", "2023-12-22", "--to", "2026-12-21"},
                                       dir.path, {});
    ASSERT_EQ(demo.status, 0) << demo.err;
    HistoryImageFile image;
    std::string error;
    ASSERT_TRUE(read_history_image(dir.file("data"), &image, &error)) << error;
    const HistoryBlocks history{image.first_date, image.last_date, image.blocks};

    auto whole = std::make_unique<Workspace>();
    auto rating = std::make_unique<Workspace>();
    std::memset(static_cast<void*>(rating.get()), 0xA5, sizeof(Workspace));
    auto same = [](const DayRating& a, const DayRating& b) {
        return std::memcmp(&a.up, &b.up, sizeof a.up) == 0 && std::memcmp(&a.neutral, &b.neutral, sizeof a.neutral) == 0 &&
               std::memcmp(&a.down, &b.down, sizeof a.down) == 0 && a.fired == b.fired;
    };
    const HolidayTable holidays;  // the demo's own holidays hold no data: none are needed
    int windows = 0, fired = 0;
    for (int32_t d = image.first_date + 1; d <= image.last_date; ++d) {
        const auto day = static_cast<int16_t>(d);
        if (day_of_week(day, holidays) > day_friday || !(history_blocks_day(history, day).djia_close > 0)) continue;
        if (load_history_blocks(*whole, history, holidays, history_slots, day, 18.0f) != load_ok) continue;
        if (whole->day_date[0] <= image.first_date) continue;  // fewer than 346 days with data
        ASSERT_EQ(load_history_blocks(*rating, history, holidays, history_slots, day, 18.0f), load_ok);
        const int index = windows % 3;  // the rating reads the DJIA whatever index is charted
        analyse_period(*whole, index);
        compute_indicators(*whole, IndicatorConstants{}, index);
        const bool every_day = windows % 10 == 0;
        analyse_for_rating(*rating, every_day ? first_shown_slot : window_slots - 1);
        for (int j = every_day ? first_shown_slot : window_slots - 1; j < window_slots; ++j) {
            DayRating expected, got;
            rate_day(*whole, j, &expected);
            rate_day(*rating, j, &got);
            ASSERT_TRUE(same(expected, got)) << "end date " << day << ", window day " << j;
            if (expected.fired[0] != no_rule_message) ++fired;
        }
        ++windows;
    }
    EXPECT_GT(windows, 400);
    EXPECT_GT(fired, 1000) << "rules fired often enough for the comparison to mean something";
}

TEST(ShownPercent, RatingsRoundAtHalfAPercent) {
    struct Case {
        float rating;
        int shown;
    };
    constexpr Case cases[] = {{1.0f, 100}, {0.8949f, 89}, {0.8951f, 90}, {0.33f, 33}, {0.0f, 0}, {0.0449f, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rating);
        EXPECT_EQ(shown_percent(c.rating), c.shown);
    }
}

}  // namespace
