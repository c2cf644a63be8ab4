// kel demo: a synthetic market history for demonstrations and tests.  The figures are
// invented by a small model, not taken from any market: a DJIA-like index that moves
// between trending, choppy, falling and volatile regimes around a path of levels
// plausible for its era; the NYSE Composite and the S&P 500 following it with their own
// small drifts; intraday ranges from each day's volatility; advancing, declining and
// unchanged issues and their volumes from each day's move; new highs and new lows from
// the distance to the 52-week extremes.  Weekends and the exchange holidays of each
// year have no data.
//
// The same seed gives the same market on the same day on every run and every machine:
// the random numbers come from our own generator and every step is plain IEEE
// arithmetic (no library distributions and no transcendental functions).
#pragma once

#include "common/files/history_file.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// The earliest and latest days the model covers (01/02/1980 is the first that can be
// asked for; the model runs from 1975 so that averages and extremes are warm by then).
constexpr int16_t demo_first_day = 2;      // 01/02/1980
constexpr int16_t demo_last_day = 32767;   // 09/16/2069

// The trading days from..to with their synthetic records, oldest first.
std::vector<std::pair<int16_t, DayRecord>> synthetic_history(int16_t from, int16_t to, uint64_t seed);

// True for a weekday that is no exchange holiday.
bool demo_trading_day(int16_t day);

struct DemoOptions {
    std::string data_folder;
    int16_t from = 0, to = 0;
    uint64_t seed = 1;
    bool replace = false;  // an existing KEL.HST is replaced rather than refused
};

// Writes the synthetic history as the folder's KEL.HST: its first date is the weekday
// before the first trading day.  0, or 1 with error set.
int run_demo(const DemoOptions& options, std::string* error, int* days_written, std::string* path);
