/*
 * Backtests a timing rule on daily ratings against holding the index, and writes the outcome as a
 * table, JSON or CSV. run_strategy turns each day's ratings into a decision, delays it into a
 * position, compounds equity from close to close, and then derives risk figures, spells and
 * calendar years from the finished rows. run_strategy_grid repeats this over a range of
 * thresholds, and judge_grid weighs the best of them against holding. Days must come oldest first,
 * since decisions, drawdowns and years carry state forward. A ratio without a usable divisor is
 * NaN, and the table and JSON writers need at least one row.
 */
#include "tools/kel/kel_strategy.h"

#include "tools/kel/kel_dates.h"
#include "tools/kel/kel_text.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Marks a figure that cannot be worked out. Every ordered comparison with NaN is false, so tests
// such as sd > 0 also turn away a missing input.
constexpr double no_value = std::numeric_limits<double>::quiet_NaN();
// Daily rates and volatility are scaled by trading days, while the span of a run is measured in
// calendar days with days_per_year.
constexpr double trading_days_per_year = 252;
constexpr double days_per_year = 365.25;

// The position wanted after day d: 1 long, 0 cash, -1 short. The up rating is tested first, so a
// day that meets both thresholds goes long. A day that meets neither keeps the earlier decision,
// which is why the days must be fed in order.
int decision_after(const StrategyDay& d, int before, const StrategyOptions& o) {
    if (d.up >= o.enter) return 1;
    if (d.down >= o.exit) return o.go_short ? -1 : 0;
    return before;
}

// The subtraction is done in int, so two int16_t dates cannot overflow it. 1461 days give exactly
// 4 years.
double years_between(int16_t first, int16_t last) { return (last - first) / days_per_year; }

// The yearly rate in percent that compounds to equity from a start of 1: 1.21 after 2 years gives
// 10.
double growth_rate(double equity, double years) {
    // Written as a negation so that NaN is caught along with zero, the span of a single row.
    if (!(years > 0)) return no_value;
    // Losses on a short position can take equity to zero or below, where a fractional power has no
    // real value; that counts as a total loss.
    if (equity <= 0) return -100;
    return (std::pow(equity, 1 / years) - 1) * 100;
}

// The drawdowns of an equity series, in percent, and the deepest of them with its dates.
std::vector<double> drawdowns_of(const std::vector<double>& equity) {
    std::vector<double> dd(equity.size());
    double high = 0;
    for (size_t t = 0; t < equity.size(); ++t) {
        // The high includes the day itself, so the first entry is 0 and none is above 0. Equity of
        // 1, 1.2, 0.9 gives 0, 0, -25.
        high = std::max(high, equity[t]);
        dd[t] = (equity[t] / high - 1) * 100;
    }
    return dd;
}

// Needs at least one row, and dd from drawdowns_of for the same rows. Searches outward from the
// lowest point: back to the last day at a high, forward to the first day at a high again.
Drawdown deepest(const std::vector<StrategyRow>& rows, const std::vector<double>& dd) {
    Drawdown d;
    // The strict comparison below keeps the earliest trough when several are equally deep.
    size_t trough = 0;
    for (size_t t = 1; t < dd.size(); ++t)
        if (dd[t] < dd[trough]) trough = t;
    d.percent = dd[trough];
    d.trough = rows[trough].date;
    // The walk back ends at the latest day with a drawdown of 0, so a high touched twice is dated
    // by its second day. Row 0 is at a high by construction, which bounds the walk.
    size_t peak = trough;
    while (peak > 0 && dd[peak] < 0) --peak;
    d.peak = rows[peak].date;
    if (dd[trough] == 0) {
        // Never below a high: no drawdown, "recovered" at once.
        d.recovery = d.peak;
        d.recovered = true;
        return d;
    }
    // Running off the end means that equity never came back to its high; recovery then equals
    // dd.size() and must not be used as an index.
    size_t recovery = trough;
    while (recovery < dd.size() && dd[recovery] < 0) ++recovery;
    d.recovered = recovery < dd.size();
    if (d.recovered) d.recovery = rows[recovery].date;
    // The length is in calendar days from the peak, not rows. An unrecovered drawdown is measured
    // up to the last row.
    d.days = (recovery < dd.size() ? rows[recovery].date : rows.back().date) - d.peak;
    return d;
}

// Works out one column of the report from an equity series that starts from 1. The strategy and
// buy-and-hold both go through here, so their figures are comparable. rows, equity and positions
// must have the same length, at least 1.
SideFigures side_figures(const std::vector<StrategyRow>& rows, const std::vector<double>& equity,
                         const std::vector<int>& positions, const StrategyOptions& o) {
    SideFigures f;
    const size_t n = rows.size();
    const double years = years_between(rows.front().date, rows.back().date);
    f.total_return = (equity.back() - 1) * 100;
    f.cagr = growth_rate(equity.back(), years);

    // Daily returns: the changes of equity from close to close, costs included.
    const double riskless = o.cash_rate / 100 / trading_days_per_year;
    // n closes give n - 1 returns. With one row this is 0, and the loops from t = 1 do nothing.
    const size_t days = n - 1;
    double sum = 0;
    for (size_t t = 1; t < n; ++t) sum += equity[t] / equity[t - 1] - 1;
    const double mean = days > 0 ? sum / static_cast<double>(days) : no_value;
    double squares = 0, downside = 0;
    for (size_t t = 1; t < n; ++t) {
        const double r = equity[t] / equity[t - 1] - 1;
        squares += (r - mean) * (r - mean);
        // Only a shortfall below the daily cash rate counts. A day in cash earns that same rate,
        // so apart from rounding and trading costs it adds nothing here.
        const double below = std::min(0.0, r - riskless);
        downside += below * below;
    }
    // The sample deviation divides by days - 1 and so needs two returns. The downside figure
    // divides by all days, with days above the cash rate counting as 0: excesses of -1 % and +2 %
    // give the root of 0.0001 / 2, about 0.71 %.
    const double sd = days > 1 ? std::sqrt(squares / static_cast<double>(days - 1)) : no_value;
    const double downside_sd = days > 0 ? std::sqrt(downside / static_cast<double>(days)) : no_value;
    const double root_year = std::sqrt(trading_days_per_year);
    f.volatility = sd * root_year * 100;
    // A series that never varies has no Sharpe ratio; the test avoids a division by zero and also
    // fails when sd is NaN.
    f.sharpe = sd > 0 ? (mean - riskless) / sd * root_year : no_value;
    f.sortino = downside_sd > 0 ? (mean - riskless) / downside_sd * root_year : no_value;

    const std::vector<double> dd = drawdowns_of(equity);
    f.max_drawdown = deepest(rows, dd);
    // The drawdown is negative, so its sign is turned: a CAGR of 8 with a drawdown of -20 gives
    // 0.4. Without a drawdown there is no ratio.
    f.calmar = f.max_drawdown.percent < 0 ? f.cagr / -f.max_drawdown.percent : no_value;

    // Row 0 earns no return, so exposure is taken over the n - 1 rows after it. A short position
    // counts as invested, and a reversal from long to short is one switch although it costs twice.
    int invested = 0;
    for (size_t t = 1; t < n; ++t) {
        invested += positions[t] != 0 ? 1 : 0;
        f.switches += positions[t] != positions[t - 1] ? 1 : 0;
    }
    f.exposure = days > 0 ? 100.0 * invested / static_cast<double>(days) : no_value;
    return f;
}

// The member pointer selects which column of the years to compare, so one routine serves both
// sides. The first year sets both records, and a tie keeps the earlier year. An empty list leaves
// f as it was.
void best_and_worst(SideFigures* f, const std::vector<YearReturn>& years, double YearReturn::*side) {
    for (size_t k = 0; k < years.size(); ++k) {
        const double v = years[k].*side;
        if (k == 0 || v > f->best_year_return) {
            f->best_year = years[k].year;
            f->best_year_return = v;
        }
        if (k == 0 || v < f->worst_year_return) {
            f->worst_year = years[k].year;
            f->worst_year_return = v;
        }
    }
}

int year_of(int16_t day) {
    int y = 0, m = 0, d = 0;
    date_of_day(day, &y, &m, &d);
    return y;
}

}  // namespace

// The steps depend on their order: decisions before positions, all equity before any figure, since
// the cost of a trade is taken from the row before the one being worked out. Without days the
// result comes back with no rows.
StrategyResult run_strategy(const std::vector<StrategyDay>& days, const StrategyOptions& o) {
    StrategyResult result;
    const size_t n = days.size();
    if (n == 0) return result;
    std::vector<StrategyRow>& rows = result.rows;
    rows.resize(n);
    // How many rows pass from a rating to the first return it earns. With 2, a decision on row 3
    // is traded at the close of row 4 and earns the change from row 4 to row 5; with 1 it is
    // traded at the close of row 3 itself.
    const int lag = o.same_close ? 1 : 2;
    // One basis point is 1/10000, so 10 bps become 0.001 of equity per unit of position changed.
    const double cost = o.cost_bps / 10000;
    const double cash = o.cash_rate / 100 / trading_days_per_year;
    const double yield = o.dividend_yield / 100 / trading_days_per_year;
    int before = 0;  // the strategy starts in cash
    for (size_t t = 0; t < n; ++t) {
        StrategyRow& row = rows[t];
        row.date = days[t].date;
        row.close = days[t].close;
        row.up = days[t].up;
        row.down = days[t].down;
        // before carries the decision to the next day; position must not be used for that, as it
        // trails behind by lag rows.
        row.decision = before = decision_after(days[t], before, o);
        // A row's position is the one held from the previous close to this one. The first lag rows
        // have no earlier decision to act on and stay in cash.
        row.position = t >= static_cast<size_t>(lag) ? rows[t - static_cast<size_t>(lag)].decision : 0;
    }
    for (size_t t = 1; t < n; ++t) {
        const double r = rows[t].close / rows[t - 1].close - 1;
        const int p = rows[t].position;
        const int change = std::abs(p - rows[t - 1].position);
        // The trade happens at the previous close, so its cost is charged there, before this row
        // compounds from it. Going from long to short is a change of 2, which at 10 bps multiplies
        // equity by 0.998.
        if (change != 0) rows[t - 1].strategy *= 1 - change * cost;
        // With p = -1 the whole bracket turns round, so a short position gains when the index
        // falls and pays the dividend yield. Cash interest is earned only when p is 0.
        rows[t].strategy = rows[t - 1].strategy * (1 + p * (r + yield) + (p == 0 ? cash : 0));
        rows[t].buy_and_hold = rows[t - 1].buy_and_hold * (1 + r + yield);
    }

    // Copied only now because each step above may still have lowered the row before it.
    std::vector<double> equity(n), holding(n);
    std::vector<int> positions(n), always(n, 1);
    for (size_t t = 0; t < n; ++t) {
        equity[t] = rows[t].strategy;
        holding[t] = rows[t].buy_and_hold;
        positions[t] = rows[t].position;
    }
    const std::vector<double> dd = drawdowns_of(equity);
    for (size_t t = 0; t < n; ++t) rows[t].drawdown = dd[t];

    result.strategy = side_figures(rows, equity, positions, o);
    result.buy_and_hold = side_figures(rows, holding, always, o);
    result.buy_and_hold.switches = 0;
    const double years = years_between(rows.front().date, rows.back().date);
    result.switches_per_year = years > 0 ? result.strategy.switches / years : no_value;

    // The spells in the market: each pays one cost on the way in and one on the way out
    // (a reversal's double cost is shared by the spell it ends and the one it starts);
    // one still open at the last row has paid only its entry.
    std::vector<double> spells;
    // Starts at 1 because each return needs the close before it. The step is made inside the loop,
    // either past a day in cash or past a whole spell.
    for (size_t t = 1; t < n;) {
        const int p = rows[t].position;
        if (p == 0) {
            ++t;
            continue;
        }
        double growth = 1 - cost;
        size_t end = t;
        // A spell ends when the position changes at all, so a reversal closes one spell and opens
        // another on the same row. The first pass always holds, which makes sure that t moves on.
        for (; end < n && rows[end].position == p; ++end) {
            const double r = rows[end].close / rows[end - 1].close - 1;
            growth *= 1 + p * (r + yield);
        }
        // end < n means the position was given up within the data; at n it is still open.
        if (end < n) growth *= 1 - cost;
        spells.push_back((growth - 1) * 100);
        t = end;
    }
    PeriodFigures& periods = result.periods;
    periods.count = static_cast<int>(spells.size());
    double gains = 0, losses = 0;
    int won = 0, lost = 0;
    for (double s : spells) {
        if (s > 0) {
            gains += s;
            ++won;
        } else if (s < 0) {
            losses += s;
            ++lost;
        }
    }
    // A spell that ends exactly even counts in the total but as neither won nor lost, so it lowers
    // the win rate and leaves the averages alone.
    periods.win_rate = spells.empty() ? no_value : 100.0 * won / static_cast<double>(spells.size());
    periods.average_gain = won > 0 ? gains / won : no_value;
    periods.average_loss = lost > 0 ? losses / lost : no_value;
    // Sums the spells' percentages, not money. Spells of +6, -2 and +2 give 8 / 2 = 4, a win rate
    // of 66.67 % and an average gain of 4. Without a losing spell there is no factor.
    result.profit_factor = lost > 0 ? gains / -losses : no_value;

    // Each calendar year from the last close of the year before (the start for the first).
    double strategy_start = 1, holding_start = 1;
    for (size_t t = 0; t < n; ++t) {
        const int year = year_of(rows[t].date);
        if (result.years.empty() || result.years.back().year != year) {
            if (!result.years.empty()) {
                // A year is already in the list, so t is at least 1 here. Starting from the last
                // close of the old year means the years' growth multiplies up to the total return,
                // with no day lost between them.
                strategy_start = rows[t - 1].strategy;
                holding_start = rows[t - 1].buy_and_hold;
            }
            result.years.push_back({year, 0, 0, rows[t].date, rows[t].date});
        }
        YearReturn& y = result.years.back();
        // Overwritten on each row, so the year ends up with the figures of its last one. This also
        // lets a partial year at either end stand as it is.
        y.last = rows[t].date;
        y.strategy = (rows[t].strategy / strategy_start - 1) * 100;
        y.buy_and_hold = (rows[t].buy_and_hold / holding_start - 1) * 100;
    }
    best_and_worst(&result.strategy, result.years, &YearReturn::strategy);
    best_and_worst(&result.buy_and_hold, result.years, &YearReturn::buy_and_hold);
    return result;
}

// Each threshold is a complete run of its own, starting again in cash. Only enter and exit are
// replaced, so lag, costs, rates and shorting stay those of the main run.
std::vector<GridRow> run_strategy_grid(const std::vector<StrategyDay>& days, const StrategyOptions& options) {
    std::vector<GridRow> grid;
    for (int threshold = grid_first_threshold; threshold <= grid_last_threshold; threshold += grid_step) {
        StrategyOptions o = options;
        o.enter = o.exit = threshold;
        const StrategyResult r = run_strategy(days, o);
        grid.push_back({threshold, r.strategy.cagr, r.strategy.max_drawdown.percent, r.strategy.exposure,
                        r.strategy.switches});
    }
    return grid;
}

// Finds the threshold with the highest CAGR and tells whether its lead over holding rests on that
// one value. An empty grid returns the default verdict.
GridVerdict judge_grid(const std::vector<GridRow>& grid, double holding_cagr) {
    GridVerdict v;
    if (grid.empty()) return v;
    size_t best = 0;
    // NaN is never smaller than anything, so a NaN in the first row would stay best without the
    // second test. On a tie the earlier row stays best.
    for (size_t k = 1; k < grid.size(); ++k)
        if (grid[k].cagr > grid[best].cagr || (std::isnan(grid[best].cagr) && !std::isnan(grid[k].cagr))) best = k;
    v.best = grid[best].threshold;
    v.excess = grid[best].cagr - holding_cagr;
    v.beats_holding = v.excess > 0;
    // Also leaves here when the excess is NaN, since NaN > 0 is false; isolation is judged only
    // for a threshold that beats holding.
    if (!v.beats_holding) return v;
    // Half the lead must survive next door. With a best of 10 and holding at 6 the floor is 8: a
    // neighbour at 8.5 clears the optimum of being isolated, while neighbours at 7.9 and 7 do not.
    const double floor = grid[best].cagr - v.excess / 2;
    v.isolated = true;
    for (const size_t k : {best - 1, best + 1}) {
        // best - 1 wraps round past 0, and so falls outside the grid like best + 1 past the end.
        if (k >= grid.size()) continue;
        // The negated test makes a neighbour without a CAGR count as not falling short. If best
        // has no neighbour at all, isolated stays true.
        if (!(grid[k].cagr < floor)) v.isolated = false;
    }
    return v;
}

// %.10g drops trailing zeros, so 5 prints as "5" and 0.25 as "0.25", close to how a user would
// type the option.
std::string option_number(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.10g", v);
    return text;
}

std::string strategy_basis_text(const StrategyOptions& o) {
    if (o.dividend_yield == 0) return "price index, dividends not counted";
    return "price index + " + option_number(o.dividend_yield) + " % dividend yield";
}

namespace {

// A missing figure prints as a bare dash, without the percent sign. sign is turned off for figures
// that are sizes rather than gains, such as volatility and exposure.
std::string percent(double v, bool sign = true) {
    return std::isnan(v) ? "-" : number_or_dash(v, sign ? "%+.2f" : "%.2f") + " %";
}

// Output is buffered, so a full disk may show only at the flush. The stream's error flag covers
// writes that failed earlier, which lets the writers leave their many print calls unchecked.
bool written(std::FILE* out) { return std::fflush(out) == 0 && !std::ferror(out); }

std::string plural(long n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

// Prints the settings, the two columns of figures, the years and, if the grid is not empty, the
// thresholds. Returns false when some of the output could not be written.
bool write_strategy_table(const StrategyResult& r, const StrategyOptions& o, const StrategyReport& report,
                          const std::vector<GridRow>& grid, std::FILE* out) {
    const std::vector<StrategyRow>& rows = r.rows;
    std::fprintf(out, "Timing strategy on the expert ratings: %s close, %zu days from %s to %s\n",
                 report.index_title.c_str(), rows.size(), us_date(rows.front().date).c_str(),
                 us_date(rows.back().date).c_str());
    const std::string out_word = o.go_short ? "short" : "in cash";
    std::fprintf(out, "In the market after a day rated up ≥ %d, out %s after one rated down ≥ %d, else as the\n"
                      "day before; starts in cash.\n",
                 o.enter, out_word.c_str(), o.exit);
    if (o.same_close)
        std::fputs("Traded at the rating day's own close: THIS LOOKS AHEAD, since the rating needs that close;\n"
                   "no one could have traded so.  Shown only to compare with trading a day later.\n",
                   out);
    else
        std::fputs("Traded at the close of the next day with data, earning from the day after.\n", out);
    std::fprintf(out, "A change of position costs %s bps of equity (short to long twice); cash earns %s %% a year.\n",
                 option_number(o.cost_bps).c_str(), option_number(o.cash_rate).c_str());
    const std::string basis = strategy_basis_text(o);
    std::fprintf(out, "Basis: %s%s.\n\n", basis.c_str(),
                 o.dividend_yield == 0 ? ""
                 : o.go_short          ? ", received long and paid short"
                                       : ", on invested days");

    // The two cells are aligned right in fixed widths. Rows that apply to the strategy alone pass
    // an empty last cell, and the blanks it leaves are cut off.
    constexpr size_t label = 22, cell = 16;
    const auto line = [&](const std::string& name, const std::string& a, const std::string& b) {
        std::string text = padded(name, label) + right_aligned(a, cell) + right_aligned(b, cell);
        while (!text.empty() && text.back() == ' ') text.pop_back();
        std::fprintf(out, "%s\n", text.c_str());
    };
    const SideFigures& s = r.strategy;
    const SideFigures& h = r.buy_and_hold;
    const auto recovery = [](const Drawdown& d) { return d.recovered ? us_date(d.recovery) : "not recovered"; };
    const auto year = [](int y, double v) { return std::to_string(y) + ": " + percent(v); };
    line("", "strategy", "buy-and-hold");
    line("total return", percent(s.total_return), percent(h.total_return));
    line("CAGR", percent(s.cagr), percent(h.cagr));
    line("volatility", percent(s.volatility, false), percent(h.volatility, false));
    line("Sharpe ratio", number_or_dash(s.sharpe, "%.2f"), number_or_dash(h.sharpe, "%.2f"));
    line("Sortino ratio", number_or_dash(s.sortino, "%.2f"), number_or_dash(h.sortino, "%.2f"));
    line("maximum drawdown", percent(s.max_drawdown.percent), percent(h.max_drawdown.percent));
    line("  peak", us_date(s.max_drawdown.peak), us_date(h.max_drawdown.peak));
    line("  trough", us_date(s.max_drawdown.trough), us_date(h.max_drawdown.trough));
    line("  recovery", recovery(s.max_drawdown), recovery(h.max_drawdown));
    line("  length", plural(s.max_drawdown.days, "day", "days"), plural(h.max_drawdown.days, "day", "days"));
    line("Calmar ratio", number_or_dash(s.calmar, "%.2f"), number_or_dash(h.calmar, "%.2f"));
    line("exposure", percent(s.exposure, false), percent(h.exposure, false));
    line("switches", std::to_string(s.switches), std::to_string(h.switches));
    line("switches per year", number_or_dash(r.switches_per_year, "%.2f"), "");
    line("in-market periods", std::to_string(r.periods.count), "");
    line("  win rate", percent(r.periods.win_rate, false), "");
    line("  average gain", percent(r.periods.average_gain), "");
    line("  average loss", percent(r.periods.average_loss), "");
    line("profit factor", number_or_dash(r.profit_factor, "%.2f"), "");
    line("best year", year(s.best_year, s.best_year_return), year(h.best_year, h.best_year_return));
    line("worst year", year(s.worst_year, s.worst_year_return), year(h.worst_year, h.worst_year_return));

    std::fputs("\nYear by year (days: the year's days with data; the first and last may be partial)\n", out);
    constexpr size_t year_cell = 16;
    std::fprintf(out, "%s\n", (padded("year", 6) + right_aligned("days", 6) + right_aligned("strategy", year_cell) +
                               right_aligned("buy-and-hold", year_cell)).c_str());
    for (const YearReturn& y : r.years) {
        // Counts the rows between the year's first and last date. Years do not overlap, so each
        // row falls in one of them.
        long count = 0;
        for (const StrategyRow& row : rows) count += row.date >= y.first && row.date <= y.last ? 1 : 0;
        std::fprintf(out, "%s\n", (padded(std::to_string(y.year), 6) + right_aligned(std::to_string(count), 6) +
                                   right_aligned(percent(y.strategy), year_cell) + right_aligned(percent(y.buy_and_hold), year_cell))
                                      .c_str());
    }

    if (!grid.empty()) {
        std::fputs("\nThresholds: enter = exit = T, every other option as above\n", out);
        std::fprintf(out, "%s\n", (right_aligned("T", 5) + right_aligned("CAGR", 12) + right_aligned("max drawdown", 15) +
                                   right_aligned("exposure", 11) + right_aligned("switches", 10)).c_str());
        const GridVerdict v = judge_grid(grid, h.cagr);
        for (const GridRow& g : grid) {
            std::string text = right_aligned(std::to_string(g.threshold), 5) + right_aligned(percent(g.cagr), 12) +
                               right_aligned(percent(g.max_drawdown), 15) + right_aligned(percent(g.exposure, false), 11) +
                               right_aligned(std::to_string(g.switches), 10);
            // The mark goes to the highest CAGR in the grid even when it does not beat holding;
            // the sentence after the table says which is the case.
            if (g.threshold == v.best) text += "   best";
            std::fprintf(out, "%s\n", text.c_str());
        }
        if (!v.beats_holding) {
            std::fprintf(out, "No threshold beats buy-and-hold's CAGR of %s.\n", percent(h.cagr).c_str());
        } else {
            std::fprintf(out, "Best: T = %d, %s points above buy-and-hold's CAGR.  ", v.best,
                         number_or_dash(v.excess, "%.2f").c_str());
            std::fputs(v.isolated ? "Its neighbours fall short of it by more than\n"
                                    "half of that: an isolated optimum, not a robust one.\n"
                                  : "A neighbour stays within half of\n"
                                    "that: the optimum is not isolated.\n",
                       out);
        }
    }
    return written(out);
}

namespace {

// An option that was not given is an empty string here, and null tells it apart from a value in
// the document.
std::string json_text_or_null(const std::string& s) { return s.empty() ? "null" : json_string(s); }

std::string json_date(int16_t day) { return "\"" + iso_date(day) + "\""; }

// Leaves its object open: the last brace written closes only worst_year. The caller can thus add
// fields of its own and must write the closing brace itself.
void json_side(std::FILE* out, const SideFigures& f) {
    std::fputs("{\"total_return\": ", out);
    write_json_number(out, f.total_return);
    std::fputs(", \"cagr\": ", out);
    write_json_number(out, f.cagr);
    std::fputs(", \"volatility\": ", out);
    write_json_number(out, f.volatility);
    std::fputs(", \"sharpe\": ", out);
    write_json_number(out, f.sharpe);
    std::fputs(", \"sortino\": ", out);
    write_json_number(out, f.sortino);
    std::fputs(",\n    \"max_drawdown\": {\"percent\": ", out);
    write_json_number(out, f.max_drawdown.percent);
    std::fprintf(out, ", \"peak\": %s, \"trough\": %s, \"recovery\": %s, \"days\": %d}", json_date(f.max_drawdown.peak).c_str(),
                 json_date(f.max_drawdown.trough).c_str(), f.max_drawdown.recovered ? json_date(f.max_drawdown.recovery).c_str() : "null", f.max_drawdown.days);
    std::fputs(",\n    \"calmar\": ", out);
    write_json_number(out, f.calmar);
    std::fputs(", \"exposure\": ", out);
    write_json_number(out, f.exposure);
    std::fprintf(out, ", \"switches\": %d", f.switches);
    std::fprintf(out, ",\n    \"best_year\": {\"year\": %d, \"return\": ", f.best_year);
    write_json_number(out, f.best_year_return);
    std::fprintf(out, "}, \"worst_year\": {\"year\": %d, \"return\": ", f.worst_year);
    write_json_number(out, f.worst_year_return);
    std::fputs("}", out);
}

}  // namespace

// Writes one object piece by piece, so braces and commas are split between neighbouring calls; a
// field added or moved has to keep them in balance.
bool write_strategy_json(const StrategyResult& r, const StrategyOptions& o, const StrategyReport& report,
                         const std::vector<GridRow>& grid, std::FILE* out) {
    const auto flag = [](bool b) { return b ? "true" : "false"; };
    std::fprintf(out, "{\"settings\": {\"data\": %s, \"from\": %s, \"to\": %s, \"index\": \"%s\", \"sysparms\": %s,\n",
                 json_string(report.data_folder).c_str(), json_text_or_null(report.from_option).c_str(),
                 json_text_or_null(report.to_option).c_str(), report.index_name.c_str(),
                 json_text_or_null(report.sysparms).c_str());
    std::fprintf(out, "  \"enter\": %d, \"exit\": %d, \"short\": %s, \"same_close\": %s, \"cost_bps\": %s, "
                      "\"cash_rate\": %s, \"dividend_yield\": %s,\n",
                 o.enter, o.exit, flag(o.go_short), flag(o.same_close), option_number(o.cost_bps).c_str(),
                 option_number(o.cash_rate).c_str(), option_number(o.dividend_yield).c_str());
    std::fprintf(out, "  \"grid\": %s, \"equity_csv\": %s, \"chart\": %s},\n", flag(report.grid),
                 json_text_or_null(report.equity_csv).c_str(), json_text_or_null(report.chart).c_str());
    std::fprintf(out, "\"index\": \"%s\", \"from\": \"%s\", \"to\": \"%s\", \"days\": %zu, \"basis\": \"%s\", "
                      "\"looks_ahead\": %s,\n",
                 report.index_name.c_str(), iso_date(r.rows.front().date).c_str(), iso_date(r.rows.back().date).c_str(),
                 r.rows.size(), o.dividend_yield == 0 ? "price" : "price+dividends", flag(o.same_close));
    std::fputs("\"strategy\": ", out);
    json_side(out, r.strategy);
    // Still inside the object json_side left open. These fields exist for the strategy only, while
    // buy_and_hold is closed straight after its common figures.
    std::fputs(",\n    \"switches_per_year\": ", out);
    write_json_number(out, r.switches_per_year);
    std::fprintf(out, ", \"periods\": {\"count\": %d, \"win_rate\": ", r.periods.count);
    write_json_number(out, r.periods.win_rate);
    std::fputs(", \"average_gain\": ", out);
    write_json_number(out, r.periods.average_gain);
    std::fputs(", \"average_loss\": ", out);
    write_json_number(out, r.periods.average_loss);
    std::fputs("}, \"profit_factor\": ", out);
    write_json_number(out, r.profit_factor);
    std::fputs("},\n\"buy_and_hold\": ", out);
    json_side(out, r.buy_and_hold);
    std::fputs("},\n\"years\": [", out);
    for (size_t k = 0; k < r.years.size(); ++k) {
        // The separator is written before each entry and not after it, so no comma trails the last
        // one, and an empty list is still valid.
        std::fprintf(out, "%s{\"year\": %d, \"strategy\": ", k == 0 ? "\n  " : ",\n  ", r.years[k].year);
        write_json_number(out, r.years[k].strategy);
        std::fputs(", \"buy_and_hold\": ", out);
        write_json_number(out, r.years[k].buy_and_hold);
        std::fputs("}", out);
    }
    std::fputs("]", out);
    // Depends on the option and not on the rows, so the grid and grid_best keys are there whenever
    // a grid was asked for.
    if (report.grid) {
        std::fputs(",\n\"grid\": [", out);
        for (size_t k = 0; k < grid.size(); ++k) {
            std::fprintf(out, "%s{\"threshold\": %d, \"cagr\": ", k == 0 ? "\n  " : ",\n  ", grid[k].threshold);
            write_json_number(out, grid[k].cagr);
            std::fputs(", \"max_drawdown\": ", out);
            write_json_number(out, grid[k].max_drawdown);
            std::fputs(", \"exposure\": ", out);
            write_json_number(out, grid[k].exposure);
            std::fprintf(out, ", \"switches\": %d}", grid[k].switches);
        }
        const GridVerdict v = judge_grid(grid, r.buy_and_hold.cagr);
        std::fprintf(out, "],\n\"grid_best\": {\"threshold\": %d, \"excess\": ", v.best);
        write_json_number(out, v.excess);
        std::fprintf(out, ", \"beats_buy_and_hold\": %s, \"isolated\": %s}", flag(v.beats_holding), flag(v.isolated));
    }
    std::fputs("}\n", out);
    return written(out);
}

// One line per day from the finished rows. position is the one held into that day's close, so it
// trails the up and down ratings beside it by the run's lag.
bool write_strategy_csv(const StrategyResult& r, std::FILE* out) {
    std::fputs("date,close,up,down,position,strategy,buy_and_hold,drawdown\n", out);
    // Equity to 15 significant digits, so that every figure can be worked out again from
    // the file to the precision the JSON document prints.
    for (const StrategyRow& row : r.rows)
        std::fprintf(out, "%s,%.2f,%d,%d,%d,%.15g,%.15g,%.10f\n", iso_date(row.date).c_str(), row.close, row.up,
                     row.down, row.position, row.strategy, row.buy_and_hold, row.drawdown);
    return written(out);
}
