// Price and volume oscillators with the user's constants.
//
// Reads:   djia_high, djia_low, djia_close, adv_volume, dec_volume, total_volume,
//          volume_avg (history slots 0 to 345); stoch (window) for SK and SD; the
//          constants phase_short, phase_long, va_days, obv_days, stoch_days, sksd_days,
//          mfi_days, macd_short, macd_long, macd_signal_days, volosc_fast_pct,
//          volosc_slow_pct.
// Writes:  phase, va_pct, obv_pct, money_flow, macd, macd_signal, macdi, vol_osc
//          (window slots 20 to 165); stoch (window slots 0 to 165); stoch_sk (window
//          slots 10 to 165); stoch_sd, sk_minus_sd (window slots 20 to 165).
// First valid window slot: 20 (the sums of va_pct and obv_pct start n days before it
//          so that slot 20 covers exactly n days).
// Fixed weights: a period of n days smooths with 2 / (n + 1), except the short Phase
//          period of 10 days, which smooths with 0.18; the volume oscillator's
//          constants are percentages.
#include "timing/engine/oscillators.h"

#include "timing/engine/day_figures.h"
#include "timing/engine/series_math.h"

namespace {

constexpr int first_output = window_offset + first_shown_slot;  // history slot 200

size_t window(int i) { return static_cast<size_t>(i - window_offset); }

// The close's position in the day's range, -1 at the low to +1 at the high; 0 when
// the day has no range.
double range_position(const Workspace& ws, size_t i) {
    const double high = ws.djia_high[i], low = ws.djia_low[i], close = ws.djia_close[i];
    const double range = high - low;
    return range > 0 ? (2 * close - high - low) / range : 0.0;
}

}  // namespace

void compute_phase(Workspace& ws, const IndicatorConstants& k) {
    const int short_days = constant_or_default(k, constant::phase_short);
    const double a1 = short_days == 10 ? 0.18 : ema_weight(short_days);
    const double a2 = ema_weight(constant_or_default(k, constant::phase_long));
    const HistorySeries& close = ws.djia_close;
    float e1 = close[1], e2 = close[1];
    int i = 1;
    // Leading days without data: the averages wait for the first close; the walk ends
    // at the last slot when no day has data.
    for (; i < history_slots && !(close[static_cast<size_t>(i)] > 0); ++i) {
        const auto s = static_cast<size_t>(i);
        e1 = e2 = i + 1 < history_slots ? close[s + 1] : close[s];
        if (i >= first_output) ws.phase[window(i)] = 0;
    }
    for (; i < history_slots; ++i) {
        const double c = close[static_cast<size_t>(i)];
        if (!(c > 0)) continue;
        e1 = to_single(a1 * c + (1 - a1) * e1);
        e2 = to_single(a2 * c + (1 - a2) * e2);
        if (i >= first_output) ws.phase[window(i)] = to_single((static_cast<double>(e1) / e2 - 1.0) * 100.0);
    }
}

void compute_va_pct(Workspace& ws, const IndicatorConstants& k) {
    const int n = constant_or_default(k, constant::va_days);
    std::array<float, history_slots> w{};
    float p = 0, q = 0;
    for (int i = first_output + 1 - n; i < history_slots; ++i) {
        const auto s = static_cast<size_t>(i);
        w[s] = 0;
        if (!(ws.djia_high[s] > 0) || !(ws.djia_low[s] > 0)) continue;
        const double volume = ws.total_volume[s];
        w[s] = to_single(volume * range_position(ws, s));
        if (i <= first_output) {
            p = to_single(static_cast<double>(p) + w[s]);
            q = to_single(q + volume);
        } else {
            const auto old = s - static_cast<size_t>(n);
            p = to_single(static_cast<double>(p) + w[s] - w[old]);
            q = to_single(q + volume - ws.total_volume[old]);
        }
        if (i >= first_output) ws.va_pct[window(i)] = q > 0 ? to_single(p / static_cast<double>(q) * 100.0) : 0.0f;
    }
}

void compute_obv_pct(Workspace& ws, const IndicatorConstants& k) {
    const int n = constant_or_default(k, constant::obv_days);
    std::array<float, history_slots> o{};
    // The volume sum starts at 1, not 0: the percentage is defined from the first day.
    float sum = 0, q = 1;
    auto volume = [&](size_t s) { return static_cast<double>(int64_t{ws.adv_volume[s]} + ws.dec_volume[s]); };
    for (int i = first_output + 1 - n; i < history_slots; ++i) {
        const auto s = static_cast<size_t>(i);
        if (!(ws.djia_close[s] > 0)) {
            o[s] = 0;
            if (i >= first_output) ws.obv_pct[window(i)] = 0;
            continue;
        }
        const double t = volume(s);
        const double v = ws.djia_close[s - 1] < ws.djia_close[s]   ? t / 1000.0
                         : ws.djia_close[s - 1] > ws.djia_close[s] ? -t / 1000.0
                                                                   : 0.0;
        o[s] = to_single(v);
        if (i <= first_output) {
            sum = to_single(sum + v);
            q = to_single(q + t);
        } else {
            const auto old = s - static_cast<size_t>(n);
            sum = to_single(static_cast<double>(sum) - o[old] + v);
            q = to_single(q + t - volume(old));
        }
        if (i >= first_output)
            ws.obv_pct[window(i)] = q == 0 ? 0.0f : to_single(static_cast<double>(sum) * 1000.0 / q * 100.0);
    }
}

void compute_stoch(Workspace& ws, const IndicatorConstants& k) {
    const int n = constant_or_default(k, constant::stoch_days);
    // An extreme stays in use while its slot is i - n or later (n + 1 slots); a rescan
    // covers the n slots i - n + 1 .. i, and ties move it to the later day.
    float high = ws.djia_high[window_offset - 1], low = ws.djia_low[window_offset - 1];
    int h = window_offset - 1, l = window_offset - 1;
    for (int i = window_offset; i < history_slots; ++i) {
        const auto s = static_cast<size_t>(i);
        if (h < i - n) {
            const int from = i - n + 1;
            h = from;
            high = ws.djia_high[static_cast<size_t>(from)];
            for (int m = from; m <= i; ++m)
                if (ws.djia_high[static_cast<size_t>(m)] >= high) high = ws.djia_high[static_cast<size_t>(m)], h = m;
        } else if (ws.djia_high[s] >= high) {
            high = ws.djia_high[s];
            h = i;
        }
        if (l < i - n) {
            const int from = i - n + 1;
            l = from;
            low = ws.djia_low[static_cast<size_t>(from)];
            for (int m = from; m <= i; ++m)
                if (ws.djia_low[static_cast<size_t>(m)] <= low) low = ws.djia_low[static_cast<size_t>(m)], l = m;
        } else if (ws.djia_low[s] <= low) {
            low = ws.djia_low[s];
            l = i;
        }
        const double close = ws.djia_close[s];
        ws.stoch[window(i)] =
            high > low && close > low ? to_single((close - low) / (static_cast<double>(high) - low) * 100.0) : 0.0f;
    }
}

void compute_sk_sd(Workspace& ws, const IndicatorConstants& k) {
    const int m = constant_or_default(k, constant::sksd_days);  // 1 to 10: every slot read exists
    const auto lag = static_cast<size_t>(m);
    float s = 0;
    for (size_t j = 10 - lag; j < 10; ++j) s = to_single(static_cast<double>(s) + ws.stoch[j]);
    for (size_t j = 10; j < window_slots; ++j) {
        s = to_single(static_cast<double>(s) + ws.stoch[j] - ws.stoch[j - lag]);
        ws.stoch_sk[j] = to_single(static_cast<double>(s) / m);
    }
    float t = 0;
    for (size_t j = 20 - lag; j < 20; ++j) t = to_single(static_cast<double>(t) + ws.stoch_sk[j]);
    for (size_t j = 20; j < window_slots; ++j) {
        t = to_single(static_cast<double>(t) + ws.stoch_sk[j] - ws.stoch_sk[j - lag]);
        ws.stoch_sd[j] = to_single(static_cast<double>(t) / m);
        ws.sk_minus_sd[j] = to_single(static_cast<double>(ws.stoch_sk[j]) - ws.stoch_sd[j]);
    }
}

void compute_money_flow(Workspace& ws, const IndicatorConstants& k) {
    const int n = constant_or_default(k, constant::mfi_days);  // n + 1 days
    derive_money_flow(ws, first_output - n);
    money_flow_indexes(ws.figures, first_output, n, ws.money_flow);
}

void compute_macd(Workspace& ws, const IndicatorConstants& k) {
    const double a1 = ema_weight(constant_or_default(k, constant::macd_short));
    const double a2 = ema_weight(constant_or_default(k, constant::macd_long));
    const double a3 = ema_weight(constant_or_default(k, constant::macd_signal_days));
    float e1 = ws.djia_close[0], e2 = ws.djia_close[0], g = 0;
    for (int i = 1; i < history_slots; ++i) {
        const double c = ws.djia_close[static_cast<size_t>(i)];  // days without data included
        e1 = to_single(a1 * c + (1 - a1) * e1);
        e2 = to_single(a2 * c + (1 - a2) * e2);
        const float m = to_single(static_cast<double>(e1) - e2);
        g = to_single((1 - a3) * g + a3 * m);
        if (i >= first_output) {
            const size_t j = window(i);
            ws.macd[j] = m;
            ws.macd_signal[j] = g;
            ws.macdi[j] = to_single(static_cast<double>(m) - g);
        }
    }
}

void compute_vol_osc(Workspace& ws, const IndicatorConstants& k) {
    const double a = constant_or_default(k, constant::volosc_fast_pct) / 100.0;
    const double b = constant_or_default(k, constant::volosc_slow_pct) / 100.0;
    float e1 = 0, e2 = 0;
    for (int i = 0; i < history_slots; ++i) {
        const auto s = static_cast<size_t>(i);
        if (i >= first_output) ws.vol_osc[window(i)] = 0;
        if (!(ws.djia_high[s] > 0) || !(ws.djia_low[s] > 0)) continue;  // the averages stand still
        const double volume = ws.total_volume[s];
        const double average = ws.volume_avg[s];
        const double v = volume > 0 && average > 0 ? volume / average : 0.0;
        if (i == 0) {
            e1 = e2 = to_single(v);
            continue;
        }
        e1 = to_single((1 - a) * e1 + a * v);
        e2 = to_single((1 - b) * e2 + b * v);
        if (i >= first_output) ws.vol_osc[window(i)] = to_single((static_cast<double>(e1) - e2) * 100.0);
    }
}
