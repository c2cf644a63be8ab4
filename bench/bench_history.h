// What the benchmarks share: a synthetic history in a scratch folder, and the module's
// settings for a run of the market timing screen on it.
#pragma once

#include "common/files/history_file.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// The synthetic trading days from..to (seed 1) written as folder NAME under the system's
// temporary directory, with the given first date (0: the day before the first trading
// day); removed when the object goes.  Quiet: every day the same, so that nothing moves
// and no rule fires.
struct BenchHistory {
    std::string folder;
    std::vector<std::pair<int16_t, DayRecord>> days;
    BenchHistory(const char* name, int16_t from, int16_t to, int16_t first_date = 0, bool quiet = false);
    ~BenchHistory();
    BenchHistory(const BenchHistory&) = delete;
    BenchHistory& operator=(const BenchHistory&) = delete;
};

// A fresh display named display_name (registered by the caller), fresh graphics and
// parameters, and the start-up settings of function 5 on board 5 in colour, its data
// path the folder and its end date the one given.
void prepare_screen_run(const char* display_name, const std::string& folder, int16_t end_date);
