// kel backtest --strategy: the simulation on a hand-made month whose answers are known to
// the cent, every figure of the JSON document worked out again from the equity CSV alone,
// the same output for any number of workers with the history left as it was, the grid and
// its verdict, the chart in its three formats, and the refusals.
#include "common/program_settings.h"
#include "common/files/system_parameters.h"
#include "tests/support/screen_pixels.h"
#include "tests/support/test_support.h"
#include "tests/tools/json_reader.h"
#include "tests/tools/kel_fixture.h"
#include "timing/engine/rating.h"
#include "tools/kel/kel_backtest.h"
#include "tools/kel/kel_dates.h"
#include "tools/kel/kel_history.h"
#include "tools/kel/kel_strategy.h"
#include "tools/kel/kel_strategy_chart.h"

#include <libxml/parser.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <limits>
#include <map>
#include <sstream>

namespace {

// [Hand-made month]

// Thirty weekdays from Monday 01/06/2025 on which the index rises 1 % a day from 100,
// rated 33 / 33 except on the days of the signals.
struct Signal {
    // The day is an index into the month, counted from 0, and the two ratings replace that day's
    // 33 / 33.
    int day, up, down;
};

// The close of day t is 100 times 1.01 to the power t, whatever the signals are, so an expected
// equity can be written down by counting the days held. Signals change the ratings alone and leave
// dates and closes as they are.
std::vector<StrategyDay> rising_month(const std::vector<Signal>& signals) {
    std::vector<StrategyDay> days;
    int16_t date = 0;
    EXPECT_TRUE(day_of_date(2025, 1, 6, &date));
    double close = 100;
    for (int t = 0; t < 30; ++t) {
        days.push_back({date, close, 33, 33});
        close *= 1.01;
        // Weekdays count from Monday as 0, so 4 is Friday and the step of 3 leads to Monday.
        // Thirty days are six full weeks, with no holidays left out.
        date = static_cast<int16_t>(date + (weekday_of(date) == 4 ? 3 : 1));
    }
    for (const Signal& s : signals) {
        days[static_cast<size_t>(s.day)].up = s.up;
        days[static_cast<size_t>(s.day)].down = s.down;
    }
    return days;
}

double power(double x, int n) { return std::pow(x, n); }

struct MonthCase {
    const char* name;
    std::vector<Signal> signals;
    StrategyOptions options;
    // There is one character for each of the 30 rows. A row's position is the one held on the way
    // from the close before to its own close, so the first row earns nothing whatever it holds.
    std::string positions;  // per row: 0 cash, 1 invested, s short
    // Equity is a multiple of the starting amount: 1 means nothing gained or lost.
    double equity;          // at the last close
    int switches;
    double holding;         // buy-and-hold at the last close
};

TEST(StrategyMonth, KnownAnswersToTheCent) {
    // A yearly rate is spread evenly over 252 trading days without compounding, so each day in
    // cash at 5 % multiplies the equity by 1 + 0.05 / 252.
    const double cash5 = 1 + 0.05 / 252, cash10 = 1 + 0.10 / 252;
    // A cost of 10 basis points makes a factor of 0.999 for each unit of position changed. In the
    // first case the rating of day 5 is traded at day 6's close, so rows 7 to 29 are invested: 23
    // returns of 1 %. A reversal from short to long changes two units and costs 0.998.
    const MonthCase cases[] = {
        // Rated up 95 after day 5: bought at day 6's close, earning from day 7.
        {"next close", {{5, 95, 5}}, {.cost_bps = 10}, std::string(7, '0') + std::string(23, '1'),
         0.999 * power(1.01, 23), 1, power(1.01, 29)},
        // Trading on day 5's own close gains the one day it looks ahead.
        {"same close", {{5, 95, 5}}, {.same_close = true, .cost_bps = 10}, std::string(6, '0') + std::string(24, '1'),
         0.999 * power(1.01, 24), 1, power(1.01, 29)},
        // Six days in cash at 5 % a year before the purchase.
        {"cash before", {{5, 95, 5}}, {.cost_bps = 10, .cash_rate = 5}, std::string(7, '0') + std::string(23, '1'),
         power(cash5, 6) * 0.999 * power(1.01, 23), 1, power(1.01, 29)},
        // In after day 3, out after day 15: four cash days before, twelve invested, thirteen after.
        {"cash around", {{3, 95, 5}, {15, 5, 95}}, {.cost_bps = 10, .cash_rate = 10},
         std::string(5, '0') + std::string(12, '1') + std::string(13, '0'),
         power(cash10, 4) * 0.999 * power(1.01, 12) * 0.999 * power(cash10, 13), 2, power(1.01, 29)},
        // Short after day 2, long after day 10: the reversal at day 11's close costs twice.
        {"short to long", {{2, 5, 95}, {10, 95, 5}}, {.go_short = true, .cost_bps = 10},
         std::string(4, '0') + std::string(8, 's') + std::string(18, '1'),
         0.999 * power(0.99, 8) * 0.998 * power(1.01, 18), 2, power(1.01, 29)},
        // Without --short the down signal only keeps the strategy in cash.
        {"down keeps cash", {{2, 5, 95}, {10, 95, 5}}, {.cost_bps = 10}, std::string(12, '0') + std::string(18, '1'),
         0.999 * power(1.01, 18), 1, power(1.01, 29)},
        // 2.52 % a year is 0.01 % a day on every invested day, of both.
        {"dividends", {{5, 95, 5}}, {.cost_bps = 10, .dividend_yield = 2.52}, std::string(7, '0') + std::string(23, '1'),
         0.999 * power(1.0101, 23), 1, power(1.0101, 29)},
        // A threshold is reached at its value, not only above it.
        {"at the threshold", {{5, 80, 5}}, {.enter = 80, .cost_bps = 10}, std::string(7, '0') + std::string(23, '1'),
         0.999 * power(1.01, 23), 1, power(1.01, 29)},
        {"below the threshold", {{5, 79, 5}}, {.enter = 80, .cost_bps = 10}, std::string(30, '0'), 1, 0,
         power(1.01, 29)},
    };
    constexpr double account = 10000;  // dollars; to the cent
    for (const MonthCase& c : cases) {
        SCOPED_TRACE(c.name);
        const StrategyResult r = run_strategy(rising_month(c.signals), c.options);
        ASSERT_EQ(r.rows.size(), 30u);
        std::string positions;
        for (const StrategyRow& row : r.rows) positions += row.position == 1 ? '1' : row.position == -1 ? 's' : '0';
        EXPECT_EQ(positions, c.positions);
        // Scaled to an account of 10000 dollars, a tolerance of 0.005 is half a cent.
        EXPECT_NEAR(r.rows.back().strategy * account, c.equity * account, 0.005);
        EXPECT_NEAR(r.rows.back().buy_and_hold * account, c.holding * account, 0.005);
        EXPECT_NEAR(r.strategy.total_return, (c.equity - 1) * 100, 1e-9);
        EXPECT_EQ(r.strategy.switches, c.switches);
        // The first row is left out because no return leads to it: 30 closes make 29 intervals.
        // With 23 of them invested, the exposure is 100 * 23 / 29, about 79.3 %.
        const long invested = std::count_if(c.positions.begin() + 1, c.positions.end(), [](char p) { return p != '0'; });
        EXPECT_NEAR(r.strategy.exposure, 100.0 * static_cast<double>(invested) / 29, 1e-9);
    }
}

// The spells of the short-to-long month: each pays one cost going in and one coming out.
TEST(StrategyMonth, SpellsShareAReversalsCost) {
    StrategyOptions o;
    o.go_short = true;
    o.cost_bps = 10;
    const StrategyResult r = run_strategy(rising_month({{2, 5, 95}, {10, 95, 5}}), o);
    // The reversal is made at day 11's close: the equity there pays 0.2 % of itself.
    EXPECT_NEAR(r.rows[11].strategy, r.rows[10].strategy * 0.99 * 0.998, 1e-12);
    // A reversal's 0.2 % is split evenly between the spell that ends and the one that begins. The
    // short spell returns 0.999 * 0.99^8 * 0.999 - 1, about -7.91 %. The long one, about +19.50 %,
    // pays no exit because it is still open.
    const double short_spell = (0.999 * power(0.99, 8) * 0.999 - 1) * 100;
    const double long_spell = (0.999 * power(1.01, 18) - 1) * 100;  // still open at the end
    EXPECT_EQ(r.periods.count, 2);
    EXPECT_NEAR(r.periods.win_rate, 50, 1e-9);
    EXPECT_NEAR(r.periods.average_gain, long_spell, 1e-9);
    EXPECT_NEAR(r.periods.average_loss, short_spell, 1e-9);
    // The losing spell's return is negative, so its sign is turned to give a positive factor:
    // about 19.50 / 7.91, or 2.46.
    EXPECT_NEAR(r.profit_factor, long_spell / -short_spell, 1e-9);
    // The drawdown starts with the cost of going short at day 3's close, so its peak is day
    // 2; it is deepest after the reversal's cost and made good nine rising days later.
    EXPECT_EQ(r.strategy.max_drawdown.peak, r.rows[2].date);
    EXPECT_EQ(r.strategy.max_drawdown.trough, r.rows[11].date);
    EXPECT_NEAR(r.strategy.max_drawdown.percent, (0.999 * power(0.99, 8) * 0.998 - 1) * 100, 1e-9);
    ASSERT_TRUE(r.strategy.max_drawdown.recovered);
    // The equity at the trough is about 0.920, so it needs a rise of about 8.7 % to reach 1 again.
    // Eight days of 1 % give 8.29 % and nine give 9.37 %, which leads from row 11 to row 20.
    EXPECT_EQ(r.strategy.max_drawdown.recovery, r.rows[20].date);
    // The length is counted in calendar days, not rows: from 01/08/2025 to 02/03/2025 is 26 days,
    // though only 18 rows lie between them.
    EXPECT_EQ(r.strategy.max_drawdown.days, r.rows[20].date - r.rows[2].date);
}

// Degenerate runs: no days, one, two, and a strategy that never leaves cash.  Figures
// without a value are NaN, never a division by zero passed off as a number.
TEST(StrategyMonth, DegenerateRunsGiveNoFalseFigures) {
    EXPECT_TRUE(run_strategy({}, {}).rows.empty());
    const std::vector<StrategyDay> month = rising_month({});
    // One close gives no interval: no time has passed for a yearly growth rate, there is no return
    // to spread, and the exposure would be a share of nothing.
    const StrategyResult one = run_strategy({month.begin(), month.begin() + 1}, {});
    EXPECT_EQ(one.rows.size(), 1u);
    EXPECT_TRUE(std::isnan(one.strategy.cagr));
    EXPECT_TRUE(std::isnan(one.strategy.volatility));
    EXPECT_TRUE(std::isnan(one.strategy.exposure));
    const StrategyResult two = run_strategy({month.begin(), month.begin() + 2}, {});
    EXPECT_TRUE(std::isnan(two.strategy.volatility));  // one daily return has no spread
    EXPECT_NEAR(two.buy_and_hold.total_return, 1, 1e-9);

    // Without signals both ratings stay at 33, below the default thresholds, so the strategy
    // remains in cash. With the default options that neither costs nor earns anything, and its
    // equity must be exactly 1.
    const StrategyResult idle = run_strategy(month, {});
    EXPECT_EQ(idle.rows.back().strategy, 1);
    EXPECT_EQ(idle.strategy.max_drawdown.percent, 0);
    // A run without a drawdown counts as recovered, so a reader of the result does not take it for
    // a loss still open.
    EXPECT_TRUE(idle.strategy.max_drawdown.recovered);
    // An equity that stays flat has no volatility to divide by and no drawdown either, so the
    // Sharpe and Calmar ratios have no value.
    EXPECT_TRUE(std::isnan(idle.strategy.sharpe));
    EXPECT_TRUE(std::isnan(idle.strategy.calmar));
    EXPECT_EQ(idle.periods.count, 0);
    EXPECT_TRUE(std::isnan(idle.periods.win_rate));
    EXPECT_TRUE(std::isnan(idle.profit_factor));
    // Here zero is a true figure and not a missing one: there are 29 intervals, and none of them
    // was invested.
    EXPECT_EQ(idle.strategy.exposure, 0);
}

// Catches the printed table in memory, so that its wording can be searched without a file. Only
// the index title of the report is filled in.
std::string table_of(const StrategyResult& r, const StrategyOptions& o) {
    char* text = nullptr;
    size_t size = 0;
    std::FILE* out = open_memstream(&text, &size);
    StrategyReport report;
    report.index_title = "DJIA";
    EXPECT_TRUE(write_strategy_table(r, o, report, {}, out));
    // The buffer and its size are reliable only once the stream has been flushed or closed, so the
    // copy into a string comes after this call. The buffer then belongs to the caller, who must
    // release it with free.
    std::fclose(out);
    std::string s(text, size);
    std::free(text);
    return s;
}

// The header names the execution and the basis, and warns when the run looks ahead.
TEST(StrategyMonth, TheHeaderSaysHowItTraded) {
    struct Case {
        StrategyOptions options;
        // Phrases that must appear in the table and phrases that must not. The second list catches
        // a header that names two executions at once, such as the next day's close together with
        // the warning about looking ahead.
        std::vector<std::string> says, never;
    };
    const Case cases[] = {
        {{}, {"Traded at the close of the next day with data", "Basis: price index, dividends not counted."},
         {"LOOKS AHEAD"}},
        {{.same_close = true}, {"THIS LOOKS AHEAD"}, {"next day with data"}},
        {{.go_short = true, .dividend_yield = 2},
         {"out short after one rated down ≥ 90", "Basis: price index + 2 % dividend yield, received long and paid short."},
         {"in cash after"}},
    };
    const std::vector<StrategyDay> month = rising_month({{5, 95, 5}});
    for (const Case& c : cases) {
        const std::string table = table_of(run_strategy(month, c.options), c.options);
        // The whole table becomes the trace, so a phrase that is not found is reported next to the
        // text that was searched.
        SCOPED_TRACE(table);
        for (const std::string& s : c.says) EXPECT_NE(table.find(s), std::string::npos) << s;
        for (const std::string& s : c.never) EXPECT_EQ(table.find(s), std::string::npos) << s;
    }
}

// [The grid's verdict]

TEST(StrategyGrid, FlagsAnIsolatedOptimumOnly) {
    struct Case {
        const char* name;
        std::vector<double> cagr;  // thresholds 50, 55, ...
        double holding;
        // The expected best is the threshold itself, not its place in the list: the fourth figure
        // belongs to 50 + 5 * 3 = 65.
        int best;
        bool beats, isolated;
    };
    // One neighbour that keeps half of the best excess over holding is enough to clear the flag,
    // and exactly half counts. With 10 against 4 the limit is 7. At either end of the list there
    // is a single neighbour: 9.5 against 4 puts the limit at 6.75, and the 8 beside it holds. When
    // nothing beats holding, the best is named but not called isolated.
    const Case cases[] = {
        // Best 10 over holding's 4: an excess of 6, so a neighbour within 3 of it holds.
        {"a spike", {5, 5, 6, 10, 6, 5}, 4, 65, true, true},
        {"a plateau", {5, 5, 7.5, 10, 6, 5}, 4, 65, true, false},
        {"on the edge", {5, 5, 7, 10, 7.001, 5}, 4, 65, true, false},
        {"just past half", {5, 5, 6.99, 10, 6.99, 5}, 4, 65, true, true},
        {"at the first threshold", {10, 3, 2}, 4, 50, true, true},
        {"at the last threshold", {2, 8, 9.5}, 4, 60, true, false},
        {"a tie keeps the lower", {5, 10, 10, 5}, 4, 55, true, false},
        {"nothing beats holding", {1, 2, 3}, 4, 60, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<GridRow> grid;
        // The verdict is to rest on the threshold and the yearly growth; the other three figures
        // of a row are left at 0.
        for (size_t k = 0; k < c.cagr.size(); ++k) grid.push_back({50 + 5 * static_cast<int>(k), c.cagr[k], 0, 0, 0});
        const GridVerdict v = judge_grid(grid, c.holding);
        EXPECT_EQ(v.best, c.best);
        EXPECT_EQ(v.beats_holding, c.beats);
        EXPECT_EQ(v.isolated, c.isolated);
    }
}

// [End to end on the demo history]

struct CsvRow {
    std::string date;
    // The date is kept twice: as text to compare with the JSON document, and as a day number for
    // lengths in calendar days.
    int16_t day = 0;
    double close = 0;
    int up = 0, down = 0, position = 0;
    // Strategy and holding are multiples of a starting 1, while the drawdown is a percentage of
    // zero or below.
    double strategy = 0, holding = 0, drawdown = 0;
};

// Knows nothing of quotes, which is enough for files of dates and numbers. An empty field at the
// very end of a line is dropped, so such a row comes out one field short.
std::vector<std::string> split(const std::string& line, char separator) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(line);
    while (std::getline(in, part, separator)) parts.push_back(part);
    return parts;
}

// The header is compared as a whole because the fields are then taken by position: a column moved
// or added must fail here and not turn up as a wrong figure later.
std::vector<CsvRow> read_equity_csv(const std::string& text) {
    std::vector<CsvRow> rows;
    std::istringstream in(text);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "date,close,up,down,position,strategy,buy_and_hold,drawdown");
    while (std::getline(in, line)) {
        const std::vector<std::string> c = split(line, ',');
        EXPECT_EQ(c.size(), 8u) << line;
        // The check before it lets the test go on, so the loop has to stop here itself: the lines
        // below read eight fields by index.
        if (c.size() != 8) break;
        CsvRow r;
        r.date = c[0];
        std::string why;
        EXPECT_TRUE(parse_date(c[0], &r.day, &why)) << why;
        r.close = std::stod(c[1]);
        r.up = std::stoi(c[2]);
        r.down = std::stoi(c[3]);
        r.position = std::stoi(c[4]);
        r.strategy = std::stod(c[5]);
        r.holding = std::stod(c[6]);
        r.drawdown = std::stod(c[7]);
        rows.push_back(r);
    }
    return rows;
}

// The figures of one side, worked out from the file's columns by the definitions the
// documentation gives, independently of the tool's own code.
struct Worked {
    // Returns, volatility, drawdown and exposure are percentages; the Sharpe, Sortino and Calmar
    // figures are plain ratios.
    double total_return, cagr, volatility, sharpe, sortino, dd, calmar, exposure;
    int switches;
    std::string peak, trough, recovery;  // recovery "" when none
    int dd_days;
};

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// One routine serves both sides. Buy-and-hold is the holding column with a position of 1 on each
// row, which gives it an exposure of 100 % and no switches.
Worked work_out(const std::vector<CsvRow>& rows, bool strategy, double cash_rate) {
    const auto equity = [&](size_t t) { return strategy ? rows[t].strategy : rows[t].holding; };
    const auto position = [&](size_t t) { return strategy ? rows[t].position : 1; };
    Worked w{};
    const size_t n = rows.size();
    // Years are calendar time between the first and last row, at 365.25 days each, whereas daily
    // figures are scaled by 252 trading days. Mixing up the two would shift the growth rate or the
    // ratios.
    const double years = (rows.back().day - rows.front().day) / 365.25;
    w.total_return = (equity(n - 1) - 1) * 100;
    w.cagr = (std::pow(equity(n - 1), 1 / years) - 1) * 100;
    std::vector<double> daily;
    for (size_t t = 1; t < n; ++t) daily.push_back(equity(t) / equity(t - 1) - 1);
    double mean = 0;
    for (double r : daily) mean += r;
    mean /= static_cast<double>(daily.size());
    double var = 0, down = 0;
    const double rf = cash_rate / 100 / 252;
    for (double r : daily) {
        var += (r - mean) * (r - mean);
        // Only the shortfall below the daily cash rate counts here. A day at or above it adds
        // nothing to the sum, but it is still counted in the divisor below.
        if (r < rf) down += (r - rf) * (r - rf);
    }
    // The spread of the returns is a sample deviation, divided by one less than their number. The
    // downside deviation on the next line divides by the full number of days, not by the number of
    // bad ones.
    const double sd = std::sqrt(var / static_cast<double>(daily.size() - 1));
    const double dsd = std::sqrt(down / static_cast<double>(daily.size()));
    w.volatility = sd * std::sqrt(252.0) * 100;
    w.sharpe = (mean - rf) / sd * std::sqrt(252.0);
    w.sortino = (mean - rf) / dsd * std::sqrt(252.0);

    // The deepest drawdown: from the last high before the trough to the first close back at it.
    double high = 0, deepest = 0;
    size_t trough = 0;
    std::vector<double> dd;
    for (size_t t = 0; t < n; ++t) {
        high = std::max(high, equity(t));
        dd.push_back((equity(t) / high - 1) * 100);
        // The strict comparison keeps the first of several equally deep closes as the trough. With
        // a high of 1.2, a close of 0.9 gives -25.
        if (dd[t] < deepest) {
            deepest = dd[t];
            trough = t;
        }
    }
    // Walks back from the trough to the nearest row that stands at its high. The first row is its
    // own high and has a drawdown of 0, so the walk stops there at the latest.
    size_t peak = trough;
    while (dd[peak] < 0) --peak;
    // Walks forward to the first row back at the old high. Reaching n means that the drawdown is
    // still open: the recovery stays empty and the length runs to the last row.
    size_t back = trough;
    while (back < n && dd[back] < 0) ++back;
    w.dd = deepest;
    w.peak = rows[peak].date;
    w.trough = rows[trough].date;
    w.recovery = back < n ? rows[back].date : "";
    w.dd_days = rows[back < n ? back : n - 1].day - rows[peak].day;
    w.calmar = w.cagr / -deepest;
    int in = 0;
    // Starts at the second row, since both the exposure and the switches belong to intervals
    // between closes.
    for (size_t t = 1; t < n; ++t) {
        in += position(t) != 0 ? 1 : 0;
        w.switches += position(t) != position(t - 1) ? 1 : 0;
    }
    w.exposure = 100.0 * in / static_cast<double>(n - 1);
    return w;
}

// A printed figure matches a worked one to the six decimals it is printed with.
void expect_printed(const Json* printed, double worked, const std::string& what) {
    ASSERT_NE(printed, nullptr) << what << " is missing";
    if (std::isnan(worked)) {
        EXPECT_EQ(printed->kind, Json::null) << what;
        return;
    }
    ASSERT_EQ(printed->kind, Json::number) << what;
    const size_t point = printed->text.find('.');
    ASSERT_NE(point, std::string::npos) << what << ": " << printed->text;
    EXPECT_EQ(printed->text.size() - point - 1, 6u) << what << ": " << printed->text;
    // Rounding to six decimals can move a value by half a unit of the last one. The second term
    // allows for the rounding of double arithmetic in large figures.
    EXPECT_NEAR(printed->as_double(), worked, 0.5e-6 + 1e-12 * std::fabs(worked)) << what;
}

struct KelStrategyTest : KelCommandTest {
    void SetUp() override {
        // The base fixture has to be ready before demo() runs, so this call comes first. The tests
        // below then read the history in the data folder.
        KelCommandTest::SetUp();
        demo();
    }
};

// Runs the tool once for each case and replays the simulation from the closes and ratings of the
// equity file. The summary figures, the spells and the calendar years are then worked out from the
// same file and compared with the JSON document.
TEST_F(KelStrategyTest, EveryFigureComesBackFromTheEquityCsv) {
    struct Case {
        const char* name;
        std::vector<std::string> options;
    };
    const Case cases[] = {
        {"defaults with a cash rate", {"--cash-rate", "2"}},
        {"short, same close, dividends", {"--short", "--same-close", "--dividend-yield", "1.5", "--cost-bps", "7.5",
                                          "--enter", "80", "--exit", "85", "--index", "sp"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = {"backtest", "--data", "data", "--strategy", "--json", "--equity-csv", "eq.csv"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const RunResult r = kel(args);
        ASSERT_EQ(r.status, 0) << r.err;
        const Json json = json_of(r.out);
        const Json& settings = *json.find("settings");
        const std::vector<CsvRow> rows = read_equity_csv(read_file(dir.file("eq.csv")));
        ASSERT_GT(rows.size(), 400u);
        const size_t n = rows.size();
        EXPECT_EQ(json.find("days")->as_double(), static_cast<double>(n));
        EXPECT_EQ(json.find("from")->text, rows.front().date);
        EXPECT_EQ(json.find("to")->text, rows.back().date);
        const double cash = settings.find("cash_rate")->as_double();
        const double bps = settings.find("cost_bps")->as_double();
        const double yield = settings.find("dividend_yield")->as_double();
        const int enter = static_cast<int>(settings.find("enter")->as_double());
        const int exit = static_cast<int>(settings.find("exit")->as_double());
        const bool go_short = settings.find("short")->flag;
        // The number of rows between a rating and the first position that follows from it. Traded
        // at the next close, a rating of row 5 shows from row 7, as that is the first row whose
        // return it earns; traded on its own close, it shows from row 6.
        const int lag = settings.find("same_close")->flag ? 1 : 2;

        // The file follows the rules: positions from the ratings, equity from the closes.
        std::vector<int> decision(n);
        double equity = 1, holding = 1;
        for (size_t t = 0; t < n; ++t) {
            const int before = t == 0 ? 0 : decision[t - 1];
            // The order matters: the up rating is looked at first and wins when both reach their
            // thresholds. When neither does, the decision before it is carried on.
            decision[t] = rows[t].up >= enter ? 1 : rows[t].down >= exit ? (go_short ? -1 : 0) : before;
            const int position = t >= static_cast<size_t>(lag) ? decision[t - static_cast<size_t>(lag)] : 0;
            ASSERT_EQ(rows[t].position, position) << rows[t].date;
            if (t == 0) continue;
            // A change of position is paid at the close before the row that first shows it, so the
            // cost must be taken before the comparison with that earlier row below. Going from -1
            // to 1 counts as two units: at 7.5 basis points the factor is 1 - 15 / 10000.
            if (position != rows[t - 1].position) equity *= 1 - std::abs(position - rows[t - 1].position) * bps / 10000;
            EXPECT_NEAR(rows[t - 1].strategy, equity, 1e-12 * equity) << rows[t - 1].date;
            const double ret = rows[t].close / rows[t - 1].close - 1;
            // The position's sign applies to the dividend as well as to the price, so a short
            // position pays the yield it would otherwise receive. The cash rate is earned only
            // while out of the market.
            equity *= 1 + position * (ret + yield / 100 / 252) + (position == 0 ? cash / 100 / 252 : 0);
            holding *= 1 + ret + yield / 100 / 252;
            EXPECT_NEAR(rows[t].holding, holding, 1e-12 * holding) << rows[t].date;
        }
        // The loop compares a row's strategy equity one step later, once a cost at that close is
        // known. The last row has no later step and is compared here.
        EXPECT_NEAR(rows.back().strategy, equity, 1e-12 * equity);

        for (const bool strategy : {true, false}) {
            const std::string side = strategy ? "strategy" : "buy_and_hold";
            SCOPED_TRACE(side);
            const Json& f = *json.find(side);
            const Worked w = work_out(rows, strategy, cash);
            expect_printed(f.find("total_return"), w.total_return, "total_return");
            expect_printed(f.find("cagr"), w.cagr, "cagr");
            expect_printed(f.find("volatility"), w.volatility, "volatility");
            expect_printed(f.find("sharpe"), w.sharpe, "sharpe");
            expect_printed(f.find("sortino"), w.sortino, "sortino");
            const Json& dd = *f.find("max_drawdown");
            expect_printed(dd.find("percent"), w.dd, "max_drawdown.percent");
            EXPECT_EQ(dd.find("peak")->text, w.peak);
            EXPECT_EQ(dd.find("trough")->text, w.trough);
            // A drawdown still open at the end has null as its recovery, not an empty text or the
            // last date.
            if (w.recovery.empty()) EXPECT_EQ(dd.find("recovery")->kind, Json::null);
            else EXPECT_EQ(dd.find("recovery")->text, w.recovery);
            EXPECT_EQ(dd.find("days")->as_double(), w.dd_days);
            expect_printed(f.find("calmar"), w.calmar, "calmar");
            expect_printed(f.find("exposure"), w.exposure, "exposure");
            EXPECT_EQ(f.find("switches")->as_double(), w.switches);
        }
        // The drawdown column is the strategy's.
        double high = 0;
        for (const CsvRow& row : rows) {
            high = std::max(high, row.strategy);
            EXPECT_NEAR(row.drawdown, (row.strategy / high - 1) * 100, 1e-9) << row.date;
        }

        // The spells in the market, each charged a cost in and (when it ends) a cost out.
        const Json& s = *json.find("strategy");
        std::vector<double> spells;
        // The step is missing from the loop head because each pass covers a whole run of equal
        // positions, and t then jumps to the first row after it. Runs in cash are passed over.
        for (size_t t = 1; t < n;) {
            const int p = rows[t].position;
            size_t end = t;
            while (end < n && rows[end].position == p) ++end;
            if (p != 0) {
                // The file's equity at the spell's last close has paid the whole change made there.
                double growth = rows[end - 1].strategy / rows[t - 1].strategy * (1 - bps / 10000);
                // The equity at the spell's last close has already paid for the whole change. For
                // a reversal at 10 basis points, dividing by 0.998 takes that out and multiplying
                // by 0.999 charges this spell its own exit alone. A spell still open at the end
                // has no exit to pay.
                if (end < n) {
                    const int change = std::abs(rows[end].position - p);
                    growth = growth / (1 - change * bps / 10000) * (1 - bps / 10000);
                }
                spells.push_back((growth - 1) * 100);
            }
            t = end;
        }
        double gains = 0, losses = 0;
        int won = 0, lost = 0;
        for (double v : spells) {
            // A spell that returns exactly zero counts among the spells but is neither a gain nor
            // a loss.
            if (v > 0) gains += v, ++won;
            if (v < 0) losses += v, ++lost;
        }
        // Both counts are divisors below, so a history without a winning or without a losing spell
        // must stop the case here.
        ASSERT_GT(won, 0);
        ASSERT_GT(lost, 0);
        const Json& periods = *s.find("periods");
        EXPECT_EQ(periods.find("count")->as_double(), static_cast<double>(spells.size()));
        expect_printed(periods.find("win_rate"), 100.0 * won / static_cast<double>(spells.size()), "win_rate");
        expect_printed(periods.find("average_gain"), gains / won, "average_gain");
        expect_printed(periods.find("average_loss"), losses / lost, "average_loss");
        expect_printed(s.find("profit_factor"), gains / -losses, "profit_factor");
        const double years = (rows.back().day - rows.front().day) / 365.25;
        expect_printed(s.find("switches_per_year"), work_out(rows, true, cash).switches / years, "switches_per_year");

        // Each calendar year from the last close of the year before.
        std::map<int, std::pair<double, double>> last_of_year;
        // Later rows of a year overwrite earlier ones, which leaves its last close. The map also
        // hands out the years in rising order, as the comparison below needs.
        for (const CsvRow& row : rows) last_of_year[std::stoi(row.date.substr(0, 4))] = {row.strategy, row.holding};
        const std::vector<Json>& years_json = json.find("years")->items;
        ASSERT_EQ(years_json.size(), last_of_year.size());
        // The first year has no close before it and is measured from the starting equity of 1.
        // After that, each year's end becomes the next one's start, so the yearly returns join
        // without a gap.
        std::pair<double, double> start{1, 1};
        double best = -1e9, worst = 1e9;
        size_t k = 0;
        for (const auto& [year, end] : last_of_year) {
            const Json& y = years_json[k++];
            EXPECT_EQ(y.find("year")->as_double(), year);
            expect_printed(y.find("strategy"), (end.first / start.first - 1) * 100, "year strategy");
            expect_printed(y.find("buy_and_hold"), (end.second / start.second - 1) * 100, "year buy_and_hold");
            best = std::max(best, (end.first / start.first - 1) * 100);
            worst = std::min(worst, (end.first / start.first - 1) * 100);
            start = end;
        }
        expect_printed(s.find("best_year")->find("return"), best, "best_year");
        expect_printed(s.find("worst_year")->find("return"), worst, "worst_year");
    }

    // The rows are the rated days of the ratings' own backtest, with their closes and ratings.
    const RunResult plain = kel({"backtest", "--data", "data", "--csv", "days.csv"});
    ASSERT_EQ(plain.status, 0) << plain.err;
    // Run again with the default options, because the file still holds the last case, which used
    // another index and would not match the closes of the plain backtest.
    ASSERT_EQ(kel({"backtest", "--data", "data", "--strategy", "--equity-csv", "eq.csv"}).status, 0);
    const std::vector<CsvRow> rows = read_equity_csv(read_file(dir.file("eq.csv")));
    std::istringstream days(read_file(dir.file("days.csv")));
    std::string line;
    std::getline(days, line);
    for (const CsvRow& row : rows) {
        ASSERT_TRUE(std::getline(days, line));
        const std::vector<std::string> c = split(line, ',');
        EXPECT_EQ(row.date, c[0]);
        // Equality without a tolerance is right here: the closes are read from decimal text in
        // both files, and the same number in both gives the same double.
        EXPECT_EQ(row.close, std::stod(c[1])) << row.date;
        EXPECT_EQ(row.up, std::stoi(c[2])) << row.date;
        EXPECT_EQ(row.down, std::stoi(c[3])) << row.date;
    }
    // The ratings' file must be used up as well; a further line would be a rated day that the
    // strategy left out.
    EXPECT_FALSE(std::getline(days, line));
}

// Every number of workers gives the same bytes, the grid has its ten rows, and the history
// is only read: its bytes and its time of change stay, even when it may only be read.
TEST_F(KelStrategyTest, TheSameOutputForEveryNumberOfWorkersAndTheHistoryOnlyRead) {
    const std::string history = dir.file("data/KEL.HST");
    // Takes away the right to write, so that, for a user bound by file permissions, opening the
    // history for writing would fail and show in the exit status.
    std::filesystem::permissions(history, std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
    const std::string bytes = read_file(history);
    const auto modified = std::filesystem::last_write_time(history);
    struct Output {
        std::string json, csv, table;
    };
    std::vector<Output> outputs;
    for (const char* jobs : {"1", "8"}) {
        SCOPED_TRACE(jobs);
        const RunResult j = kel({"backtest", "--data", "data", "--strategy", "--grid", "--json", "--jobs", jobs,
                                 "--equity-csv", "eq.csv", "--chart", "chart.png"});
        ASSERT_EQ(j.status, 0) << j.err;
        EXPECT_EQ(j.err, "");  // no progress bar: standard error is no terminal
        // The next round writes to the same file name, so the bytes have to be kept before it
        // starts.
        const std::string csv = read_file(dir.file("eq.csv"));
        const RunResult t = kel({"backtest", "--data", "data", "--strategy", "--grid", "--jobs", jobs});
        ASSERT_EQ(t.status, 0) << t.err;
        outputs.push_back({j.out, csv, t.out});
    }
    EXPECT_EQ(outputs[1].json, outputs[0].json);
    EXPECT_EQ(outputs[1].csv, outputs[0].csv);
    EXPECT_EQ(outputs[1].table, outputs[0].table);
    EXPECT_EQ(read_file(history), bytes);
    EXPECT_EQ(std::filesystem::last_write_time(history), modified);
    EXPECT_TRUE(std::filesystem::is_regular_file(dir.file("chart.png")));

    // Ten thresholds, the one of the defaults giving the run's own figures.
    const Json json = json_of(outputs[0].json);
    const std::vector<Json>& grid = json.find("grid")->items;
    ASSERT_EQ(grid.size(), 10u);
    for (size_t k = 0; k < grid.size(); ++k) EXPECT_EQ(grid[k].find("threshold")->as_double(), 50 + 5 * k);
    // Row 8 is the threshold 50 + 5 * 8 = 90, which the defaults use for both enter and exit. Its
    // figures are compared as text with those of the run itself, so they must agree to the last
    // printed digit.
    const Json& at90 = grid[8];
    const Json& s = *json.find("strategy");
    EXPECT_EQ(at90.find("cagr")->text, s.find("cagr")->text);
    EXPECT_EQ(at90.find("max_drawdown")->text, s.find("max_drawdown")->find("percent")->text);
    EXPECT_EQ(at90.find("exposure")->text, s.find("exposure")->text);
    EXPECT_EQ(at90.find("switches")->text, s.find("switches")->text);
    ASSERT_NE(json.find("grid_best"), nullptr);
    const std::string& table = outputs[0].table;
    const size_t at = table.find("Thresholds: enter = exit = T");
    ASSERT_NE(at, std::string::npos);
    const std::vector<std::string> lines = lines_of(table.substr(at));
    ASSERT_GE(lines.size(), 13u);
    // The ten rows follow the title and one more line, hence the offset of 2. The conversion skips
    // leading blanks and stops after the first number, which is the threshold.
    for (size_t k = 0; k < 10; ++k) EXPECT_EQ(std::stoi(lines[2 + k]), 50 + 5 * static_cast<int>(k)) << lines[2 + k];
}

// [The chart]

// A PDF whose cross-reference table points at its objects, with one A4 page across.
void expect_well_formed_pdf(const std::string& pdf) {
    ASSERT_EQ(pdf.substr(0, 5), "%PDF-");
    const size_t eof = pdf.rfind("%%EOF");
    ASSERT_NE(eof, std::string::npos);
    // The marker is five bytes long, which leaves room for a line end of at most two after it.
    EXPECT_LE(pdf.size() - eof, 7u);
    const size_t startxref = pdf.rfind("startxref");
    ASSERT_NE(startxref, std::string::npos);
    const size_t xref = std::stoul(pdf.substr(startxref + 9));
    ASSERT_EQ(pdf.compare(xref, 4, "xref"), 0);
    std::istringstream table(pdf.substr(xref + 4));
    int first = 0, count = 0;
    table >> first >> count;
    ASSERT_GT(count, 3);
    for (int k = 0; k < count; ++k) {
        std::string offset, generation, kind;
        table >> offset >> generation >> kind;
        if (kind != "n") continue;
        // Entries are numbered from the first number of the section, so entry k describes object
        // first + k, and its header must stand exactly at the offset given. Entries marked f are
        // free and point at no object.
        const std::string object = std::to_string(first + k) + " 0 obj";
        EXPECT_EQ(pdf.compare(std::stoul(offset), object.size(), object), 0) << object;
    }
    EXPECT_NE(pdf.find("/MediaBox [ 0 0 841.89 595.28 ]"), std::string::npos);
    int pages = 0;
    // The search text is also the beginning of /Type /Pages, the node that holds the page tree.
    // Comparing one character more keeps that node out of the count.
    for (size_t p = pdf.find("/Type /Page"); p != std::string::npos; p = pdf.find("/Type /Page", p + 1))
        pages += pdf.compare(p, 12, "/Type /Pages") != 0 ? 1 : 0;
    EXPECT_EQ(pages, 1);
}

// Builds the days in-process from a backtest, so that the three charts are drawn from one result
// and can be looked at without going through the command.
TEST_F(KelStrategyTest, TheChartComesAsPngSvgAndPdf) {
    BacktestOptions options;
    options.data_folder = dir.file("data");
    options.horizons.clear();
    options.jobs = 4;
    BacktestRun run;
    std::string error;
    ASSERT_TRUE(run_backtest(options, &run, &error)) << error;
    // Closes are held as floats and are rounded to the cent as doubles, and the ratings are turned
    // into the whole percentages that the thresholds are compared with.
    std::vector<StrategyDay> days;
    for (const BacktestDay& d : run.days)
        days.push_back({d.date, std::round(static_cast<double>(d.close) * 100) / 100, shown_percent(d.up),
                        shown_percent(d.down)});
    StrategyOptions o;
    o.go_short = true;
    const StrategyResult r = run_strategy(days, o);

    ASSERT_TRUE(draw_strategy_chart(r, o, "DJIA", dir.file("chart.png"), &error)) << error;
    const Picture png = load_png(dir.file("chart.png"));
    ASSERT_EQ(png.width, 1200);
    ASSERT_EQ(png.height, 800);
    // The strategy's line, buy-and-hold's and the shading of a long spell all show.
    int blue = 0, orange = 0, green = 0;
    for (int y = 0; y < png.height; ++y)
        for (int x = 0; x < png.width; ++x) {
            // A pixel is red, green and blue from the high byte down. Red is taken without a mask,
            // so the byte above it has to be zero.
            const uint32_t c = png.at(x, y);
            const int red = static_cast<int>(c >> 16), g = static_cast<int>(c >> 8 & 0xff), b = static_cast<int>(c & 0xff);
            blue += b > 120 && red < 60 && g < 100 ? 1 : 0;
            orange += red > 200 && g > 100 && g < 150 && b < 60 ? 1 : 0;
            // The shading is a pale tint, so the test asks for a bright pixel whose green stands a
            // little above the other two: 220, 240, 225 counts, while white and grey do not.
            green += g > red + 10 && g > b + 8 && red > 200 ? 1 : 0;
        }
    // These are lower bounds on the area and not exact counts, so small changes in the drawing
    // pass while a missing line or missing shading fails.
    EXPECT_GT(blue, 2000);
    EXPECT_GT(orange, 1500);
    EXPECT_GT(green, 20000);

    ASSERT_TRUE(draw_strategy_chart(r, o, "DJIA", dir.file("chart.svg"), &error)) << error;
    const std::string svg = read_file(dir.file("chart.svg"));
    // The document is parsed from memory, with network access forbidden to the parser. The result
    // is null when the text is not well-formed.
    xmlDocPtr doc = xmlReadMemory(svg.data(), static_cast<int>(svg.size()), "chart.svg", nullptr, XML_PARSE_NONET);
    ASSERT_NE(doc, nullptr) << "the SVG is no well-formed XML";
    const xmlNode* root = xmlDocGetRootElement(doc);
    ASSERT_NE(root, nullptr);
    EXPECT_STREQ(reinterpret_cast<const char*>(root->name), "svg");
    // The attribute comes back as a copy that the caller has to release with xmlFree; the root
    // element belongs to the document and goes with it.
    xmlChar* width = xmlGetProp(root, reinterpret_cast<const xmlChar*>("width"));
    EXPECT_STREQ(reinterpret_cast<const char*>(width), "1200pt");
    xmlFree(width);
    xmlFreeDoc(doc);

    ASSERT_TRUE(draw_strategy_chart(r, o, "DJIA", dir.file("chart.pdf"), &error)) << error;
    expect_well_formed_pdf(read_file(dir.file("chart.pdf")));

    // A file that cannot be written is said so.
    EXPECT_FALSE(draw_strategy_chart(r, o, "DJIA", dir.file("no/such/chart.png"), &error));
    EXPECT_NE(error.find("could not be written"), std::string::npos) << error;
    // Tried for the PDF as well as the PNG, so that a missing folder is reported for both formats
    // and not taken for a finished chart.
    EXPECT_FALSE(draw_strategy_chart(r, o, "DJIA", dir.file("no/such/chart.pdf"), &error));
    EXPECT_NE(error.find("could not be written"), std::string::npos) << error;
}

// [Refusals]

TEST_F(KelStrategyTest, RefusesWhatItCannotDo) {
    // An S&P 500 close missing on a rated day of a history that has data there.
    std::filesystem::copy(dir.file("data"), dir.file("gap"));
    HistoryImageFile image;
    std::string error;
    ASSERT_TRUE(read_history_image(dir.file("gap"), &image, &error)) << error;
    int16_t gap_day = 0;
    ASSERT_TRUE(day_of_date(2026, 6, 16, &gap_day));
    const HistoryBlocks blocks{image.first_date, image.last_date, image.blocks};
    DayRecord record = history_blocks_day(blocks, gap_day);
    // The day must have had a close before it is taken away; otherwise the refusal expected below
    // would not show that the gap was noticed.
    ASSERT_GT(record.sp_close, 0);
    // Only the S&P 500 figures are cleared. The other figures of the day stay, so it still counts
    // as a day with data, and only a run on this index has something to refuse.
    record.sp_close = record.sp_high = record.sp_low = 0;
    put_history_days(&image, {{gap_day, record}});
    ASSERT_TRUE(write_history_image(image, &error)) << error;

    struct Case {
        std::vector<std::string> args;
        int status;
        const char* says;
    };
    const std::vector<std::string> s = {"backtest", "--data", "data", "--strategy"};
    const auto with = [&](std::vector<std::string> more) {
        std::vector<std::string> args = s;
        args.insert(args.end(), more.begin(), more.end());
        return args;
    };
    // Status 2 stands for a command line that is refused, and status 1 for a run that cannot be
    // carried out, such as a period of one day, a missing folder or a gap in the index. Both leave
    // standard output empty.
    const Case cases[] = {
        {with({"--enter", "0"}), 2, "--enter '0' is not a whole percentage from 1 to 100"},
        {with({"--enter", "101"}), 2, "is not a whole percentage"},
        {with({"--exit", "85.5"}), 2, "--exit '85.5' is not a whole percentage"},
        {with({"--exit", "x"}), 2, "is not a whole percentage"},
        {with({"--cost-bps", "-1"}), 2, "--cost-bps '-1' is not a number of basis points from 0 to 1000"},
        {with({"--cost-bps", "1e3"}), 2, "is not a number of basis points"},
        {with({"--cash-rate", "2,5"}), 2, "--cash-rate '2,5' is not a percentage from -10 to 100"},
        {with({"--dividend-yield", "26"}), 2, "is not a percentage from 0 to 25"},
        {with({"--chart", "equity.gif"}), 2, "name a .png, .svg or .pdf file"},
        {with({"--chart", ".png"}), 2, "name a .png, .svg or .pdf file"},
        {with({"--equity-csv", ""}), 2, "--equity-csv needs a file name"},
        {with({"--equity-csv", "data/KEL.HST"}), 2, "is the history itself"},
        {with({"--horizons", "5"}), 2, "--horizons belongs to the ratings' summary"},
        {with({"--csv", "days.csv"}), 2, "--csv belongs to the ratings' summary"},
        {{"backtest", "--data", "data", "--grid"}, 2, "--grid belongs to --strategy"},
        {{"backtest", "--data", "data", "--enter", "80"}, 2, "--enter belongs to --strategy"},
        {with({"--from", "2026-12-21"}), 1, "the period holds one day with data"},
        {with({"--equity-csv", "no/such/eq.csv"}), 1, "no/such/eq.csv could not be written"},
        {with({"--chart", "no/such/chart.svg"}), 1, "no/such/chart.svg could not be written"},
        {{"backtest", "--data", "gap", "--strategy", "--index", "sp"}, 1,
         "the S&P 500 has no close on 06/16/2026, a day with data"},
    };
    // Read before the cases run, since one of them names the history as its own output file. The
    // comparison after the loop shows that it was refused before anything was written to it.
    const std::string history = read_file(dir.file("data/KEL.HST"));
    for (const Case& c : cases) {
        std::string line;
        for (const std::string& a : c.args) line += a + " ";
        SCOPED_TRACE(line);
        const RunResult r = kel(c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
    EXPECT_EQ(read_file(dir.file("data/KEL.HST")), history);  // refused as an output, it is intact

    const RunResult help = kel({"backtest", "--help"});
    EXPECT_EQ(help.status, 0);
    for (const char* says : {"usage: kel backtest --strategy", "A synthetic history (kel demo) says nothing about real",
                             "  Sharpe ratio ", "  profit factor ", "  maximum drawdown "})
        EXPECT_NE(help.out.find(says), std::string::npos) << says;
}

}  // namespace
