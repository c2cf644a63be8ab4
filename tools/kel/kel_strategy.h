// kel backtest --strategy: what following the expert ratings would have done to one's
// money, beside buying the index and holding it.  A pure simulation over the rated days
// of a backtest run, and the figures, the year table and the threshold grid drawn from it.
//
// The rules, exact (the documentation and the tests rely on every line):
// - Rows are the rated days in date order; each is a day with data.  r_t = close_t /
//   close_(t-1) - 1 for t >= 1; row 0 has no return.  Closes are taken to the cent, as
//   the history keeps them.
// - The decision after day E's rating (whole percentages, as the screen shows them):
//   up >= enter gives 1 (invested), else down >= exit gives 0 (cash) or -1 (short with
//   go_short), else the decision of the day before; before the first row it is 0.
// - The position held over r_t is d_(t-2): decided after E, traded at the close of E+1,
//   earning from E+2 on.  With same_close it is d_(t-1).
// - Equity starts at 1.0.  When position_t differs from position_(t-1) the trade is made
//   at close t-1: equity_(t-1) is multiplied by 1 - |position_t - position_(t-1)| x
//   cost_bps / 10000.  Then equity_t = equity_(t-1) x (1 + position_t x (r_t + y) +
//   [position_t = 0] x cash_rate / 100 / 252) with y = dividend_yield / 100 / 252: a
//   long position receives the yield, a short one pays it, cash neither.
// - Buy-and-hold: position 1 on every row, no costs.
// - drawdown_t = equity_t / max(equity_0..equity_t) - 1, in percent.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct StrategyOptions {
    int enter = 90;               // up rating, percent, that puts the strategy in the market
    int exit = 90;                // down rating, percent, that takes it out
    bool go_short = false;        // out means short instead of cash
    bool same_close = false;      // trade at the rating day's own close (looks ahead)
    double cost_bps = 5;          // of equity per unit of position change
    double cash_rate = 0;         // percent a year, earned on days in cash
    double dividend_yield = 0;    // percent a year, added to the index's return; 0: price basis
};

// A rated day as the strategy sees it.
struct StrategyDay {
    int16_t date = 0;
    double close = 0;             // the charted index, to the cent
    int up = 0, down = 0;         // the ratings as the screen shows them
};

struct StrategyRow {
    int16_t date = 0;
    double close = 0;
    int up = 0, down = 0;
    int decision = 0;             // d_t, taken after this day's rating
    int position = 0;             // held over r_t
    double strategy = 1;          // equity at this close, after any trade made at it
    double buy_and_hold = 1;
    double drawdown = 0;          // percent, 0 or negative
};

// Every percentage is in percent; NaN where a figure has no value (no return, no
// spread, no losing period, ...).
struct Drawdown {
    double percent = 0;           // the deepest drawdown, 0 or negative
    int16_t peak = 0;             // the last close at the running maximum before the trough
    int16_t trough = 0;
    int16_t recovery = 0;         // the first close back at the peak's equity, when recovered
    bool recovered = false;
    int days = 0;                 // calendar days from peak to recovery (or to the last row)
};

struct YearReturn {
    int year = 0;
    double strategy = 0, buy_and_hold = 0;  // percent
    int16_t first = 0, last = 0;            // the year's first and last row
};

struct SideFigures {
    double total_return = 0;
    double cagr = 0;              // over calendar days / 365.25
    double volatility = 0;        // sample standard deviation of daily returns x sqrt(252)
    double sharpe = 0;            // (mean daily return - cash rate / 252) / sd x sqrt(252)
    double sortino = 0;           // the same over the downside deviation below the cash rate
    Drawdown max_drawdown;
    double calmar = 0;            // cagr / |max drawdown|
    double exposure = 0;          // share of the days with a return held in the market
    int switches = 0;             // changes of position
    int best_year = 0, worst_year = 0;
    double best_year_return = 0, worst_year_return = 0;
};

struct PeriodFigures {
    int count = 0;                // spells of one position other than cash
    double win_rate = 0;          // share of the spells that gained
    double average_gain = 0;      // mean return of the spells that gained
    double average_loss = 0;      // mean return of the spells that lost (negative)
};

struct StrategyResult {
    std::vector<StrategyRow> rows;
    SideFigures strategy, buy_and_hold;
    double switches_per_year = 0;
    PeriodFigures periods;
    double profit_factor = 0;     // summed gains of the spells / summed losses
    std::vector<YearReturn> years;
};

// The simulation and all its figures.  An empty list of days gives an empty result.
StrategyResult run_strategy(const std::vector<StrategyDay>& days, const StrategyOptions& options);

// --grid: enter = exit = 50, 55, ... 95, every other option as given.
constexpr int grid_first_threshold = 50, grid_last_threshold = 95, grid_step = 5;

struct GridRow {
    int threshold = 0;
    double cagr = 0, max_drawdown = 0, exposure = 0;
    int switches = 0;
};

struct GridVerdict {
    int best = 0;                 // the threshold of the highest CAGR (the lowest on a tie)
    double excess = 0;            // its CAGR less buy-and-hold's, percentage points
    bool beats_holding = false;   // excess > 0
    // Every neighbour (5 below, 5 above, where there is one) has a CAGR lower than the
    // best's by more than half of its excess: an isolated optimum, not a robust one.
    bool isolated = false;
};

std::vector<GridRow> run_strategy_grid(const std::vector<StrategyDay>& days, const StrategyOptions& options);
GridVerdict judge_grid(const std::vector<GridRow>& grid, double holding_cagr);

// What the writers say about the run beyond the simulation's own options.
struct StrategyReport {
    std::string index_name;       // "djia", "nyse", "sp"
    std::string index_title;      // "DJIA", "NYSE Composite", "S&P 500"
    std::string data_folder, sysparms;
    std::string from_option, to_option;   // the dates as given (YYYY-MM-DD), empty: none
    std::string equity_csv, chart;        // file names as given, empty: none
    bool grid = false;
};

// The header, the figures side by side, the year table and (with a grid) the threshold
// table; the same as one JSON document; one CSV row per day.  false when the output
// could not be written.
bool write_strategy_table(const StrategyResult& r, const StrategyOptions& o, const StrategyReport& report,
                          const std::vector<GridRow>& grid, std::FILE* out);
bool write_strategy_json(const StrategyResult& r, const StrategyOptions& o, const StrategyReport& report,
                         const std::vector<GridRow>& grid, std::FILE* out);
bool write_strategy_csv(const StrategyResult& r, std::FILE* out);

// "price index, dividends not counted" or "price index + 2 % dividend yield": the basis
// both the header and the chart name.
std::string strategy_basis_text(const StrategyOptions& o);
// An option's number as the user would write it: 5, 2.5, -0.25.
std::string option_number(double v);
