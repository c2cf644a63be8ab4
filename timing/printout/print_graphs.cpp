#include "timing/printout/print_graphs.h"

#include "timing/engine/series_math.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

constexpr int last_slot = print_slots - 1;
constexpr int zero_row = 44;  // the zero line of the histograms, the middle of 88 rows
constexpr int line_rows = 88;

// A dot row of a real: truncation toward zero, saturating far outside the bitmap.
int to_row(double v) { return truncate_i16(v); }

size_t at(int i) { return static_cast<size_t>(i); }

// The price graph: bars from high to low, a tick at the close, the smoothed close and
// its bands 3.5 % above and below.
void draw_price(const Workspace& ws, const PrintGraphs& g, ChartBitmap& b) {
    const double low = ws.chart_floor;
    double scale = (ws.chart_ceiling - ws.chart_floor) / 136.0;
    if (!(scale > 0)) scale = 1.0 / 136.0;  // the loader never gives a zero range
    const auto row = [&](double v) { return 136 - to_row((v - low) / scale); };
    const auto average_row = [&](double v) { return 136 - to_row((v - low) / scale + 0.5); };
    for (int i = first_printed_slot; i <= last_slot; ++i) {
        if (ws.chart_close[at(i)] <= 0) continue;
        const int x = print_column(i);
        chart_bar(b, row(ws.chart_high[at(i)]), row(ws.chart_low[at(i)]), x);
        chart_tick(b, row(ws.chart_close[at(i)]), x);
        chart_point(b, average_row(g.price_average[at(i)]), x);
    }
    for (int i = first_printed_slot; i <= last_slot; ++i) {
        const int x = print_column(i);
        chart_point(b, average_row(1.035 * g.price_average[at(i)]), x);
        chart_point(b, average_row(0.965 * g.price_average[at(i)]), x);
    }
}

// A histogram about dot row 44, scaled to the largest magnitude shown.
void draw_histogram(const PrintSeries& v, ChartBitmap& b) {
    double m = 0;
    for (int i = first_printed_slot; i <= last_slot; ++i) m = std::max(m, std::fabs(static_cast<double>(v[at(i)])));
    for (int i = first_printed_slot; i <= last_slot; ++i) {
        const int x = print_column(i);
        const int y = m > 0 ? zero_row - to_row(v[at(i)] / m * 44 + 0.5) : zero_row;
        if (y < zero_row) chart_bar(b, y, zero_row - 1, x);
        if (y > zero_row) chart_bar(b, zero_row + 1, y, x);
        chart_dot(b, zero_row, x);
    }
}

// A line from slot to slot: each day a bar from the previous day's row to its own, and
// the next column holding exactly the day's dot.  rows[i] empty: the day is not drawn.
void draw_line(const std::array<std::optional<int>, print_slots>& rows, ChartBitmap& b) {
    std::optional<int> previous;
    for (int i = first_printed_slot; i <= last_slot; ++i) {
        if (!rows[at(i)]) continue;
        const int y = *rows[at(i)];
        const int x = print_column(i);
        if (!previous) chart_bar(b, y, y, x);
        else chart_bar(b, std::min(*previous, y), std::max(*previous, y), x);
        chart_tick(b, y, x + 2);  // column x + 1; dropped past the last column
        previous = y;
    }
}

// The automatic scale: highest to lowest value shown, zeros left out.
void draw_auto_line(const PrintSeries& v, ChartBitmap& b) {
    std::optional<double> top, bottom;
    for (int i = first_printed_slot; i <= last_slot; ++i) {
        const double value = v[at(i)];
        if (value == 0) continue;
        top = top ? std::max(*top, value) : value;
        bottom = bottom ? std::min(*bottom, value) : value;
    }
    std::array<std::optional<int>, print_slots> rows{};
    if (!top) {
        draw_line(rows, b);
        return;
    }
    const double scale = (*top - *bottom) / line_rows;
    for (int i = first_printed_slot; i <= last_slot; ++i) {
        const double value = v[at(i)];
        int y;
        if (scale > 0) y = to_row(0.5 + (*top - value) / scale);
        else y = value == *top ? zero_row : (value > *top ? -1 : line_rows + 1);  // a flat line
        // A zero is no value of the line's range; one that falls outside the graph is
        // not drawn (a period that starts before the history does).
        if (value == 0 && (y < 1 || y > line_rows)) continue;
        rows[at(i)] = y;
    }
    draw_line(rows, b);
}

void draw_fixed_line(const PrintSeries& v, double top, double units_per_row, ChartBitmap& b) {
    std::array<std::optional<int>, print_slots> rows{};
    for (int i = first_printed_slot; i <= last_slot; ++i) rows[at(i)] = to_row(0.5 + (top - v[at(i)]) / units_per_row);
    draw_line(rows, b);
}

void reference_line(ChartBitmap& b, int y) {
    for (int x = 4; x <= 478; x += 2) chart_dot(b, y, x);
}

}  // namespace

void compute_print_graphs(const Workspace& ws, PrintGraphs& g) {
    // Price average: from the first shown slot with a close, smoothed with 0.071.
    g.price_average.fill(0);
    {
        double average = 0;
        bool started = false;
        for (int i = first_printed_slot; i <= last_slot; ++i) {
            const double close = ws.chart_close[at(i)];
            if (close > 0) {
                if (!started) average = close;
                started = true;
                average = to_single(0.929 * average + 0.071 * close);
            }
            g.price_average[at(i)] = static_cast<float>(average);
        }
    }
    // Breadth oscillator and advance/decline line.
    {
        double fast = 0, slow = 0, line = 0;
        for (int i = 0; i <= last_slot; ++i) {
            const double d = ws.advances[at(i)] - ws.declines[at(i)];
            fast = to_single(0.9 * fast + 0.1 * d);
            slow = to_single(0.95 * slow + 0.05 * d);
            g.breadth_osc[at(i)] = to_single(fast - slow);
            line += d;
            g.ad_line[at(i)] = to_single(line);
        }
    }
    // Traders Index: a day without declines, declining volume or advancing volume has no
    // index of its own and keeps the previous value, as the engine's does.
    {
        double s = 1.0;
        g.traders_index[0] = 100;
        for (int i = 1; i <= last_slot; ++i) {
            const double adv_volume = ws.adv_volume[at(i)] / 1000.0;
            const double dec_volume = ws.dec_volume[at(i)] / 1000.0;
            double raw = s;
            if (ws.declines[at(i)] > 0 && dec_volume > 0 && adv_volume > 0)
                raw = (static_cast<double>(ws.advances[at(i)]) / ws.declines[at(i)]) / (adv_volume / dec_volume);
            s = to_single(0.18 * raw + 0.82 * s);
            g.traders_index[at(i)] = to_single(std::clamp(100 * s, 75.0, 120.0));
        }
    }
    // 21-day stochastic with the remembered highest high and lowest low.
    {
        double highest = ws.chart_high[0], lowest = ws.chart_low[0];
        int highest_slot = 0, lowest_slot = 0;
        g.stochastic[0] = 0;
        for (int i = 1; i <= last_slot; ++i) {
            const double high = ws.chart_high[at(i)], low = ws.chart_low[at(i)];
            if (highest_slot < i - 21) {
                highest_slot = i - 20;
                highest = ws.chart_high[at(i - 20)];
                for (int k = i - 19; k <= i; ++k)
                    if (ws.chart_high[at(k)] >= highest) {
                        highest = ws.chart_high[at(k)];
                        highest_slot = k;
                    }
            } else if (high >= highest) {
                highest = high;
                highest_slot = i;
            }
            if (lowest_slot < i - 21) {
                lowest_slot = i - 20;
                lowest = ws.chart_low[at(i - 20)];
                for (int k = i - 19; k <= i; ++k)
                    if (ws.chart_low[at(k)] <= lowest) {
                        lowest = ws.chart_low[at(k)];
                        lowest_slot = k;
                    }
            } else if (low <= lowest) {
                lowest = low;
                lowest_slot = i;
            }
            g.stochastic[at(i)] =
                highest > lowest ? to_single((ws.chart_close[at(i)] - lowest) / (highest - lowest) * 100) : 0.0f;
        }
    }
    // Volume accumulation percentage and the accumulation/distribution line.  The 21-day
    // sums cover 21 slots and take back exactly what a day put in: nothing for a day
    // without prices.
    {
        std::array<double, print_slots> flow_in{}, volume_in{};
        double level = ws.total_volume[0] / 1000.0, flow_sum = 0, volume_sum = 0;
        for (int i = 0; i <= last_slot; ++i) {
            float pct = 0;
            const double high = ws.chart_high[at(i)], low = ws.chart_low[at(i)], close = ws.chart_close[at(i)];
            if (high > 0 && low > 0) {
                const double location = high - low > 0 ? (2 * close - low - high) / (high - low) : 0;
                const double volume = ws.total_volume[at(i)];
                const double flow = volume * location;
                level = to_single(level + flow / 1000);
                flow_in[at(i)] = flow;
                volume_in[at(i)] = volume;
                flow_sum += flow;
                volume_sum += volume;
            }
            if (i > 20) {
                flow_sum -= flow_in[at(i - 21)];
                volume_sum -= volume_in[at(i - 21)];
            }
            if (high > 0 && low > 0) {
                pct = volume_sum > 0 ? to_single(flow_sum / volume_sum * 100) : 0.0f;
            }
            g.acc_dist[at(i)] = to_single(level);
            g.va_pct[at(i)] = pct;
        }
    }
}

void draw_print_graph(const Workspace& ws, const PrintGraphs& g, int graph, ChartBitmap& b) {
    chart_clear(b);
    switch (graph) {
        case 0: draw_price(ws, g, b); break;
        case 1: draw_histogram(g.breadth_osc, b); break;
        case 2: draw_auto_line(g.ad_line, b); break;
        case 3:
            draw_fixed_line(g.traders_index, 120, 45.0 / 88.0, b);
            reference_line(b, 2);
            break;
        case 4:
            draw_fixed_line(g.stochastic, 100, 1.1363636, b);
            reference_line(b, 18);
            reference_line(b, 71);
            break;
        case 5: draw_histogram(g.va_pct, b); break;
        case 6: draw_auto_line(g.acc_dist, b); break;
        default: break;
    }
}
