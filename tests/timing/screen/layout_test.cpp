// The right-hand column of the market timing screen and the markers over the charts,
// drawn in-process and read back pixel by pixel.
#include "timing/screen/layout.h"

#include "common/graphics/drawing.h"
#include "common/graphics/text.h"
#include "tests/timing/screen/screen_fixture.h"
#include "timing/engine/price_pane.h"

#include <limits>
#include <string>
#include <vector>

namespace {

using namespace screen_colour;

// The pixel values of a rectangle, row by row.
std::vector<int> grab(int x0, int y0, int x1, int y1) {
    std::vector<int> out;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) out.push_back(GraphicsTest::pixel(x, y));
    return out;
}

void clear_screen() { fill_box(0, 0, 639, 349, bg); }

TEST(NumberTexts, ValuesAndIntegersAsTheReadoutsShowThem) {
    struct Case {
        float value;
        const char* text;
    };
    constexpr Case values[] = {
        {-12.5f, "(12.50)"}, {12.5f, "12.50"},       {1.999f, "2.00"},     {0.05f, "0.05"},  {0.0f, "0.00"},
        {-0.05f, "(0.05)"},  {9.999f, "10.00"},      {0.994f, "0.99"},     {3.07f, "3.07"},  {100.0f, "100.00"},
        {-0.001f, "(0.00)"}, {2345.67f, "2345.67"}, {-1999.999f, "(2000.00)"},
    };
    for (const Case& c : values) {
        SCOPED_TRACE(c.text);
        char text[24];
        value_text(c.value, text);
        EXPECT_STREQ(text, c.text);
    }
    struct IntegerCase {
        int32_t value;
        const char* text;
    };
    constexpr IntegerCase integers[] = {{0, "0"}, {-3, "(3)"}, {1234, "1234"}, {-2147483647 - 1, "(2147483648)"}};
    for (const IntegerCase& c : integers) {
        SCOPED_TRACE(c.text);
        char text[24];
        integer_text(c.value, text);
        EXPECT_STREQ(text, c.text);
    }
    // A value without a meaning shows as 0 rather than as garbage.
    char text[24];
    value_text(std::numeric_limits<float>::quiet_NaN(), text);
    EXPECT_STREQ(text, "0.00");
}

TEST_F(ScreenTest, ValueCellsEndInTheSameColumnForPositiveAndNegativeValues) {
    // Class 2: cells of 8 by 14 pixels; the cell of row r covers y = 14 r - 12 .. 14 r.
    struct Case {
        float value;
        int first_cell, last_cell;  // the columns the text occupies
    };
    constexpr Case cases[] = {
        {12.5f, 74, 78},   // "12.50"
        {-12.5f, 73, 79},  // "(12.50)": the closing parenthesis one column right of the digits
        {0.05f, 75, 78},   // "0.05"
        {-1234.5f, 71, 79},
    };
    int row = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        value_cell(s, row, 70, data, c.value, 9);
        std::set<int> cells;
        for (const auto& [x, y] : pixels_of(data, 0, 14 * row - 12, 639, 14 * row)) cells.insert(x / 8);
        ASSERT_FALSE(cells.empty());
        EXPECT_EQ(*cells.begin(), c.first_cell);
        EXPECT_EQ(*cells.rbegin(), c.last_cell);
        ++row;
    }
    // The digits of 12.50 and (12.50) stand in the same cells.
    EXPECT_EQ(grab(74 * 8, 2, 79 * 8 - 1, 14), grab(74 * 8, 16, 79 * 8 - 1, 28));

    // A short value clears what a long one left in the cell.
    value_cell(s, 6, 70, data, 123456.78f, 9);
    value_cell(s, 6, 70, data, 1.5f, 9);
    std::set<int> cells;
    for (const auto& [x, y] : pixels_of(data, 0, 14 * 6 - 12, 639, 14 * 6)) cells.insert(x / 8);
    EXPECT_EQ(*cells.begin(), 75);
    EXPECT_EQ(*cells.rbegin(), 78);
}

TEST_F(ScreenTest, AverageArrowsPointDownWhenTheAverageIsUnchanged) {
    give_every_day_data(*ws);
    const int d = 100;
    ws->ema18[d - 1] = ws->ema18[d] = 2000;                  // unchanged: down
    ws->ema7[d - 1] = 1990, ws->ema7[d] = 2000;              // rising: up
    ws->ema4[d - 1] = 2010, ws->ema4[d] = 2000;              // falling: down
    s.cursor_day = d;
    draw_price_readouts(s);
    // Class 2: x = 560, the stem of row r from 14 (r - 1) + 2 for 12 pixels, a head of
    // four rows whose widest run is 9 pixels.
    struct Case {
        int row;
        bool down;
    };
    for (const Case& c : {Case{19, true}, Case{20, false}, Case{21, true}}) {
        SCOPED_TRACE(c.row);
        const int y0 = 14 * (c.row - 1) + 2, last = y0 + 11;
        EXPECT_EQ(rows_of(data, 560, y0 - 1, last + 1), (std::set<int>{y0, y0 + 1, y0 + 2, y0 + 3, y0 + 4, y0 + 5, y0 + 6,
                                                                      y0 + 7, y0 + 8, y0 + 9, y0 + 10, last}));
        const int wide_row = c.down ? last - 4 : y0 + 4;
        const int narrow_row = c.down ? y0 + 4 : last - 4;
        EXPECT_EQ(pixel(556, wide_row), data);
        EXPECT_EQ(pixel(564, wide_row), data);
        EXPECT_EQ(pixel(556, narrow_row), bg);
    }
}

TEST_F(ScreenTest, HighlightFrameStandsAtItsRowInEveryDisplayClass) {
    struct Case {
        const char* name;
        int board, display_class, k;
        int left, right, top, bottom;
    };
    constexpr Case cases[] = {
        {"Hercules, two pixels lower", 1, 0, 1, 514, 679, 84, 97},
        {"Hercules, indicator 12", 1, 0, 12, 514, 679, 234, 247},
        {"640 x 200", 2, 1, 1, 484, 639, 49, 57},
        {"640 x 350", 5, 2, 1, 484, 639, 85, 99},
        {"640 x 350, indicator 12", 5, 2, 12, 484, 639, 239, 253},
        {"640 x 480 layout", 0, 3, 3, 484, 639, 161, 181},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.board > 0) {
            start_board(c.board);
        } else {
            graphics_reset_for_tests();
            enter(18, planar_driver);
            set_screen_geometry(s, c.display_class);
        }
        ASSERT_EQ(s.display_class, c.display_class);
        // The two-colour modes light every colour they draw as 1.
        const int shown = c.board == 1 || c.board == 2 ? 1 : selection;
        auto frame = [&](int left, int right, int top, int bottom) {
            std::set<std::pair<int, int>> f;
            for (int y = top; y <= bottom; ++y) f.insert({left, y}), f.insert({right, y});
            for (int x = left + 1; x < right; ++x) f.insert({x, top}), f.insert({x, bottom});
            return f;
        };
        reset_highlight(s);
        s.selected = static_cast<int16_t>(c.k);
        move_highlight(s);
        EXPECT_EQ(pixels_of(shown), frame(c.left, c.right, c.top, c.bottom));
        EXPECT_EQ(s.highlighted, c.k);
        // The next indicator's frame replaces it: nothing is left on the rows of this one.
        s.selected = static_cast<int16_t>(c.k % 12 + 1);
        move_highlight(s);
        const auto moved = pixels_of(shown);
        EXPECT_FALSE(moved.empty());
        for (const auto& [x, y] : moved) EXPECT_FALSE(y >= c.top && y < c.bottom) << x << "," << y;
    }
}

TEST_F(ScreenTest, RefreshedHighlightLeavesTheLeftSideAlone) {
    s.selected = 2;
    refresh_highlight(s);
    // Class 2: indicator 2 from y = 99 to 113; x from 60.75 W + 1 = 487 to 638.
    const auto drawn = pixels_of(selection);
    EXPECT_EQ(drawn.count({484, 99}), 0u);
    EXPECT_EQ(drawn.count({486, 99}), 0u);
    EXPECT_EQ(drawn.count({487, 99}), 1u);
    EXPECT_EQ(drawn.count({638, 113}), 1u);
    EXPECT_EQ(rows_of(selection, 639, 0, 349).size(), 15u);
    EXPECT_EQ(drawn.size(), 15u + 2 * (638 - 487 + 1));
}

TEST_F(ScreenTest, HerculesLabelsSitOnePixelHigherAndTheRatingBoxFourLower) {
    start_board(1);
    // The same mode and font with only the class changed: everything else of the
    // arithmetic is the Hercules card's.
    TimingScreen other = s;
    other.display_class = 2;
    draw_labels(other, true);
    const auto plain = pixels_of(1, 0, 0, 719, 347);
    fill_box(0, 0, 719, 347, 0);
    draw_labels(s, true);
    const auto hercules = pixels_of(1, 0, 0, 719, 347);

    // The label "Close" of row 1: x from 61 W = 518, baseline 13 (12 on the Hercules card).
    auto region = [](const std::set<std::pair<int, int>>& p, int x0, int x1, int y0, int y1, int dy) {
        std::set<std::pair<int, int>> out;
        for (const auto& [x, y] : p)
            if (x >= x0 && x <= x1 && y >= y0 && y <= y1) out.insert({x, y + dy});
        return out;
    };
    const auto close_plain = region(plain, 518, 600, 0, 13, 0);
    ASSERT_FALSE(close_plain.empty());
    EXPECT_EQ(region(hercules, 518, 600, 0, 13, 1), close_plain);
    // The outer rectangle of the rating box: x from 64.5 W + 1 = 549, y from 22.5 H + 1
    // = 307, 311 on the Hercules card.
    EXPECT_EQ(plain.count({560, 307}), 1u);
    EXPECT_EQ(hercules.count({560, 307}), 0u);
    EXPECT_EQ(hercules.count({560, 311}), 1u);
    EXPECT_EQ(hercules.count({549, 320}), 1u);
}

TEST_F(ScreenTest, PeriodLabelsShowTheConstantsInDecimal) {
    EXPECT_STREQ(s.period_labels[0].data(), "         ");  // nine blanks until built
    constants.va_days = 7;
    constants.stoch_days = 165;
    constants.obv_days = 0;  // outside its range: the period the indicator runs with
    build_period_labels(s);
    EXPECT_STREQ(s.period_labels[0].data(), "7d VA%");
    EXPECT_STREQ(s.period_labels[1].data(), "21d OBV%");
    EXPECT_STREQ(s.period_labels[2].data(), "165d Stoc");
}

TEST_F(ScreenTest, TrendWordStandsRightAlignedAndOutsideTheFiveStatesClearsTheWord) {
    const int area_top = 14 * 21 + 2, area_bottom = 14 * 22;
    ws->trend_state[50] = 3;
    s.cursor_day = 50;
    draw_trend(s);
    EXPECT_FALSE(pixels_of(selection, 544, area_top, 639, area_bottom).empty());
    // "  strong up" in the eleven cells from column 68: the same pixels as the word
    // drawn two cells further right.
    const auto word = pixels_of(selection);
    clear_screen();
    draw_text(0, "strong up", selection, 70 * 8, 14 * 22);
    EXPECT_EQ(pixels_of(selection), word);
    ws->trend_state[51] = 9;
    s.cursor_day = 51;
    draw_trend(s);
    EXPECT_TRUE(pixels_of(selection).empty());
}

// The readouts draw what the engine computed and compute nothing themselves.
TEST_F(ScreenTest, ReadoutsDrawWhatTheWorkspaceHolds) {
    fill_market(*ws, 11);
    analyse_period(*ws, djia_index);
    ws->phase[165] = 12.5f;
    ws->macdi[165] = -3.25f;
    auto row7 = [] { return grab(69 * 8, 14 * 7 - 12, 639, 14 * 7); };
    draw_view1_readouts(s);
    const auto phase = row7();
    draw_view2_readouts(s);
    const auto macdi = row7();
    EXPECT_EQ(ws->phase[165], 12.5f);  // nothing computed over what was there
    EXPECT_EQ(ws->va_pct[165], 0.0f);
    EXPECT_EQ(ws->zigzag[165], 0.0f);
    clear_screen();
    value_cell(s, 7, 70, data, 12.5f, 9);
    EXPECT_EQ(row7(), phase);
    value_cell(s, 7, 70, data, -3.25f, 9);
    EXPECT_EQ(row7(), macdi);
}

TEST_F(ScreenTest, VolumeShowsMillionsAndTheAdLineAWholeNumber) {
    ws->total_volume[180 + 100] = 123456;
    ws->ad_line[100] = -1234.7f;
    s.cursor_day = 100;
    draw_view1_readouts(s);
    const auto volume = grab(69 * 8, 14 * 8 - 12, 639, 14 * 8);
    const auto ad_line = grab(69 * 8, 14 * 12 - 12, 639, 14 * 12);
    clear_screen();
    value_cell(s, 8, 70, data, 123.456f, 9);  // "123.46", not the "123.00" of a whole division
    integer_cell(s, 12, 70, data, -1234, 9);   // "(1234)"
    EXPECT_EQ(grab(69 * 8, 14 * 8 - 12, 639, 14 * 8), volume);
    EXPECT_EQ(grab(69 * 8, 14 * 12 - 12, 639, 14 * 12), ad_line);
}

TEST_F(ScreenTest, MarkersMoveWithTheCursorAndForgetWithoutErasing) {
    // Class 2: U 18, V 45; the lower arrow at most 11 U + 2 = 200; the panel arrow at 307.
    draw_markers(s, 100, 150, 60);
    EXPECT_EQ(rows_of(data, 100, 0, 349),
              (std::set<int>{49, 50, 51, 52, 53, 54, 55, 56, 57,      // upper arrow from y_top - 11
                             153, 154, 155, 156, 157, 158, 159, 160, 161,  // lower arrow from y_bottom + 3
                             307, 308, 309, 310, 311, 312, 313, 314, 315}));
    EXPECT_EQ(pixel(98, 55), data);   // the upper arrow's head at its bottom: down
    EXPECT_EQ(pixel(98, 155), data);  // the lower arrow's head at its top: up
    EXPECT_EQ(s.marker_upper_y, 49);
    EXPECT_EQ(s.marker_lower_y, 153);

    // Near the chart's top the upper arrow is left out; near its bottom the lower one
    // stops at 11 U + 2.
    draw_markers(s, 200, 330, 25);
    EXPECT_TRUE(pixels_of(data, 90, 0, 110, 349).empty());
    EXPECT_EQ(*rows_of(data, 200, 0, 300).begin(), 200);
    EXPECT_EQ(s.marker_upper_y, 0);

    forget_markers(s);
    draw_markers(s, 300, 150, 60);
    EXPECT_FALSE(pixels_of(data, 195, 0, 205, 349).empty());  // forgotten, so still there
}

TEST_F(ScreenTest, LowerArrowIsShortOverTheComparisonStrip) {
    s.strip_shown = true;
    draw_markers(s, 100, 190, 60);  // y = 193 is no lower than 195: the ordinary arrow
    EXPECT_EQ(rows_of(data, 100, 150, 220).size(), 9u);
    draw_markers(s, 120, 196, 60);  // y = 199: the short kind
    EXPECT_EQ(rows_of(data, 120, 150, 220), (std::set<int>{199, 200, 201}));
    EXPECT_TRUE(pixels_of(data, 95, 150, 105, 220).empty());
}

TEST_F(ScreenTest, DirectionArrowShowsOneHeadAtATime) {
    // Class 2: c = 488, e = 22.75 H = 318.
    s.direction = 0;
    draw_direction_arrow(s);
    EXPECT_EQ(pixel(489, 317), data);  // left head
    EXPECT_EQ(pixel(506, 317), bg);    // right head
    EXPECT_EQ(rows_of(data, 487, 310, 326), (std::set<int>{318}));
    s.direction = 1;
    draw_direction_arrow(s);
    EXPECT_EQ(pixel(489, 317), bg);
    EXPECT_EQ(pixel(506, 317), data);
    EXPECT_EQ(pixel(508, 318), data);  // the shaft stays
}

TEST_F(ScreenTest, VolumeIndexAveragesStandInTheirIndexRows) {
    ws->pvi_avg[100] = 101.25f;
    ws->nvi_avg[100] = -3.5f;
    s.cursor_day = 100;
    draw_volume_index_average(s, 15);
    draw_volume_index_average(s, 16);
    draw_volume_index_average(s, 12);  // no average there
    const auto pvi = grab(69 * 8, 14 * 15 - 12, 639, 14 * 15);
    const auto nvi = grab(69 * 8, 14 * 16 - 12, 639, 14 * 16);
    EXPECT_TRUE(pixels_of(data, 0, 14 * 11, 639, 14 * 12).empty());
    clear_screen();
    value_cell(s, 15, 70, data, 101.25f, 9);
    value_cell(s, 16, 70, data, -3.5f, 9);
    EXPECT_EQ(grab(69 * 8, 14 * 15 - 12, 639, 14 * 15), pvi);
    EXPECT_EQ(grab(69 * 8, 14 * 16 - 12, 639, 14 * 16), nvi);
}

}  // namespace
