#include "timing/engine/indicator_table.h"

#include <gtest/gtest.h>

#include "tests/timing/engine/engine_fixtures.h"
#include "timing/engine/indicator_constants.h"
#include "timing/engine/indicators.h"
#include "timing/engine/price_pane.h"

#include <memory>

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

// The computation column: after the period's analysis, an indicator's own computation
// alone gives every series the indicator shows exactly as compute_indicators does (so
// the editor, which runs only that computation, shows what the table promises), and a
// view's computations give every series of the view's indicators.  The two directional
// movement indicators have periods of their own here, so each must take its own.
TEST(IndicatorTable, EachIndicatorsComputationFeedsTheSeriesItShows) {
    auto analysed = blank_workspace();
    fill_market(*analysed, 11);
    analyse_period(*analysed, djia_index);
    IndicatorConstants k;
    k.adx_days = 9;
    k.dmi_days = 20;
    auto reference = std::make_unique<Workspace>(*analysed);
    compute_indicators(*reference, k, nyse_index);
    auto shows_the_reference = [&](const Workspace& ws, const IndicatorEntry& e) {
        for (const SeriesRef& s : {e.readout, e.line_a, e.line_b})
            if (s.member != nullptr) {
                EXPECT_EQ(ws.*(s.member), (*reference).*(s.member)) << s.name;
            }
    };
    for (const IndicatorEntry& e : indicator_table) {
        SCOPED_TRACE(e.label);
        auto ws = std::make_unique<Workspace>(*analysed);
        run_computations(*ws, k, computation_bit(e.computation), nyse_index);
        shows_the_reference(*ws, e);
    }
    for (int view : {1, 2}) {
        SCOPED_TRACE(view);
        auto ws = std::make_unique<Workspace>(*analysed);
        run_computations(*ws, k, view_computations(view), nyse_index);
        for (const IndicatorEntry& e : indicator_table)
            if (e.view == view) shows_the_reference(*ws, e);
    }
    // Nothing else: only the indicators' own computations run, none twice over.
    EXPECT_EQ(all_computations, view_computations(1) | view_computations(2));
    EXPECT_EQ(view_computations(3), 0u);
}

}  // namespace
