// kel backtest: the expert ratings over a whole history, beside what the charted index
// did afterwards.  For every trading day E of the period the 346 days ending at E are
// loaded and analysed exactly as kel analyse (and the market timing screen) does for end
// date E, and day 165 (E itself) is rated; its forward return over each horizon N is
// the change of the charted index's close from E to the N-th day with data after E, in
// percent.
//
// The history is read once, read-only, into memory; the file is never changed, whatever
// the period.  The end dates are split over worker threads, each with a workspace of its
// own; the days come back in date order, so every output is the same for any number of
// workers.
#pragma once

#include "tools/kel/kel_analyse.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

struct BacktestOptions {
    std::string data_folder;
    int16_t from = 0;            // first end date; 0: the 346th day with data
    int16_t to = 0;              // last end date; 0: the history's last day with data
    int index = 2;               // 0 NYSE Composite, 1 S&P 500, 2 DJIA
    std::vector<int> horizons = {5, 10, 21};
    std::string sysparms;        // parameter file with the holidays; empty: none
    int jobs = 1;                // worker threads, 1 or more
};

constexpr int backtest_horizons_max = 16;
constexpr int backtest_horizon_max = 2000;  // trading days

struct BacktestDay {
    int16_t date = 0;
    float close = 0;             // the charted index's close on E
    float up = 0, down = 0;      // the ratings of E
    std::vector<int16_t> fired;  // message numbers of the rules that fired (120: none)
    std::vector<double> returns; // per horizon, percent; NaN when the history ends first
};

struct BacktestRun {
    int16_t first_date = 0, last_date = 0;  // of the history
    std::vector<BacktestDay> days;          // date order
};

// The figures of a group of days for one horizon.  Hit rate: the share of the group's
// days with a return whose return has the sign the group stands for; base rate: the share
// of all days with a return having that same sign (for a rule, whose days lean either
// way, the mean of the base rates of its days' signs).
struct HorizonFigures {
    int returns = 0;             // days with a return at this horizon
    double mean = 0, median = 0; // percent; NaN without returns
    double hit_rate = 0, base_rate = 0;  // percent; NaN without returns
};

struct GroupFigures {
    std::string name;            // "up ≥ 90", "up 0-9", ..., "all days", "rule 12"
    int message = 0;             // for a rule's row, its message number; 0 otherwise
    int days = 0;
    std::vector<HorizonFigures> horizons;
};

struct BacktestSummary {
    std::vector<GroupFigures> groups;  // up ≥ 90, down ≥ 90, the up and down deciles, all days
    std::vector<GroupFigures> rules;   // every message that fired, by number
};

// Runs the backtest.  progress, when given, is called now and then from the calling
// thread with the days done and the days in all.  false with error set when the folder,
// the parameter file or the history cannot be used, or the period holds no trading day.
bool run_backtest(const BacktestOptions& options, BacktestRun* run, std::string* error,
                  const std::function<void(long done, long total)>& progress = {});

BacktestSummary summarise_backtest(const BacktestRun& run, const std::vector<int>& horizons);

// The summary as a table, the same as one JSON document, and one CSV row per day.
// false when the output could not be written.
bool write_backtest_table(const BacktestRun& run, const BacktestSummary& s, const BacktestOptions& options,
                          std::FILE* out);
bool write_backtest_json(const BacktestRun& run, const BacktestSummary& s, const BacktestOptions& options,
                         std::FILE* out);
bool write_backtest_csv(const BacktestRun& run, const BacktestOptions& options, std::FILE* out);

// "djia", "nyse", "sp" for index 2, 0, 1, and their names in titles: "DJIA",
// "NYSE Composite", "S&P 500".
const char* backtest_index_name(int index);
const char* backtest_index_title(int index);
