// One market timing chart printout, timed: the seven graphs computed and drawn from a
// loaded period, and the whole chart from the load to the last byte for each printer
// kind, sent to a port whose sink is /dev/null.
#include "bench/bench_history.h"
#include "common/host/printer_port.h"
#include "common/print/chart_bitmap.h"
#include "common/print/printer.h"
#include "common/program_settings.h"
#include "timing/history_loader.h"
#include "timing/printout/print_graphs.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <span>
#include <string>

namespace {

constexpr int16_t end_date = 16437;  // 12/31/2024

// A synthetic history of two years, named by the data path; the printer port writes to
// /dev/null.
BenchHistory& history() {
    static BenchHistory h("qor-print-bench-history", 15707, end_date, 15706);  // 01/02/2023 on
    program().parameters.data_path = h.folder + "\\";
    ::setenv("QOR_LPT1", "/dev/null", 1);
    return h;
}

// The computation of one chart: the working series and the seven bitmaps.
void BM_PrintGraphs(benchmark::State& state) {
    history();
    auto ws = std::make_unique<Workspace>();
    auto g = std::make_unique<PrintGraphs>();
    auto b = std::make_unique<ChartBitmap>();
    if (load_print_history(*ws, end_date) != load_ok) state.SkipWithError("the load failed");
    for (auto _ : state) {
        compute_print_graphs(*ws, *g);
        for (int graph = 0; graph < print_graph_count; ++graph) {
            draw_print_graph(*ws, *g, graph, *b);
            benchmark::DoNotOptimize(b->column.data());
        }
    }
}
BENCHMARK(BM_PrintGraphs)->Unit(benchmark::kMicrosecond);

// Load, compute and send the graphs with their axes and month letters (the screen and
// the keyboard left out).
void BM_PrintChartStream(benchmark::State& state) {
    static const char* codes[] = {"HPL", "HPD", "P24", "OTH"};
    history();
    program().parameters.printer_code = codes[state.range(0)];
    state.SetLabel(codes[state.range(0)]);
    auto ws = std::make_unique<Workspace>();
    auto g = std::make_unique<PrintGraphs>();
    auto b = std::make_unique<ChartBitmap>();
    for (auto _ : state) {
        if (load_print_history(*ws, end_date) != load_ok) state.SkipWithError("the load failed");
        compute_print_graphs(*ws, *g);
        int section_counter = 0;
        const std::span<const int16_t> dates(ws->day_date.data(), print_slots);
        for (int graph = 0; graph < print_graph_count; ++graph) {
            draw_print_graph(*ws, *g, graph, *b);
            print_chart(*b, ws->day_date[first_day_slot], print_graph_bands(graph), ws->chart_close[print_slots - 1],
                        section_counter);
            if (graph == 0 || graph == 6) print_month_letters(ws->day_date[first_day_slot], dates);
        }
        printer_ff();
        host_printer_status(0);  // the last bytes out of the port's buffer
    }
    host_printer_close_all();
}
BENCHMARK(BM_PrintChartStream)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

}  // namespace
