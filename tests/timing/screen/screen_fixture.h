// The market timing screen drawn in-process: a graphics mode of a board, a screen
// record with that board's geometry over a heap workspace, and colour words that are
// all different so that a pixel's value tells who drew it.
#pragma once

#include "common/files/system_parameters.h"
#include "common/graphics/modes.h"
#include "common/program_settings.h"
#include "tests/common/graphics/graphics_fixture.h"
#include "tests/timing/engine/engine_fixtures.h"
#include "timing/screen/screen_state.h"

#include <algorithm>
#include <memory>
#include <set>
#include <utility>

// The colour each word is set to.
namespace screen_colour {
constexpr int bg = 0, fg = 15, data = 14, selection = 13, price = 12, close_tick = 11, ranges = 10, bands = 9,
              within = 2, outside = 4;
}

struct ScreenTest : GraphicsTest {
    std::unique_ptr<Workspace> ws = blank_workspace();
    IndicatorConstants constants;
    TimingScreen s;

    void SetUp() override {
        GraphicsTest::SetUp();
        program() = ProgramState{};
        using namespace screen_colour;
        program().parameters.colour_scheme.screen_bg = bg;
        program().parameters.colour_scheme.screen_fg = fg;
        program().parameters.colour_scheme.plot_data = data;
        program().parameters.colour_scheme.plot_selection = selection;
        program().parameters.colour_scheme.plot_price = price;
        program().parameters.colour_scheme.plot_close = close_tick;
        program().parameters.colour_scheme.plot_ranges = ranges;
        program().parameters.colour_scheme.plot_bands = bands;
        program().parameters.colour_scheme.plot_within = within;
        program().parameters.colour_scheme.plot_outside = outside;
        start_board(5);
    }
    void TearDown() override {
        program() = ProgramState{};
        GraphicsTest::TearDown();
    }

    // The board's graphics mode with a colour display, and its geometry.
    void start_board(int board) {
        graphics_reset_for_tests();
        int display_class = 0;
        start_graphics(board, 1, 0, &display_class, 0);
        s = TimingScreen{};
        s.ws = ws.get();
        s.k = &constants;
        s.board = board;
        s.colour_screen = board == 3 || board == 5;
        set_screen_geometry(s, display_class);
    }

    // The pixels of one colour (on the Hercules card: every lit pixel).
    static std::set<std::pair<int, int>> pixels_of(int colour, int x0 = 0, int y0 = 0, int x1 = 10000, int y1 = 10000) {
        std::set<std::pair<int, int>> out;
        const PixelSurface& v = video().surface;
        for (int y = std::max(0, y0); y < std::min(v.height, y1 + 1); ++y)
            for (int x = std::max(0, x0); x < std::min(v.width, x1 + 1); ++x)
                if (pixel(x, y) == colour) out.insert({x, y});
        return out;
    }
    // The rows of column x that hold a colour.
    static std::set<int> rows_of(int colour, int x, int y0, int y1) {
        std::set<int> out;
        for (int y = y0; y <= y1; ++y)
            if (pixel(x, y) == colour) out.insert(y);
        return out;
    }
};

// Every window day has data: a flat DJIA at 2000 and day numbers of consecutive
// weekdays ending on a Friday.
inline void give_every_day_data(Workspace& ws) {
    int16_t day = 16002;  // a Monday (16002 mod 7 = 0)
    for (int i = 0; i < history_slots; ++i) {
        set_flat_djia(ws, i, 2000);
        ws.day_date[static_cast<size_t>(i)] = day;
        day = static_cast<int16_t>(day + (day % 7 == 4 ? 3 : 1));
    }
}

// The chart bounds as the loader leaves them for the days shown: multiples of 5 around
// the lows and highs, ten steps of the chart unit; the volume peak of those days.
inline void set_chart_bounds(Workspace& ws, float chart_unit) {
    auto bounds = [&](const HistorySeries& high, const HistorySeries& low, float* floor, float* ceiling,
                      float* scale) {
        float hi = -1e30f, lo = 1e30f;
        for (size_t i = 200; i < history_slots; ++i) {
            if (!(low[i] > 0)) continue;
            hi = std::max(hi, high[i]);
            lo = std::min(lo, low[i]);
        }
        if (hi < lo) hi = lo = 0;
        *floor = 5.0f * static_cast<float>(static_cast<int>(lo / 5));
        *ceiling = 5.0f * static_cast<float>(static_cast<int>((hi + 4.99f) / 5));
        if (*ceiling <= *floor) *ceiling = *floor + 5;
        *scale = (*ceiling - *floor) / chart_unit;
    };
    bounds(ws.djia_high, ws.djia_low, &ws.djia_floor, &ws.djia_ceiling, &ws.djia_scale);
    bounds(ws.nyse_high, ws.nyse_low, &ws.nyse_floor, &ws.nyse_ceiling, &ws.nyse_scale);
    bounds(ws.sp_high, ws.sp_low, &ws.sp_floor, &ws.sp_ceiling, &ws.sp_scale);
    ws.volume_peak = 0;
    for (size_t i = 200; i < history_slots; ++i)
        ws.volume_peak = std::max({ws.volume_peak, ws.adv_volume[i], ws.dec_volume[i]});
}
