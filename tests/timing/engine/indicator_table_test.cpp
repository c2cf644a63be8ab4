#include "timing/engine/indicator_table.h"

#include <gtest/gtest.h>

#include "tests/timing/engine/engine_fixtures.h"
#include "timing/engine/indicator_constants.h"

namespace {

TEST(IndicatorTable, EverySeriesHasATestOfItsOwn) {
    for (const IndicatorEntry& e : indicator_table) {
        SCOPED_TRACE(e.label);
        for (const SeriesRef& s : {e.readout, e.line_a, e.line_b})
            if (s.member != nullptr) {
                EXPECT_TRUE(series_has_test(s.name)) << "no test for " << s.name;
            }
    }
}

TEST(IndicatorTable, HelpPagesFollowEachOtherFromMessage25) {
    int next = 25;
    for (const IndicatorEntry& e : indicator_table) {
        SCOPED_TRACE(e.label);
        EXPECT_EQ(e.help_first, next);
        EXPECT_GE(e.help_count, 1);
        next = e.help_first + e.help_count;
    }
    EXPECT_EQ(next, 102) << "the indicator pages end where the date help begins";
}

TEST(IndicatorTable, ConstantsAndLabelPeriodsNameRealConstants) {
    for (const IndicatorEntry& e : indicator_table) {
        SCOPED_TRACE(e.label);
        for (const int8_t c : e.constants) EXPECT_TRUE(c >= -1 && c < indicator_constant_count);
        if (e.label_days >= 0) {
            EXPECT_EQ(e.label_days, e.constants[0]) << "the label shows the period its dialog edits";
            EXPECT_EQ(e.label[0], 'd');
        }
    }
    EXPECT_EQ(find_indicator(2, 12), &indicator_table[23]);
    EXPECT_STREQ(find_indicator(1, 8)->label, "ADX-ADXR");
    EXPECT_EQ(find_indicator(3, 1), nullptr);
    EXPECT_EQ(find_indicator(1, 0), nullptr);
}

}  // namespace
