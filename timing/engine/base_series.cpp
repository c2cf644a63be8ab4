// Breadth and volume base series, and the relative strength.
//
// Reads:   advances, declines, adv_volume, dec_volume, total_volume, djia_high,
//          djia_low, djia_close, nyse_close, sp_close (history slots 0 to 345).  All
//          prices are the DJIA's, whatever index is charted.
// Writes:  volume_avg (history slots 0 to 345);
//          ad_ema, volume_osc, breadth_osc, acc_dist, va_pct21, stoch21, obv, mfi14
//          (window slots 0 to 165); va21_slope10, va21_slope5, va21_slope3 (window slots
//          10 to 165); rs_sp, rs_nyse (window slots 20 to 165).
// First valid window slot: 0; the slopes from 10; the relative strength from 20, where
//          it is rebased to 0.  The 21-day sums fill up at window slot 20.
// Fixed weights: A/D average 0.072; volume oscillator 0.1 fast and 0.02 slow; breadth
//          oscillator 0.1 fast and 0.05 slow; volume average 0.072; 21-day volume
//          accumulation and stochastic; 14-day money flow.
#include "timing/engine/base_series.h"

#include <algorithm>

#include "timing/engine/series_math.h"

namespace {

constexpr int count = history_slots;

void oscillators(Workspace& ws) {
    auto net = [&](size_t i) { return static_cast<double>(ws.advances[i]) - ws.declines[i]; };
    float a = to_single(net(0));
    float f1 = 0, s1 = 0, f2 = 0, s2 = 0;
    for (int i = 1; i < count; ++i) {
        const auto s = static_cast<size_t>(i);
        // Volumes are in thousands of shares; the oscillator works in millions.
        const double vnet = ws.adv_volume[s] / 1000.0 - ws.dec_volume[s] / 1000.0;
        a = to_single(0.928 * a + 0.072 * net(s));
        f1 = to_single(0.9 * f1 + 0.1 * vnet);
        s1 = to_single(0.98 * s1 + 0.02 * vnet);
        f2 = to_single(0.9 * f2 + 0.1 * net(s));
        s2 = to_single(0.95 * s2 + 0.05 * net(s));
        if (i >= window_offset) {
            const auto j = static_cast<size_t>(i - window_offset);
            ws.ad_ema[j] = a;
            ws.volume_osc[j] = to_single(static_cast<double>(f1) - s1);
            ws.breadth_osc[j] = to_single(static_cast<double>(f2) - s2);
        }
    }
}

// The volume average, the accumulation/distribution line and the 21-day volume
// accumulation percentage with its slopes.
void volume_accumulation(Workspace& ws) {
    std::array<float, window_slots> w{};  // the day's volume weighted by where it closed in its range
    std::array<bool, window_slots> priced{};  // the day had a high and a low
    float v = static_cast<float>(ws.total_volume[0]);
    float acm = to_single(ws.total_volume[window_offset] / 1000.0 + 1000.0);
    float p = 0, q = 0;
    for (int i = 0; i < count; ++i) {
        const auto s = static_cast<size_t>(i);
        const double volume = ws.total_volume[s];
        if (volume > 0) v = to_single(0.072 * volume + 0.928 * v);
        ws.volume_avg[s] = v;
        if (i < window_offset) continue;

        const int j = i - window_offset;
        const auto t = static_cast<size_t>(j);
        w[t] = 0;
        ws.va_pct21[t] = 0;
        ws.acc_dist[t] = acm;
        const double high = ws.djia_high[s], low = ws.djia_low[s], close = ws.djia_close[s];
        if (!(high > 0) || !(low > 0)) continue;  // no prices: the sums stand still, no slopes
        priced[t] = true;

        const double range = high - low;
        const double f = range > 0 ? (2 * close - high - low) / range : 0;
        w[t] = to_single(volume * f);
        acm = to_single(acm + w[t] / 1000.0);
        ws.acc_dist[t] = acm;

        if (i <= window_offset + 20) {
            p = to_single(static_cast<double>(p) + w[t]);
            q = to_single(q + volume);
        } else {
            p = to_single(static_cast<double>(p) + w[t] - w[t - 21]);
            q = to_single(q + volume - ws.total_volume[s - 21]);
        }
        ws.va_pct21[t] = q > 0 ? to_single(p / static_cast<double>(q) * 100.0) : 0.0f;
    }
    // The slopes read only finished percentages, so they run as a pass of their own,
    // which lets the days overlap.
    std::array<float, window_slots> s10{}, s3{}, s5{};
    for (int j = 10; j < window_slots; j += 4) {
        trend_slopes<4>(10, j, ws.va_pct21, s10);
        trend_slopes<4>(3, j, ws.va_pct21, s3);
        trend_slopes<4>(5, j, ws.va_pct21, s5);
    }
    for (int j = 10; j < window_slots; ++j) {
        const auto t = static_cast<size_t>(j);
        if (!priced[t]) continue;
        ws.va21_slope10[t] = s10[t];
        ws.va21_slope3[t] = s3[t];
        ws.va21_slope5[t] = s5[t];
    }
}

// The fixed 21-day stochastic: an extreme stays in use while its slot is i - 21 or
// later; a rescan covers the 21 slots i - 20 to i, and ties move it to the later day.
void stochastic21(Workspace& ws) {
    float high = ws.djia_high[window_offset], low = ws.djia_low[window_offset];
    int h = window_offset, l = window_offset;
    for (int i = window_offset; i < count; ++i) {
        const auto s = static_cast<size_t>(i);
        if (h < i - 21) {
            h = i - 20;
            high = ws.djia_high[static_cast<size_t>(h)];
            for (int k = i - 20; k <= i; ++k)
                if (ws.djia_high[static_cast<size_t>(k)] >= high) high = ws.djia_high[static_cast<size_t>(k)], h = k;
        } else if (ws.djia_high[s] >= high) {
            high = ws.djia_high[s];
            h = i;
        }
        if (l < i - 21) {
            l = i - 20;
            low = ws.djia_low[static_cast<size_t>(l)];
            for (int k = i - 20; k <= i; ++k)
                if (ws.djia_low[static_cast<size_t>(k)] <= low) low = ws.djia_low[static_cast<size_t>(k)], l = k;
        } else if (ws.djia_low[s] <= low) {
            low = ws.djia_low[s];
            l = i;
        }
        const double close = ws.djia_close[s];
        ws.stoch21[static_cast<size_t>(i - window_offset)] =
            high > low && close > low ? to_single((close - low) / (static_cast<double>(high) - low) * 100.0) : 0.0f;
    }
}

void on_balance_volume(Workspace& ws) {
    float o = 1000;
    for (int i = window_offset; i < count; ++i) {
        const auto s = static_cast<size_t>(i);
        const auto j = static_cast<size_t>(i - window_offset);
        if (ws.djia_close[s] > 0) {
            const double t = static_cast<double>(int64_t{ws.adv_volume[s]} + ws.dec_volume[s]);
            const double v = ws.djia_close[s - 1] < ws.djia_close[s]   ? t
                             : ws.djia_close[s - 1] > ws.djia_close[s] ? -t
                                                                       : 0.0;
            o = to_single(o + v / 1000.0);
        }
        ws.obv[j] = o;
    }
}

void money_flow14(Workspace& ws) { money_flow_indexes(ws, window_offset, 13, ws.mfi14); }

}  // namespace

void compute_base_series(Workspace& ws) {
    oscillators(ws);
    volume_accumulation(ws);
    stochastic21(ws);
    on_balance_volume(ws);
    money_flow14(ws);
}

void relative_strength(Workspace& ws) {
    constexpr auto base = static_cast<size_t>(window_offset + first_shown_slot);  // history slot 200
    const double djia_base = ws.djia_close[base];
    // A series whose own base close is 0 has no ratio to rebase to: it holds its
    // previous value like a day without a DJIA close.
    auto rebased = [&](const HistorySeries& close, WindowSeries& rs) {
        for (size_t i = base; i < history_slots; ++i) {
            const size_t j = i - window_offset;
            if (djia_base > 0 && ws.djia_close[i] > 0 && close[base] != 0)
                rs[j] = to_single((close[i] / static_cast<double>(ws.djia_close[i])) / (close[base] / djia_base) * 100.0 -
                                  100.0);
            else
                rs[j] = i == base ? 0.0f : rs[j - 1];
        }
    };
    rebased(ws.sp_close, ws.rs_sp);
    rebased(ws.nyse_close, ws.rs_nyse);
}
