// kel tomorrow, timed as the command runs: the read of the demo installation's history
// (12/22/2023 to 12/21/2026), the breadth levels from the end date's window, and the 45
// cells, each a load of 346 days from memory with the cell's day appended, the analysis,
// the indicators and the rating of that day, on one worker and on one per processor;
// then the table written out.  items_per_second counts cells.
#include "tools/kel/kel_dates.h"
#include "tools/kel/kel_demo.h"
#include "tools/kel/kel_tomorrow.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

namespace {

struct DemoHistory {
    std::string folder = (std::filesystem::temp_directory_path() / "qor-bench-tomorrow").string();
    DemoHistory() {
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        DemoOptions options;
        options.data_folder = folder;
        if (!day_of_date(2023, 12, 22, &options.from) || !day_of_date(2026, 12, 21, &options.to)) std::abort();
        std::string error, path;
        int days = 0;
        if (run_demo(options, &error, &days, &path) != 0) std::abort();
    }
    ~DemoHistory() { std::filesystem::remove_all(folder); }
};

const DemoHistory& demo_history() {
    static const DemoHistory h;
    return h;
}

void BM_Tomorrow(benchmark::State& state) {
    TomorrowOptions options;
    options.data_folder = demo_history().folder;
    options.jobs = static_cast<int>(state.range(0));
    std::FILE* out = std::fopen("/dev/null", "w");
    if (out == nullptr) std::abort();
    TomorrowGrid grid;
    std::string error;
    for (auto _ : state) {
        if (!run_tomorrow(options, &grid, &error)) state.SkipWithError(error.c_str());
        if (!write_tomorrow_table(grid, out)) state.SkipWithError("the table could not be written");
        benchmark::DoNotOptimize(grid.cells.data());
    }
    std::fclose(out);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(grid.cells.size()));
}
BENCHMARK(BM_Tomorrow)
    ->Arg(1)
    ->Arg(std::max(1, static_cast<int>(std::thread::hardware_concurrency())))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
