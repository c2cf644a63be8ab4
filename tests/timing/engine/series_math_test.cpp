#include "timing/engine/series_math.h"

#include <array>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

TEST(SeriesMath, TruncationIsDefinedForEveryReal) {
    struct Case {
        double value;
        int16_t i16;
        int32_t i32;
    };
    const Case cases[] = {
        {0.0, 0, 0},
        {1.99, 1, 1},
        {-1.99, -1, -1},  // toward zero, not down
        {-0.5, 0, 0},
        {32767.9, 32767, 32767},
        {32768.0, 32767, 32768},  // beyond 16 bits: saturates
        {-32768.9, -32768, -32768},
        {-40000.0, -32768, -40000},
        {3.0e9, 32767, 2147483647},
        {-3.0e9, -32768, -2147483647 - 1},
        {inf, 32767, 2147483647},
        {-inf, -32768, -2147483647 - 1},
        {nan, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(truncate_i16(c.value), c.i16);
        EXPECT_EQ(truncate_i32(c.value), c.i32);
    }
}

TEST(SeriesMath, TrendSlopeDividesBySumOfSquares) {
    struct Case {
        const char* what;
        int n, j;
        std::vector<float> y;
        float expected;
    };
    const Case cases[] = {
        {"1, 2, 3 over three days", 3, 2, {1, 2, 3}, 6.0f / 14.0f},
        {"a straight line over five days is not 1", 5, 4, {1, 2, 3, 4, 5}, 50.0f / 55.0f},
        {"a constant has no slope", 5, 6, {7, 7, 7, 7, 7, 7, 7}, 0.0f},
        {"one day has no slope", 1, 0, {9}, 0.0f},
        // x = 1 falls before slot 0: only x = 2 (y 100) and x = 3 (y 7) count in Sy and
        // Sxy, while Sx and Sxx keep all three terms: (3 x 221 - 6 x 107) / 14.
        {"slots before 0 are left out of the sums of y", 3, 1, {100, 7}, 1.5f},
        {"no days", 0, 2, {1, 2, 3}, 0.0f},
        {"a day outside the series", 3, 3, {1, 2, 3}, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FLOAT_EQ(trend_slope(c.n, c.j, c.y), c.expected);
    }
}

TEST(SeriesMath, TrendSlopeSumsAreSinglePrecision) {
    // Ten volume accumulation percentages of a real period: summed in single precision
    // the slope is -4.32196188; summed in double it would be -4.32196331, three steps of
    // the last digit away, enough to move a rule's threshold on a close day.
    const std::vector<float> y = {3.393783f,  2.9757416f, -19.795942f, -33.406124f, -20.41709f,
                                  -11.0589075f, -15.318229f, -21.89105f, -24.333384f, -18.24773f};
    EXPECT_EQ(trend_slope(10, 9, y), -4.321961879730225f);
}

TEST(SeriesMath, TwentyOneDayExtremesLookBackTwentyDaysAndCountTies) {
    std::array<float, 40> s{};
    s.fill(5);
    EXPECT_TRUE(is_highest(s, 21, 30)) << "ties count as highest";
    EXPECT_TRUE(is_lowest(s, 21, 30)) << "ties count as lowest";
    s[10] = 6;  // 20 days before slot 30: compared
    EXPECT_FALSE(is_highest(s, 21, 30));
    EXPECT_TRUE(is_highest(s, 21, 31)) << "21 days before: no longer compared";
    s[10] = 4;
    EXPECT_FALSE(is_lowest(s, 21, 30));
    EXPECT_TRUE(is_lowest(s, 21, 31));

    // Near the start the look-back stops at slot 0.
    std::array<float, 8> early{1, 2, 3, 4, 0.5f, 6, 7, 8};
    EXPECT_TRUE(is_lowest(early, 21, 4));
    early[0] = 0.25f;
    EXPECT_FALSE(is_lowest(early, 21, 4));
    EXPECT_TRUE(is_highest(early, 21, 7));
    EXPECT_FALSE(is_highest(early, 21, 8)) << "outside the series";
    EXPECT_FALSE(is_lowest(early, 21, -1));
}

TEST(SeriesMath, SmoothingPeriodsBecomeWeights) {
    EXPECT_DOUBLE_EQ(ema_weight(9), 0.2);
    EXPECT_DOUBLE_EQ(ema_weight(1), 1.0);
    EXPECT_DOUBLE_EQ(ema_weight(39), 0.05);
}

}  // namespace
