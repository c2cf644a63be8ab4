// The charts of the market timing screen drawn in-process: the tiny digits, the price
// chart, the plot styles of the lower panel, the zoomed price view, and whole screens.
#include "timing/screen/charts.h"

#include "common/files/calendar.h"
#include "common/graphics/drawing.h"
#include "common/host/screen_image.h"
#include "common/program_settings.h"
#include "tests/timing/screen/screen_fixture.h"
#include "timing/engine/indicators.h"
#include "timing/engine/price_pane.h"
#include "timing/engine/rating.h"
#include "timing/screen/layout.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using namespace screen_colour;

// The glyphs as the font table shows them.
constexpr const char* glyph_art[10][5] = {
    {"####", "#..#", "#..#", "#..#", "####"}, {"#", "#", "#", "#", "#"},
    {"####", "...#", "####", "#...", "####"}, {"####", "...#", "####", "...#", "####"},
    {"#..#", "#..#", "####", "...#", "...#"}, {"####", "#...", "####", "...#", "####"},
    {"####", "#...", "####", "#..#", "####"}, {"####", "...#", "...#", "...#", "...#"},
    {"####", "#..#", "####", "#..#", "####"}, {"####", "#..#", "####", "...#", "..##"},
};

bool glyph_matches(int x, int y, int colour, const char* const art[5]) {
    const int width = static_cast<int>(std::strlen(art[0]));
    for (int row = 0; row < 5; ++row)
        for (int column = 0; column < width; ++column)
            if ((GraphicsTest::pixel(x + column, y + row) == colour) != (art[row][column] == '#')) return false;
    return true;
}

// Reads tiny digits and dashes back from the five rows from y: glyphs are the runs of
// columns holding the colour.
std::string read_tiny(int x0, int x1, int y, int colour) {
    static const char* const dash[5] = {"....", "....", "####", "....", "...."};
    std::string out;
    int x = x0;
    auto column_lit = [&](int cx) {
        for (int row = 0; row < 5; ++row)
            if (GraphicsTest::pixel(cx, y + row) == colour) return true;
        return false;
    };
    while (x <= x1) {
        if (!column_lit(x)) {
            ++x;
            continue;
        }
        int end = x;
        while (end + 1 <= x1 && column_lit(end + 1)) ++end;
        const int width = end - x + 1;
        char c = '?';
        if (width == 4 && glyph_matches(x, y, colour, dash)) c = '-';
        for (int d = 0; d < 10 && c == '?'; ++d)
            if (static_cast<int>(std::strlen(glyph_art[d][0])) == width && glyph_matches(x, y, colour, glyph_art[d]))
                c = static_cast<char>('0' + d);
        out += c;
        x = end + 1;
    }
    return out;
}

// The dashed reference lines from x = 43 leave out every fourth pixel after the first.
bool dash_off(int x) { return x > 43 && (x - 43) % 4 == 0; }

struct ChartsTest : ScreenTest {
    // Class 2: the panel from T = 216 through M = 261 to B = 306.
    static constexpr int T = 216, M = 261, B = 306;
    void SetUp() override {
        ScreenTest::SetUp();
        give_every_day_data(*ws);
    }
    void plot(int view, int indicator, int day = 165) {
        s.view = static_cast<int16_t>(view);
        s.selected = static_cast<int16_t>(indicator);
        s.cursor_day = static_cast<int16_t>(day);
        replot_panel(s, 0);
    }
    // The panel rows of column x in a colour.
    static std::set<int> panel_rows(int colour, int x) { return rows_of(colour, x, T - 1, B + 1); }
};

TEST_F(ChartsTest, TinyDigitsHaveTheirGlyphsAndAdvances) {
    EXPECT_EQ(tiny_number(10, 10, data, 1234567890), 67);  // 6 a glyph, 3 for the digit 1
    const int at[10] = {61, 10, 13, 19, 25, 31, 37, 43, 49, 55};
    for (int d = 0; d < 10; ++d) {
        SCOPED_TRACE(d);
        EXPECT_TRUE(glyph_matches(at[d], 10, data, glyph_art[d]));
    }
    EXPECT_EQ(pixels_of(data).size(), pixels_of(data, 10, 10, 64, 14).size());  // nothing else
    EXPECT_EQ(tiny_number(100, 30, data, 0), 100);  // 0 writes nothing
    EXPECT_TRUE(pixels_of(data, 0, 20, 639, 349).empty());

    struct Case {
        int32_t n;
        const char* text;
        int end, first_column;
    };
    constexpr Case right[] = {
        {0, "0", 28, 30},        // 0 writes its glyph
        {120, "120", 17, 20},    // the 1 in the column two before the pen, 5 in all
        {-5, "-5", 22, 24},      // the minus left of the digits
        {2080, "2080", 10, 12},
    };
    int y = 40;
    for (const Case& c : right) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(tiny_number_right(34, y, fg, c.n), c.end);
        EXPECT_EQ(read_tiny(0, 60, y, fg), c.text);
        EXPECT_EQ(pixels_of(fg, 0, y, 60, y + 4).begin()->first, c.first_column);
        EXPECT_EQ(pixels_of(fg, 0, y, 60, y + 4).rbegin()->first, 33);  // ends before the pen
        y += 10;
    }
}

TEST_F(ChartsTest, TinyDatesWriteTheCalendarsTwoDigitYear) {
    struct Case {
        const char* date;
        const char* shown;
    };
    constexpr Case cases[] = {
        {"03/15/26", "3-15-26"},   // 2026: 26, not 126
        {"12/28/99", "12-28-99"},
        {"01/03/00", "1-3-00"},    // the year 2000 still shows its digits
        {"07/04/05", "7-4-05"},
        {"11/13/70", "11-13-70"},  // before day 0
    };
    int y = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.date);
        tiny_date(470, y, fg, date_to_day(c.date));
        EXPECT_EQ(read_tiny(400, 639, y, fg), c.shown);
        // The last date of the axis stays inside the strip the screen clears (x <= 510).
        EXPECT_LE(pixels_of(fg, 400, y, 639, y + 4).rbegin()->first, 510);
        y += 10;
    }
}

TEST_F(ChartsTest, DateAxisTicksMondaysAndMarksEachNewMonth) {
    const int y0 = 316;
    struct Case {
        const char* name;
        int16_t first;
        int first_tick;
    };
    constexpr Case cases[] = {
        {"Monday 7 January 1980", 7, 43},
        {"Thursday 3 January 1980", 3, 49},      // the next Monday two days later
        {"Thursday 27 December 1979", -4, 49},   // before day 0 the weekday still counts from Monday
        {"Tuesday 1 September 1970", -3408, 55},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fill_box(0, 0, 639, 349, bg);
        for (auto& d : ws->day_date) d = c.first;
        draw_date_axis(s, c.first, c.first);
        std::set<int> ticks;
        for (const auto& [x, y] : pixels_of(fg, 40, y0 + 1, 480, y0 + 2)) ticks.insert(x);
        ASSERT_FALSE(ticks.empty());
        EXPECT_EQ(*ticks.begin(), c.first_tick);
        for (int x : ticks) EXPECT_EQ((x - c.first_tick) % 15, 0) << x;
    }
    // A new month at day 50: a tick at 3 x 50 - 14 and its number; the next 15 days are
    // passed over, so the change at day 60 is marked at day 66.
    fill_box(0, 0, 639, 349, bg);
    for (size_t i = 0; i < history_slots; ++i)
        ws->day_date[i] = date_to_day(i < 230 ? "01/15/25" : i < 240 ? "02/14/25" : "03/14/25");
    draw_date_axis(s, ws->day_date[200], ws->day_date[345]);
    EXPECT_EQ(rows_of(fg, 136, y0 + 1, y0 + 8), (std::set<int>{y0 + 1, y0 + 2, y0 + 3, y0 + 4}));
    EXPECT_EQ(read_tiny(137, 160, y0 + 4, fg), "2");
    EXPECT_TRUE(pixels_of(fg, 150, y0 + 3, 183, y0 + 8).empty());
    EXPECT_EQ(rows_of(fg, 184, y0 + 1, y0 + 8), (std::set<int>{y0 + 1, y0 + 2, y0 + 3, y0 + 4}));
    EXPECT_EQ(read_tiny(185, 200, y0 + 4, fg), "3");
    EXPECT_TRUE(pixels_of(fg, 200, y0 + 3, 479, y0 + 8).empty());
    EXPECT_EQ(read_tiny(0, 60, y0 + 9, fg), "1-15-25");
    EXPECT_EQ(read_tiny(460, 639, y0 + 9, fg), "3-14-25");
}

TEST_F(ChartsTest, PriceChartDrawsBarsBandsAndTheCloseAndRecordsPositions) {
    ws->djia_floor = 1900, ws->djia_scale = 10, ws->djia_ceiling = 2080;  // y = 198 - (v - 1900)
    for (int j = 20; j <= 165; ++j) {
        const auto h = static_cast<size_t>(j + 180);
        ws->chart_high[h] = 2010, ws->chart_low[h] = 1990, ws->chart_close[h] = 2000;
        ws->ema7[static_cast<size_t>(j)] = 2000;
        ws->upper_band[static_cast<size_t>(j)] = 2070, ws->lower_band[static_cast<size_t>(j)] = 1930;
    }
    ws->chart_close[281] = 1880;                                    // day 101 closes below the chart
    ws->lower_band[101] = 1890;
    draw_price_chart(s, djia_index);
    const int x = day_x(100);
    EXPECT_EQ(s.chart[100].x, x);
    EXPECT_EQ(s.chart[100].y_top, 28);
    EXPECT_EQ(s.chart[100].y_bottom, 168);
    EXPECT_EQ(rows_of(price, x, 0, 349).size(), 20u);  // 88 to 108 but the average's dash at 98
    EXPECT_EQ(pixel(x, 98), ranges);
    EXPECT_EQ(pixel(x - 1, 98), close_tick);
    EXPECT_EQ(pixel(x, 28), ranges);
    EXPECT_EQ(pixel(x - 1, 168), ranges);
    // The close below the range still draws; the band dash does not.
    EXPECT_EQ(pixel(day_x(101) - 1, 218), close_tick);
    EXPECT_EQ(pixel(day_x(101), 208), bg);
    EXPECT_EQ(read_tiny(0, 33, 17, fg), "2080");
    EXPECT_EQ(read_tiny(0, 33, 107, fg), "1990");
    EXPECT_EQ(read_tiny(0, 33, 197, fg), "1900");
    EXPECT_TRUE(pixels_of(data, 0, 0, 639, 14).empty());  // the title on screen is this index's

    // Another index draws its title; without a scale no day is drawn.
    ws->nyse_scale = 0;
    s.price_index = nyse_index;
    draw_price_chart(s, djia_index);
    EXPECT_FALSE(pixels_of(data, 32, 0, 280, 14).empty());
    EXPECT_EQ(s.title_index, nyse_index);
    EXPECT_TRUE(pixels_of(price).empty());
}

TEST_F(ChartsTest, OscillatorRunsFromZeroOnTheBottomToHundredOnTheTop) {
    ws->stoch[30] = 100, ws->stoch[31] = 0, ws->stoch[32] = 80, ws->stoch[33] = 20, ws->stoch[34] = 50;
    plot(1, 7);
    EXPECT_EQ(pixel(day_x(30) + 1, T), outside);
    EXPECT_EQ(pixel(day_x(31) + 1, B), outside);
    // 80 and 20 lie on the dashed bands T + U and B - U, still inside them.
    EXPECT_EQ(pixel(day_x(32) + 1, T + 18), within);
    EXPECT_EQ(pixel(day_x(33) + 1, B - 18), within);
    for (int x : {43, 44, 45, 46}) EXPECT_EQ(pixel(x, T + 18), bands);
    EXPECT_EQ(pixel(47, T + 18), bg);
    // The step down from 100 to 0 is one vertical line at day 31's column.
    EXPECT_EQ(panel_rows(within, day_x(31)).size(), static_cast<size_t>(B - T + 1));
}

TEST_F(ChartsTest, TradersIndexClipsToThePanelEdges) {
    ws->trin.fill(1.0f);
    ws->trin[40] = 1.5f, ws->trin[41] = 0.5f, ws->trin[42] = 1.2f, ws->trin[43] = 0.75f;
    plot(2, 6);
    EXPECT_EQ(pixel(day_x(40) + 1, T), within);
    EXPECT_EQ(pixel(day_x(41) + 1, B), within);
    EXPECT_EQ(pixel(day_x(42) + 1, T), within);
    EXPECT_EQ(pixel(day_x(43) + 1, B), within);
    EXPECT_TRUE(pixels_of(within, 0, 0, 639, T - 1).empty());
    EXPECT_TRUE(pixels_of(within, 0, B + 1, 639, 349).empty());
}

TEST_F(ChartsTest, ConstantLinePlotLiesOnePixelAboveTheBottom) {
    ws->ad_line.fill(5.0f);
    plot(1, 6);
    const auto drawn = pixels_of(within);
    ASSERT_EQ(drawn.size(), static_cast<size_t>(479 - 44 + 1));  // x(20) + 1 to x(165) + 1
    for (const auto& [x, y] : drawn) EXPECT_EQ(y, B - 1);
}

TEST_F(ChartsTest, AdxAdxrAlwaysShowsItsDashed25Line) {
    for (int j = 0; j < window_slots; ++j) {
        ws->adx_n[static_cast<size_t>(j)] = 30.0f + static_cast<float>(j % 10);
        ws->adxr_n[static_cast<size_t>(j)] = 35.0f;
    }
    plot(1, 8);
    // Both lines stay above 25, so 25 is the bottom of the scale: B - 1.
    for (int x = 43; x <= 480; ++x) EXPECT_EQ(pixel(x, B - 1), dash_off(x) ? bg : bands) << x;
    EXPECT_TRUE(s.strip_shown);
    EXPECT_FALSE(pixels_of(outside, 40, 208, 480, 210).empty());  // the comparison strip
    EXPECT_FALSE(pixels_of(outside, 40, T, 480, B).empty());       // ADXR
    // The next plot takes the strip away.
    plot(1, 1);
    EXPECT_FALSE(s.strip_shown);
    EXPECT_TRUE(pixels_of(outside, 40, 200, 480, 215).empty());
}

TEST_F(ChartsTest, HistogramOfZerosDrawsItsZeroLineAndNoBars) {
    plot(1, 1);  // phase is zero on every day
    EXPECT_TRUE(pixels_of(within).empty());
    for (int x = 43; x <= 50; ++x) EXPECT_EQ(pixel(x, M), dash_off(x) ? bg : bands) << x;

    ws->phase[100] = 2, ws->phase[101] = -1;
    plot(1, 1);
    EXPECT_EQ(panel_rows(within, day_x(100)).size(), static_cast<size_t>(M - T + 1));  // full height
    EXPECT_EQ(*panel_rows(within, day_x(101)).rbegin(), M + 22);                       // half, downward
}

TEST_F(ChartsTest, DaysWithoutDataLeaveGapsOnlyInDataPlots) {
    for (int j = 60; j <= 64; ++j) ws->djia_close[static_cast<size_t>(j + 180)] = 0;
    for (int j = 0; j < window_slots; ++j) {
        ws->hi_lo[static_cast<size_t>(j)] = static_cast<float>(j);
        ws->phase[static_cast<size_t>(j)] = 3;
        ws->trin[static_cast<size_t>(j)] = 1;
        set_volumes(*ws, j + 180, 1000 + j, 500);
    }
    set_chart_bounds(*ws, s.chart_unit);
    struct Case {
        const char* name;
        int view, indicator;
        bool gap;
    };
    for (const Case& c : {Case{"line", 1, 10, true}, Case{"histogram", 1, 1, true}, Case{"volume", 1, 2, false},
                          Case{"trin", 2, 6, false}}) {
        SCOPED_TRACE(c.name);
        plot(c.view, c.indicator);
        const bool empty = pixels_of(within, day_x(60) - 1, T, day_x(64) + 1, B).empty();
        EXPECT_EQ(empty, c.gap);
        EXPECT_FALSE(pixels_of(within, day_x(70) - 1, T, day_x(70) + 1, B).empty());
    }
}

TEST_F(ChartsTest, ZoomedWindowFollowsTheCursorAndMovesOnlyItsMarker) {
    for (int j = 0; j < window_slots; ++j) {
        const auto h = static_cast<size_t>(j + 180);
        ws->chart_high[h] = 2010.0f + static_cast<float>(j), ws->chart_low[h] = 1990.0f + static_cast<float>(j);
        ws->chart_close[h] = 2000.0f + static_cast<float>(j);
    }
    constants.zoom_days = 21;
    const int y0 = 316, marker_y = 307;
    auto ticks = [&] {
        std::set<int> xs;
        for (const auto& [x, y] : pixels_of(fg, 40, y0 + 5, 480, y0 + 5)) xs.insert(x);
        return xs;
    };
    plot(1, 12, 165);
    EXPECT_EQ(s.zoom_state, zoom_shown);
    EXPECT_EQ(s.zoom_first, 145);  // days 145 to 165
    std::set<int> expected;
    for (int k = 0; k < 21; ++k) expected.insert(95 + 11 + 15 * k);  // x0 = 245 - 150
    EXPECT_EQ(ticks(), expected);
    EXPECT_EQ(s.zoom_marker_x, 406);
    EXPECT_EQ(pixel(406, marker_y), data);
    // The bars fill the panel: the highest high on T, the lowest low one above B.
    EXPECT_EQ(*panel_rows(within, 406).begin(), T);
    EXPECT_EQ(*panel_rows(within, 103).rbegin(), B - 1);

    s.cursor_day = 100;
    zoom_view(s);
    EXPECT_EQ(s.zoom_first, 90);
    EXPECT_EQ(s.zoom_marker_x, 95 + 11 + 15 * 10);

    // Near the start the window stays at days 20 to 40: only the marker moves.
    s.cursor_day = 22;
    zoom_view(s);
    EXPECT_EQ(s.zoom_first, 20);
    const auto bars = pixels_of(within);
    s.cursor_day = 25;
    zoom_view(s);
    EXPECT_EQ(pixels_of(within), bars);
    EXPECT_EQ(s.zoom_marker_x, 95 + 11 + 15 * 5);
    std::set<int> marker_columns;
    for (const auto& [x, y] : pixels_of(data, 40, marker_y, 480, marker_y + 8)) marker_columns.insert(x);
    EXPECT_EQ(marker_columns, (std::set<int>{179, 180, 181, 182, 183}));

    // Another indicator puts the date axis back.
    plot(1, 11, 25);
    EXPECT_EQ(s.zoom_state, zoom_off);
    EXPECT_EQ(pixel(42, y0), fg);
}

// Whole screens as the main loop draws them after a load, for a look with the image
// viewer: QOR_SCREEN_PICTURES names a folder for the pictures.
TEST_F(ChartsTest, WholeScreenOfEveryBoardStaysInsideItsAreas) {
    for (int board : {5, 1, 2}) {
        SCOPED_TRACE(board);
        start_board(board);
        // The colours a run has: the defaults, and on a monochrome board the four words
        // the screen forces to 7 on 0.
        program().parameters.colour_scheme = board == 5 ? colour_defaults : mono_defaults;
        if (board != 5) {
            program().parameters.colour_scheme.screen_fg = 7, program().parameters.colour_scheme.screen_bg = 0;
            program().parameters.colour_scheme.plot_data = 7, program().parameters.colour_scheme.plot_selection = 7;
        }
        fill_market(*ws, 5);
        for (auto& d : ws->day_date) d = static_cast<int16_t>(d + 7 * 2050);  // into 2024 to 2026
        for (size_t i = 180; i < 240; ++i)  // filler days before the history's first date
            ws->djia_high[i] = ws->djia_low[i] = ws->djia_close[i] = ws->nyse_high[i] = ws->nyse_low[i] =
                ws->nyse_close[i] = ws->sp_high[i] = ws->sp_low[i] = ws->sp_close[i] = 0;
        set_chart_bounds(*ws, s.chart_unit);
        draw_labels(s, true);
        analyse_period(*ws, djia_index);
        draw_price_chart(s, djia_index);
        draw_price_readouts(s);
        run_computations(*ws, constants, view_computations(1), djia_index);
        draw_view1_readouts(s);
        draw_trend(s);
        refresh_highlight(s);
        replot_panel(s, 0);
        draw_period_date_axis(s);
        forget_markers(s);
        draw_day_markers(s);
        draw_direction_arrow(s);
        rate_day(*ws, 165, &s.rating);
        draw_rating(s);

        const int lit_colour = board == 5 ? program().parameters.colour_scheme.plot_price : 1;
        if (board == 5) {
            // Left of the readout column, nothing of the price chart's colour strays out of it.
            for (const auto& [x, y] : pixels_of(lit_colour, 0, px(s.cell_height + 1), 483, px(11 * s.chart_unit))) {
                EXPECT_GE(x, 40);
                EXPECT_LE(x, 480);
            }
        }
        EXPECT_FALSE(pixels_of(lit_colour, 40, px(s.chart_unit), 480, px(11 * s.chart_unit)).empty());
        if (board == 5) {
            EXPECT_FALSE(pixels_of(program().parameters.colour_scheme.plot_within, 40, panel_top(s), 480, panel_bottom(s)).empty());
        }
        if (const char* dir = std::getenv("QOR_SCREEN_PICTURES")) {
            const std::string name = std::string(dir) + "/timing_screen_board" + std::to_string(board) + ".png";
            EXPECT_TRUE(write_png(name, surface_image(video())));
            // The second view with a two-line plot, and the zoomed view.
            s.view = 2;
            draw_view2_labels(s);
            run_computations(*ws, constants, view_computations(2), djia_index);
            draw_view2_readouts(s);
            replot_panel(s, 0);
            EXPECT_TRUE(write_png(std::string(dir) + "/timing_screen_board" + std::to_string(board) + "_macd.png",
                                  surface_image(video())));
            s.view = 1;
            s.selected = 12;
            draw_labels(s, false);
            draw_view1_readouts(s);
            s.cursor_day = 150;
            replot_panel(s, 0);
            EXPECT_TRUE(write_png(std::string(dir) + "/timing_screen_board" + std::to_string(board) + "_zoom.png",
                                  surface_image(video())));
        }
    }
}

}  // namespace
