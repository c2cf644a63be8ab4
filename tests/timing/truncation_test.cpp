#include "timing/engine/series_math.h"

#include <gtest/gtest.h>
#include <limits>

namespace {

// The loaders take their bounds through these conversions, also from trackers that never
// moved off their start.
TEST(LoaderTruncationTest, EveryRealHasAnInteger) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double x;
        int16_t i16;
        int32_t i32;
    };
    const Case cases[] = {
        {2.99, 2, 2},
        {-2.99, -2, -2},                          // toward zero
        {32767.9, 32767, 32767},
        {32768.0, 32767, 32768},                  // past 16 bits: the limit
        {-32768.9, -32768, -32768},
        {2e9, 32767, 2000000000},
        {1e10, 32767, 2147483647},                // the loaders' start for a low tracker
        {-1e10, -32768, -2147483647 - 1},
        {inf, 32767, 2147483647},
        {-inf, -32768, -2147483647 - 1},
        {std::numeric_limits<double>::quiet_NaN(), 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(truncate_i16(c.x), c.i16);
        EXPECT_EQ(truncate_i32(c.x), c.i32);
    }
}

}  // namespace
