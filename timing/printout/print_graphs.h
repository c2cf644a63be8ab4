// The seven graphs of the market timing chart, computed from the print loader's 264
// slots (slot 263 the last market day) and drawn into chart bitmaps.  The graphs show
// slots 26 to 263 (238 days); slot i is drawn at column 5 + 2 (i - 26).
//
//   graph  content                                   bands
//   0      DJIA bars, close ticks, average and bands 17
//   1      advance/decline oscillator histogram      11
//   2      advance/decline line                      11
//   3      Traders Index line                        11
//   4      21-day stochastic line                    11
//   5      volume accumulation percentage histogram  11
//   6      accumulation/distribution line           11
//
// Reals go to dot rows by truncation toward zero.  A scale whose range is zero never
// divides: a flat histogram draws only its zero line, a flat line lies on the middle
// dot row 44, and a line graph without a single value draws nothing.  A value left out
// of a line graph's range (a 0 of the advance/decline and accumulation lines) whose row
// falls outside the graph is not drawn.
#pragma once

#include "common/print/chart_bitmap.h"
#include "timing/series/workspace.h"

#include <array>

constexpr int print_graph_count = 7;
constexpr int first_printed_slot = 26;
constexpr int first_day_slot = 24;  // the date the axes start from

using PrintSeries = std::array<float, print_slots>;

// The working series of the printout (32-bit reals, one entry per slot).
struct PrintGraphs {
    PrintSeries price_average{}, breadth_osc{}, ad_line{}, traders_index{}, stochastic{}, va_pct{}, acc_dist{};
};

constexpr int print_graph_bands(int graph) { return graph == 0 ? 17 : 11; }
constexpr int print_column(int slot) { return 5 + 2 * (slot - first_printed_slot); }

void compute_print_graphs(const Workspace& ws, PrintGraphs& g);
// Clears the bitmap and draws graph 0 to 6.
void draw_print_graph(const Workspace& ws, const PrintGraphs& g, int graph, ChartBitmap& b);
