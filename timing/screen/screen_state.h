// The state of the market timing screen: one record for the whole run, read and written
// by the screen's main loop, its layout and readouts, its charts and the constants
// editor.  Nothing in it is allocated.
//
// Geometry (from the graphics metrics of the display class): W and H are the pixels of a
// text column and a text row, U the chart unit (a tenth of the price chart), V the
// panel's half-height.  Text row r is the pixel band whose bottom is y = r H; column c
// starts at x = c W; every coordinate computed from them is truncated toward zero.
//
// Days are window slots j (0..165) of the workspace; slots 20..165 are on screen and
// slot j's bar stands at x = 43 + 3 (j - 20).
#pragma once

#include "common/files/history_file.h"
#include "timing/engine/indicator_constants.h"
#include "timing/engine/rating.h"
#include "timing/series/workspace.h"

#include <array>
#include <cstdint>

// Where the price chart drew a day: its bar column and its highest and lowest pixels.
struct ChartPosition {
    int16_t x = 0;
    int16_t y_top = 0;
    int16_t y_bottom = 0;
};

// The lower panel's zoom state.
constexpr int16_t zoom_off = 0;       // an ordinary indicator plot
constexpr int16_t zoom_shown = 1;     // the zoomed price view has replaced the date axis
constexpr int16_t zoom_reloaded = 2;  // a period was loaded while it was shown: rebuild it

struct TimingScreen {
    // -- What the screen works on -------------------------------------------------
    Workspace* ws = &workspace();
    IndicatorConstants* k = &indicator_constants();
    HistoryReader history;          // the history, open from the first load to the end

    // -- Geometry ---------------------------------------------------------------------
    int display_class = 2;
    float chart_unit = 18;          // U
    float panel_half_height = 45;   // V
    float cell_width = 8;           // W
    float cell_height = 14;         // H
    int board = 5;                  // the board code the screen runs with (after the "CGA" limit)
    bool colour_screen = true;      // colour display flag 1 and board 3 or 5

    // -- The screen's own state -------------------------------------------------------
    int16_t cursor_day = 165;
    int16_t direction = 0;          // 0 left (earlier), 1 right (later)
    int16_t view = 1;               // 1 or 2
    int16_t selected = 1;           // 1 to 12 within the view
    int16_t price_index = 2;        // 0 NYSE Composite, 1 S&P 500, 2 DJIA
    bool refresh_view1 = true;      // the view's computations run before its next readouts
    bool refresh_view2 = true;
    bool constants_changed = false;
    int16_t start_end_date = 0;     // the end date the screen was started with
    DayRating rating;               // the last rating drawn in the rating box

    // -- Shared by the charts and the markers -----------------------------------------
    int16_t zoom_state = zoom_off;
    bool strip_shown = false;       // the comparison strip of a two-line plot is on screen
    std::array<ChartPosition, window_slots> chart{};  // written by the price chart
    int16_t title_index = 2;        // the index whose title is on screen

    // -- Remembered drawing ---------------------------------------------------------------
    int16_t highlighted = 0;        // indicator whose frame is drawn, 0 none
    int16_t marker_x = 0;           // cursor markers: column, lower and upper arrow rows
    int16_t marker_lower_y = 0;
    int16_t marker_upper_y = 0;
    int16_t zoom_first = -1;        // the zoomed window's first day and index, -1 none
    int16_t zoom_index = -1;
    int16_t zoom_marker_x = 0;      // the zoom marker's column, 0 none
    // The three period labels ("21d VA%", "21d OBV%", "21d Stoc"), nine blanks until
    // they are built.
    std::array<std::array<char, 10>, 3> period_labels{{{"         "}, {"         "}, {"         "}}};
};

// Integer parts of the float layout, as every pixel position takes them.
inline int px(float v) { return static_cast<int>(v); }
inline int row_y(const TimingScreen& s, float r) { return px(r * s.cell_height); }  // bottom of text row r
inline int col_x(const TimingScreen& s, float c) { return px(c * s.cell_width); }   // start of column c
inline int day_x(int j) { return 43 + 3 * (j - 20); }

// Lower panel rows: top T = 12U, middle M = T + V, bottom B = T + 2V.
inline int panel_top(const TimingScreen& s) { return px(12 * s.chart_unit); }
inline int panel_middle(const TimingScreen& s) { return panel_top(s) + px(s.panel_half_height); }
inline int panel_bottom(const TimingScreen& s) { return panel_top(s) + px(2 * s.panel_half_height); }
// The date axis line.
inline int date_axis_y(const TimingScreen& s) { return s.display_class == 1 ? 178 : 316; }

// Fills the geometry from the graphics metrics of a display class.
void set_screen_geometry(TimingScreen& s, int display_class);
