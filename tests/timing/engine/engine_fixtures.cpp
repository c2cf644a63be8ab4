/*
 * Builds workspaces that tests start from and keeps the set of series names that tests have
 * claimed. The setters write one history slot at a time, and total_volume is derived from the
 * three volumes there, so it agrees with them. The market generator takes its random draws from
 * one generator in a fixed order, so adding, removing or moving a draw changes the values that
 * follow for the same seed.
 */
#include "tests/timing/engine/engine_fixtures.h"

#include <algorithm>
#include <cmath>
#include <set>

std::unique_ptr<Workspace> blank_workspace() { return std::make_unique<Workspace>(); }

void set_djia(Workspace& ws, int i, float high, float low, float close) {
    const auto s = static_cast<size_t>(i);
    ws.djia_high[s] = high;
    ws.djia_low[s] = low;
    ws.djia_close[s] = close;
}

void set_flat_djia(Workspace& ws, int i, float close) { set_djia(ws, i, close, close, close); }

void set_volumes(Workspace& ws, int i, int32_t advancing, int32_t declining, int32_t unchanged) {
    const auto s = static_cast<size_t>(i);
    ws.adv_volume[s] = advancing;
    ws.dec_volume[s] = declining;
    ws.unch_volume[s] = unchanged;
    ws.total_volume[s] = advancing + declining + unchanged;
}

namespace {

// A small linear congruential generator: the same numbers on every platform.
struct Lcg {
    uint32_t state;
    uint32_t next() {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    }
    // The 24 bits left by the shift fit a double exactly, so sums of draws do not depend on
    // evaluation order.
    double uniform() { return next() / 16777216.0; }                    // [0, 1)
    double centred() { return uniform() + uniform() + uniform() - 1.5; }  // about -1.5 .. 1.5, bell-shaped
};

float cents(double v) { return static_cast<float>(std::floor(v * 100.0 + 0.5) / 100.0); }

}  // namespace

// The seed's multiplier is odd, so different seeds give different starting states even after the
// product wraps at 32 bits.
void fill_market(Workspace& ws, uint32_t seed) {
    Lcg r{seed * 2654435761u + 12345u};
    double djia = 2000 + 400 * r.uniform(), nyse = 150 + 30 * r.uniform(), sp = 260 + 50 * r.uniform();
    int16_t day = 2000;
    for (size_t i = 0; i < history_slots; ++i) {
        ws.day_date[i] = day;
        day = static_cast<int16_t>(day + (day % 7 == 4 ? 3 : 1));  // Friday to Monday
        const double move = r.centred() * 0.008;
        djia *= 1 + move;
        nyse *= 1 + move * 0.9 + r.centred() * 0.002;
        sp *= 1 + move * 1.05 + r.centred() * 0.002;
        // The walk itself stays unrounded, so cent rounding does not build up; high and low are
        // rounded like the close and cannot cross it.
        auto bar = [&](double close, HistorySeries& h, HistorySeries& l, HistorySeries& c) {
            h[i] = cents(close * (1 + 0.006 * r.uniform()));
            l[i] = cents(close * (1 - 0.006 * r.uniform()));
            c[i] = cents(close);
        };
        bar(djia, ws.djia_high, ws.djia_low, ws.djia_close);
        bar(nyse, ws.nyse_high, ws.nyse_low, ws.nyse_close);
        bar(sp, ws.sp_high, ws.sp_low, ws.sp_close);
        ws.chart_high[i] = ws.djia_high[i];
        ws.chart_low[i] = ws.djia_low[i];
        ws.chart_close[i] = ws.djia_close[i];

        const double tilt = move * 40;  // breadth leans the way the market moved
        const int issues = 1900;
        const int unchanged = 300 + static_cast<int>(200 * r.uniform());
        // At the extremes the factor runs from about -0.13 to 1.13, hence the clamp, which leaves
        // at least 50 issues on both sides. With 400 unchanged, a tilt of 0.1 and no noise, 900
        // advance and 600 decline.
        const int advancing = static_cast<int>((issues - unchanged) * (0.5 + tilt + 0.1 * r.centred()));
        const int clamped = std::max(50, std::min(issues - unchanged - 50, advancing));
        ws.advances[i] = static_cast<int16_t>(clamped);
        ws.declines[i] = static_cast<int16_t>(issues - unchanged - clamped);
        ws.unchanged[i] = static_cast<int16_t>(unchanged);
        ws.new_highs[i] = static_cast<int16_t>(100 * r.uniform() * (1 + tilt));
        ws.new_lows[i] = static_cast<int16_t>(100 * r.uniform() * (1 - tilt));
        const double total = 140000 * (0.7 + 0.6 * r.uniform());
        const double share = static_cast<double>(clamped) / (issues - unchanged);
        set_volumes(ws, static_cast<int>(i), static_cast<int32_t>(total * share * 0.85),
                    static_cast<int32_t>(total * (1 - share) * 0.85), static_cast<int32_t>(total * 0.15));
    }
}

namespace {

// The set is created on first use, so initialisers of globals in other source files can add names
// whatever order those files are initialised in.
std::set<std::string>& noted() {
    static std::set<std::string> names;
    return names;
}

}  // namespace

// The constant true lets calls be chained with && in a global's initialiser without cutting the
// chain short.
bool note_series_test(const std::string& name) {
    noted().insert(name);
    return true;
}
bool series_has_test(const std::string& name) { return noted().count(name) != 0; }

// A day on which no rule fires: flat DJIA bars and volume average, the close on its
// average, every oscillator at 0, a middling stochastic and money flow, an ADX of 40,
// no trend, cycle phase 2.
std::unique_ptr<Workspace> quiet_day() {
    auto ws = blank_workspace();
    for (int i = 0; i < history_slots; ++i) {
        set_djia(*ws, i, 2010, 1990, 2000);
        ws->volume_avg[static_cast<size_t>(i)] = 100000;
    }
    ws->trend_state.fill(1);
    ws->cycle_phase.fill(2);
    ws->djia_close_pct.fill(100);
    ws->stoch21.fill(50);
    ws->mfi14.fill(50);
    ws->adx_fixed.fill(40);
    ws->obv.fill(1000);
    return ws;
}
