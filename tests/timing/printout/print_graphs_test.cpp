// The printout's seven graphs: their series and the dots they put in the bitmap.
#include "timing/printout/print_graphs.h"

#include <cmath>
#include <gtest/gtest.h>
#include <memory>

namespace {

constexpr int last = print_slots - 1;
constexpr int last_column = print_column(last);
static_assert(last_column == 479, "238 days fill columns 5 to 479");

struct PrintGraphsTest : ::testing::Test {
    std::unique_ptr<Workspace> ws = std::make_unique<Workspace>();
    std::unique_ptr<PrintGraphs> g = std::make_unique<PrintGraphs>();
    std::unique_ptr<ChartBitmap> b = std::make_unique<ChartBitmap>();

    size_t at(int i) const { return static_cast<size_t>(i); }
    uint16_t cell(int x, int c) const { return b->column[at(x)][at(c)]; }
    bool column_empty(int x) const {
        for (uint16_t v : b->column[at(x)])
            if (v != 0) return false;
        return true;
    }
    void draw(int graph) {
        compute_print_graphs(*ws, *g);
        draw_print_graph(*ws, *g, graph, *b);
    }
    // A price day: high, low and close of the charted index.
    void price(int i, float high, float low, float close) {
        ws->chart_high[at(i)] = high;
        ws->chart_low[at(i)] = low;
        ws->chart_close[at(i)] = close;
    }
};

TEST_F(PrintGraphsTest, TheLargestOscillatorValueReachesTheTopOrTheBottomRow) {
    // Only the last day has breadth: its oscillator value is the largest in magnitude.
    ws->advances[last] = 1000;
    draw(1);
    // Positive: 44 - int(44.5) = 0, drawn from row 1 to 43, with the zero dot at 44.
    for (int c = 0; c < 5; ++c) EXPECT_EQ(cell(last_column, c), 0xFF) << c;
    EXPECT_EQ(cell(last_column, 5), 0xF0);
    EXPECT_EQ(cell(last_column, 6), 0);

    ws->advances[last] = 0;
    ws->declines[last] = 1000;
    draw(1);
    // Negative: 44 - int(-43.5) = 87, drawn from row 45 to 87.
    for (int c = 0; c < 5; ++c) EXPECT_EQ(cell(last_column, c), 0) << c;
    EXPECT_EQ(cell(last_column, 5), 0x1F);
    for (int c = 6; c < 10; ++c) EXPECT_EQ(cell(last_column, c), 0xFF) << c;
    EXPECT_EQ(cell(last_column, 10), 0xFE);
    EXPECT_EQ(cell(last_column, 11), 0);
}

TEST_F(PrintGraphsTest, AFlatHistogramDrawsOnlyItsZeroLine) {
    for (int graph : {1, 5}) {
        SCOPED_TRACE(graph);
        draw(graph);  // no breadth, no prices: every value 0, a zero range
        for (int x = 0; x < chart_columns; ++x) {
            const bool day = x >= 5 && (x - 5) % 2 == 0;
            for (int c = 0; c < chart_cells; ++c) EXPECT_EQ(cell(x, c), day && c == 5 ? 0x10 : 0) << x << " " << c;
        }
    }
}

TEST_F(PrintGraphsTest, TradersIndexKeepsItsValueOnDaysWithoutAnIndexAndIsLimitedOnlyWhenPlotted) {
    for (int i = 0; i <= last; ++i) {
        ws->advances[at(i)] = ws->declines[at(i)] = 100;
        ws->adv_volume[at(i)] = ws->dec_volume[at(i)] = 5000;
    }
    // Day 100: 2 issues up for each down on half the volume: 4.
    ws->advances[100] = 200;
    ws->adv_volume[100] = 2500;
    // Days 101 to 103 have no index of their own.
    ws->declines[101] = 0;
    ws->dec_volume[102] = 0;
    ws->adv_volume[103] = 0;  // declines and declining volume, but no advancing volume
    // Day 104: 0.25.
    ws->advances[104] = 50;
    ws->adv_volume[104] = 10000;
    compute_print_graphs(*ws, *g);
    EXPECT_FLOAT_EQ(g->traders_index[99], 100);
    EXPECT_FLOAT_EQ(g->traders_index[100], 120);  // 154 plotted as 120
    for (int i = 101; i <= 103; ++i) EXPECT_FLOAT_EQ(g->traders_index[at(i)], 120) << i;
    // 0.18 x 0.25 + 0.82 x 1.54 = 1.3078: the smoothing went on from 1.54, not from 1.2.
    EXPECT_FLOAT_EQ(g->traders_index[104], 120);
    const double s105 = 0.18 * 1 + 0.82 * (0.18 * 0.25 + 0.82 * 1.54);
    EXPECT_NEAR(g->traders_index[105], std::min(120.0, 100 * s105), 1e-3);
    for (float v : g->traders_index) EXPECT_TRUE(std::isfinite(v));
}

TEST_F(PrintGraphsTest, TradersIndexVolumesInMillionsAreRealQuotients) {
    ws->advances[1] = ws->declines[1] = 100;
    ws->adv_volume[1] = 1500;  // 1.5 million shares, not 1
    ws->dec_volume[1] = 1000;
    compute_print_graphs(*ws, *g);
    EXPECT_NEAR(g->traders_index[1], 100 * (0.18 / 1.5 + 0.82), 1e-4);
}

TEST_F(PrintGraphsTest, ATradersIndexOf120DrawsOnTheTopRow) {
    ws->advances[30] = 200;
    ws->declines[30] = 100;
    ws->adv_volume[30] = 1000;
    ws->dec_volume[30] = 2000;
    draw(3);
    // Row int(0.5) = 0 is drawn as row 1, its step into the next column too, and the
    // reference line holds row 2 in every second column.
    const int x = print_column(30);
    EXPECT_EQ(cell(x, 0) & 0x80, 0x80);
    EXPECT_EQ(cell(x + 1, 0), 0x80 | 0x40);  // with the reference dot of an even column
    EXPECT_EQ(cell(4, 0), 0x40);
}

TEST_F(PrintGraphsTest, AFlatLineLiesOnTheMiddleRowAndALineWithoutValuesDrawsNothing) {
    draw(2);  // no breadth at all: every A/D line value is 0 and left out
    for (int x = 0; x < chart_columns; ++x) EXPECT_TRUE(column_empty(x)) << x;

    ws->advances[0] = 10;  // the line stays at 10 from day 0 on
    draw(2);
    for (int i = 26; i <= last; ++i) {
        const int x = print_column(i);
        EXPECT_EQ(cell(x, 5), 0x10) << i;  // row 44
        if (i < last) {
            EXPECT_EQ(cell(x + 1, 5), 0x10) << i;
        }
    }
}

TEST_F(PrintGraphsTest, AZeroOutsideTheLinesRangeIsNotDrawnButOneInsideIs) {
    // The history starts on day 100: the line is 0 before it, then 50 to 60.
    for (int i = 100; i <= last; ++i) {
        ws->advances[at(i)] = static_cast<int16_t>(i == 100 ? 50 : (i % 2 == 1 ? 10 : 0));
        ws->declines[at(i)] = static_cast<int16_t>(i == 100 ? 0 : (i % 2 == 1 ? 0 : 10));
    }
    draw(2);
    for (int i = 26; i < 100; ++i) EXPECT_TRUE(column_empty(print_column(i))) << i;
    EXPECT_FALSE(column_empty(print_column(100)));
    // First drawn day: a single dot (row 88, the lowest value 50), no bar from elsewhere.
    EXPECT_EQ(cell(print_column(100), 10), 0x01);
    EXPECT_EQ(cell(print_column(100), 0), 0);

    // A line running from -20 to 20 through 0: its zeros are drawn.
    *ws = Workspace{};
    ws->advances[26] = 20;
    for (int i = 27; i <= last; ++i) {
        const bool down = (i - 27) % 4 < 2;
        ws->advances[at(i)] = static_cast<int16_t>(down ? 0 : 20);
        ws->declines[at(i)] = static_cast<int16_t>(down ? 20 : 0);
    }
    compute_print_graphs(*ws, *g);
    ASSERT_EQ(g->ad_line[27], 0);
    draw_print_graph(*ws, *g, 2, *b);
    EXPECT_EQ(cell(print_column(27) + 1, 5), 0x10);  // row int(0.5 + 20 / (40 / 88)) = 44
}

TEST_F(PrintGraphsTest, APriceBarWithALowOf0IsCutAtTheBottomOfTheGraph) {
    ws->chart_floor = 30000;
    ws->chart_ceiling = 31360;  // 10 points a dot row
    for (int i = 26; i <= last; ++i) price(i, 30700, 30600, 30650);
    price(100, 30700, 0, 30650);
    draw(0);
    const int x = print_column(100);
    // Row of 30700: 136 - 70 = 66, from there to the last row 136.
    EXPECT_EQ(cell(x, 8), 0x7F);  // rows 66 to 72
    for (int c = 9; c < 17; ++c) EXPECT_EQ(cell(x, c), 0xFF) << c;
}

TEST_F(PrintGraphsTest, APriceDayWithoutACloseDrawsNothingButTheBandsOfTheDayBefore) {
    ws->chart_floor = 30000;
    ws->chart_ceiling = 31360;
    for (int i = 26; i <= last; ++i) price(i, 30700, 30600, 30650);
    price(26, 0, 0, 0);  // skipped at the start: the average starts on day 27
    price(27, 30700, 30600, 30000 + 1360 / 2.0f);
    price(150, 0, 0, 0);
    compute_print_graphs(*ws, *g);
    EXPECT_FLOAT_EQ(g->price_average[26], 0);
    EXPECT_FLOAT_EQ(g->price_average[27], 30680);
    EXPECT_FLOAT_EQ(g->price_average[150], g->price_average[149]);
    draw_print_graph(*ws, *g, 0, *b);
    // Day 150: only the band points (columns x - 1 and x) at 1.035 and 0.965 times the
    // average of day 149.
    const int x = print_column(150);
    ChartBitmap bands{};
    const auto row = [&](double v) { return 136 - static_cast<int>((v - 30000) / 10 + 0.5); };
    chart_point(bands, row(1.035 * g->price_average[149]), x);
    chart_point(bands, row(0.965 * g->price_average[149]), x);
    EXPECT_EQ(b->column[at(x)], bands.column[at(x)]);
    // Day 26, before the average starts: its band rows fall below the graph.
    EXPECT_TRUE(column_empty(print_column(26)));
}

TEST_F(PrintGraphsTest, TheVolumeSumsCover21SlotsEvenOverDaysWithoutPrices) {
    for (int i = 0; i <= 20; ++i) {
        price(i, 110, 100, 110);  // closes at the high: all volume flows in
        ws->total_volume[at(i)] = 100;
    }
    price(50, 110, 100, 100);  // closes at the low
    ws->total_volume[50] = 100;
    compute_print_graphs(*ws, *g);
    EXPECT_FLOAT_EQ(g->va_pct[20], 100);
    EXPECT_FLOAT_EQ(g->va_pct[50], -100);  // days 0 to 20 are out of its 21 slots
    EXPECT_FLOAT_EQ(g->va_pct[49], 0);     // no prices: no percentage
    // The line: level 0.1 from day 0's volume, +0.1 a day to day 20, -0.1 on day 50.
    EXPECT_NEAR(g->acc_dist[20], 0.1 + 21 * 0.1, 1e-5);
    EXPECT_NEAR(g->acc_dist[49], 0.1 + 21 * 0.1, 1e-5);
    EXPECT_NEAR(g->acc_dist[50], 0.1 + 20 * 0.1, 1e-5);
}

TEST_F(PrintGraphsTest, TheStochasticLooksBack21SlotsAndIsZeroForAFlatWindow) {
    for (int i = 0; i <= last; ++i) price(i, 100, 90, 95);
    price(100, 200, 90, 150);
    compute_print_graphs(*ws, *g);
    EXPECT_FLOAT_EQ(g->stochastic[99], 50);
    EXPECT_NEAR(g->stochastic[100], 60 / 110.0 * 100, 1e-4);  // (150 - 90) / (200 - 90)
    EXPECT_NEAR(g->stochastic[121], 5 / 110.0 * 100, 1e-4);   // day 100's high still counts
    EXPECT_NEAR(g->stochastic[122], 50, 1e-4);                // searched again: gone
    *ws = Workspace{};
    compute_print_graphs(*ws, *g);
    for (float v : g->stochastic) EXPECT_EQ(v, 0);
}

TEST_F(PrintGraphsTest, DegeneratePeriodsKeepEverySeriesFiniteAndEveryDotInTheBitmap) {
    struct Case {
        const char* id;
        void (*fill)(Workspace&);
    };
    const Case cases[] = {
        {"all zeros", [](Workspace&) {}},
        {"one day of data",
         [](Workspace& w) {
             w.chart_high[last] = w.chart_low[last] = w.chart_close[last] = 100;
             w.advances[last] = 5;
             w.total_volume[last] = 1000;
         }},
        {"a zero price range",
         [](Workspace& w) {
             w.chart_floor = w.chart_ceiling = 100;
             for (size_t i = 0; i < print_slots; ++i) w.chart_high[i] = w.chart_low[i] = w.chart_close[i] = 100;
         }},
        {"huge values",
         [](Workspace& w) {
             w.chart_floor = 0;
             w.chart_ceiling = 5;
             for (size_t i = 0; i < print_slots; ++i) {
                 w.chart_high[i] = 1e30f;
                 w.chart_low[i] = -1e30f;
                 w.chart_close[i] = 1e30f;
                 w.total_volume[i] = 2000000000;
                 w.advances[i] = 32767;
                 w.adv_volume[i] = 1;
                 w.dec_volume[i] = 2000000000;
                 w.declines[i] = 1;
             }
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        *ws = Workspace{};
        c.fill(*ws);
        compute_print_graphs(*ws, *g);
        for (const PrintSeries* s : {&g->price_average, &g->breadth_osc, &g->ad_line, &g->traders_index, &g->stochastic,
                                     &g->va_pct, &g->acc_dist})
            for (float v : *s) EXPECT_TRUE(std::isfinite(v));
        for (int graph = 0; graph < print_graph_count; ++graph) {
            draw_print_graph(*ws, *g, graph, *b);
            // An 11-band graph keeps to its 88 rows.
            if (print_graph_bands(graph) == 11) {
                for (int x = 0; x < chart_columns; ++x)
                    for (int cc = 11; cc < chart_cells; ++cc) EXPECT_EQ(cell(x, cc), 0) << graph << " " << x;
            }
        }
    }
}

}  // namespace
