/*
 * Checks the command line of a strategy backtest, rates the days once, trades on those ratings and
 * writes what was asked for. Every option is checked before the ratings start, so a wrong command
 * line ends early with status 2, while work that fails later ends with status 1. The rated days
 * become a plain list of date, close and the two ratings, which the main run and the grid share.
 * The equity file and the chart are written before the figures go to standard output, so a failed
 * file leaves no figures printed.
 */
#include "tools/kel/kel_strategy_command.h"

#include "tools/kel/kel_dates.h"
#include "tools/kel/kel_strategy.h"
#include "tools/kel/kel_strategy_chart.h"
#include "timing/engine/rating.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

// The extern declaration in the header gives this pointer external linkage; a const at namespace
// scope would otherwise be visible in this source file alone. The defaults named in the text are
// not set here: they are what a fresh StrategyOptions holds when an option is absent, so a change
// there needs a change here.
const char* const strategy_help =
    "\n"
    "usage: kel backtest --strategy --data DIR [--from DATE] [--to DATE]\n"
    "                    [--index djia|nyse|sp] [--sysparms FILE] [--jobs N] [--json]\n"
    "                    [--enter N] [--exit N] [--short] [--same-close] [--cost-bps N]\n"
    "                    [--cash-rate PCT] [--dividend-yield PCT] [--grid]\n"
    "                    [--equity-csv FILE] [--chart FILE.png|FILE.svg|FILE.pdf]\n"
    "\n"
    "Rates the days as above and trades on the ratings, beside buying the index at the\n"
    "period's first close and holding it.  After day E's rating: up >= --enter N (default\n"
    "90) means invested, else down >= --exit N (default 90) means out, in cash; otherwise\n"
    "the position of the day before.  The strategy starts in cash.  The position decided\n"
    "after E is taken at the close of the next day with data and earns the index's\n"
    "close-to-close returns from the day after.\n"
    "\n"
    "  --short          out means short instead of in cash\n"
    "  --same-close     trade at E's own close, which no one can (the rating needs that\n"
    "                   close): it looks ahead, and is there only to show the difference\n"
    "  --cost-bps N     each change of position costs N basis points of equity (default\n"
    "                   5); short to long counts twice\n"
    "  --cash-rate PCT  days in cash earn PCT percent a year, PCT/252 a day (default 0)\n"
    "  --dividend-yield PCT  the index is a price index, without dividends; this adds\n"
    "                   PCT/252 percent a day to every invested day of both (a short\n"
    "                   position pays it)\n"
    "  --grid           also run enter = exit = 50, 55, ... 95 and show CAGR, maximum\n"
    "                   drawdown, exposure and switches for each; a best threshold whose\n"
    "                   neighbours both fall short of it by more than half of its lead\n"
    "                   over buy-and-hold is flagged as an isolated optimum\n"
    "  --equity-csv FILE  one row per day: date,close,up,down,position,strategy,\n"
    "                   buy_and_hold,drawdown (position held over the day's return: 1\n"
    "                   invested, 0 cash, -1 short; equity from 1.0; drawdown in percent)\n"
    "  --chart FILE     the equity curves on a log scale with the days in the market\n"
    "                   shaded and the drawdown beneath: PNG 1200 x 800, SVG, or PDF on A4\n"
    "  --json           everything as one JSON document (see docs/strategy-backtest.md)\n"
    "\n"
    "The figures (in percent unless said otherwise):\n"
    "  total return       the last close's equity against the 1.0 it started with\n"
    "  CAGR               the yearly rate compounding to it over calendar days / 365.25\n"
    "  volatility         the standard deviation of the daily returns x sqrt(252)\n"
    "  Sharpe ratio       mean daily return over cash, per standard deviation, x sqrt(252)\n"
    "  Sortino ratio      the same per downside deviation (of the returns below cash)\n"
    "  maximum drawdown   the deepest fall from a high, with peak, trough, recovery\n"
    "  length             calendar days from the peak to the recovery (or the last day)\n"
    "  Calmar ratio       CAGR / |maximum drawdown|\n"
    "  exposure           the share of the days spent in the market, long or short\n"
    "  switches           the changes of position, in all and per year\n"
    "  in-market periods  spells of one position other than cash, charged a cost in and out\n"
    "  win rate           the share of the periods that gained\n"
    "  average gain, loss the mean return of the periods that gained, and of those that lost\n"
    "  profit factor      the periods' gains summed, over their losses summed\n"
    "  best, worst year   the calendar years of the highest and the lowest return\n"
    "  year by year       each calendar year's return from the year before's last close\n"
    "\n"
    "A synthetic history (kel demo) says nothing about real markets: its figures only\n"
    "show what the tool does.  The history is read, never changed.\n";

namespace {

constexpr int status_ok = 0;
constexpr int status_failed = 1;
constexpr int status_arguments = 2;

// Returns the status as well as printing, so that a caller can report and leave in one statement;
// failure below works the same way for status 1.
int usage_error(const std::string& message) {
    std::fprintf(stderr, "kel backtest: %s (see kel backtest --help)\n", message.c_str());
    return status_arguments;
}

int failure(const std::string& message) {
    std::fprintf(stderr, "kel backtest: %s\n", message.c_str());
    return status_failed;
}

// A decimal number from first to last: an optional minus, digits, an optional point
// and more digits; no blank, exponent or anything else.
bool decimal_number(const std::string& text, double first, double last, double* value) {
    // A lone "-" keeps its place at 0, so the loop meets the sign as a character that is no digit
    // and refuses it; "-5" starts reading at the 5.
    size_t at = text.size() > 1 && text[0] == '-' ? 1 : 0;
    size_t digits = 0, points = 0;
    for (; at < text.size(); ++at) {
        // isdigit is undefined for negative values, which a signed char holds for bytes above 127,
        // hence the cast.
        if (std::isdigit(static_cast<unsigned char>(text[at]))) ++digits;
        else if (text[at] == '.' && points == 0) ++points;
        else return false;
    }
    // Digits before and after the point count together, so ".5" and "5." both pass, while an empty
    // text or a lone "." has no digit and fails.
    if (digits == 0 || digits > 12) return false;
    const double v = std::strtod(text.c_str(), nullptr);
    if (!(v >= first && v <= last)) return false;
    *value = v == 0 ? 0 : v;  // no -0 in the settings
    return true;
}

// Returns true and leaves the value at its default when the option is absent. On false the message
// is already printed and status holds the exit status. The point is refused before the number is
// read, so "90.0" fails although it is whole, while "090" passes as 90.
bool threshold(const ParsedArguments& args, const char* name, int* value, int* status) {
    if (!args.has(name)) return true;
    const std::string text = args.get(name);
    double v = 0;
    if (text.find('.') != std::string::npos || !decimal_number(text, 1, 100, &v)) {
        *status = usage_error(std::string("--") + name + " '" + text + "' is not a whole percentage from 1 to 100");
        return false;
    }
    *value = static_cast<int>(v);
    return true;
}

// The fractional counterpart of threshold, with the same contract. decimal_number writes the value
// only when it succeeds, so a refused text leaves the default untouched.
bool rate(const ParsedArguments& args, const char* name, double first, double last, const char* what,
          double* value, int* status) {
    if (!args.has(name)) return true;
    const std::string text = args.get(name);
    if (!decimal_number(text, first, last, value)) {
        *status = usage_error(std::string("--") + name + " '" + text + "' is not " + what);
        return false;
    }
    return true;
}

// True when path names the folder's history file (under any spelling or link).
bool is_history_file(const std::string& path, const std::string& folder) {
    // With an error code the iterator does not throw on a folder that cannot be opened: the loop
    // is then empty and the answer is false.
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        // The name is compared in capitals, so a history stored as "kel.hst" is found too.
        // equivalent then compares the files themselves rather than their spellings, and gives
        // false for a path that does not exist yet.
        std::string name = entry.path().filename().string();
        for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (name == "KEL.HST" && std::filesystem::equivalent(entry.path(), path, ec)) return true;
    }
    return false;
}

}  // namespace

// The flag is true for the options whose text is read with args.get in this file and false for
// those that are only tested with args.has. A new option needs its entry here as well as its
// reading in run_strategy_command.
std::vector<OptionRule> strategy_option_rules() {
    return {{"strategy", false},   {"enter", true},     {"exit", true},           {"short", false},
            {"same-close", false}, {"cost-bps", true},  {"cash-rate", true},      {"dividend-yield", true},
            {"grid", false},       {"equity-csv", true}, {"chart", true}};
}

// When several are given, the order of the rules decides which one is named, not their order on
// the command line.
std::string strategy_option_given(const ParsedArguments& args) {
    for (const OptionRule& rule : strategy_option_rules())
        if (args.has(rule.name)) return rule.name;
    return "";
}

// options is taken by value because its horizons are emptied further down; the caller's own copy
// keeps them.
int run_strategy_command(const ParsedArguments& args, BacktestOptions options,
                         const std::function<void(long done, long total)>& progress) {
    for (const char* name : {"horizons", "csv"})
        if (args.has(name))
            return usage_error(std::string("--") + name +
                               " belongs to the ratings' summary, not to --strategy (its days go to --equity-csv)");
    // Starts with the defaults, which the calls below overwrite only for options that were given.
    // Each chain of || stops at the first bad option, so one message is printed and status belongs
    // to it.
    StrategyOptions o;
    int status = 0;
    if (!threshold(args, "enter", &o.enter, &status) || !threshold(args, "exit", &o.exit, &status)) return status;
    o.go_short = args.has("short");
    o.same_close = args.has("same-close");
    if (!rate(args, "cost-bps", 0, 1000, "a number of basis points from 0 to 1000", &o.cost_bps, &status) ||
        !rate(args, "cash-rate", -10, 100, "a percentage from -10 to 100", &o.cash_rate, &status) ||
        !rate(args, "dividend-yield", 0, 25, "a percentage from 0 to 25", &o.dividend_yield, &status))
        return status;

    StrategyReport report;
    report.index_name = backtest_index_name(options.index);
    report.index_title = backtest_index_title(options.index);
    report.data_folder = options.data_folder;
    report.sysparms = options.sysparms;
    // The two bounds are recorded only when the user named them, although options holds dates in
    // either case.
    if (args.has("from")) report.from_option = iso_date(options.from);
    if (args.has("to")) report.to_option = iso_date(options.to);
    report.grid = args.has("grid");
    // From here on an empty name means that the file was not asked for. That is why an option
    // given with an empty name has to be refused below: it would otherwise be passed over in
    // silence.
    report.equity_csv = args.get("equity-csv");
    report.chart = args.get("chart");
    if (args.has("equity-csv") && report.equity_csv.empty()) return usage_error("--equity-csv needs a file name");
    // Only the success of the parse counts here: the drawing later gets the path, not this format.
    ChartFormat format = ChartFormat::png;
    if (args.has("chart") && !chart_format_of(report.chart, &format))
        return usage_error("--chart '" + report.chart + "': name a .png, .svg or .pdf file");
    // This has to come before either file is opened, since opening the history for writing would
    // empty it.
    for (const std::string& file : {report.equity_csv, report.chart})
        if (!file.empty() && is_history_file(file, options.data_folder))
            return usage_error(file + " is the history itself, which is only read");

    // The ratings once, for the run and the whole grid alike.
    options.horizons.clear();
    // The horizons were emptied because the strategy uses only the run's days, with their closes
    // and ratings.
    BacktestRun run;
    std::string error;
    if (!run_backtest(options, &run, &error, progress)) return failure(error);
    std::vector<StrategyDay> days;
    days.reserve(run.days.size());
    for (const BacktestDay& d : run.days) {
        // The history keeps prices in hundredths: the close to the cent, as the CSV shows it.
        const double close = std::round(static_cast<double>(d.close) * 100) / 100;
        // Written as a negation so that NaN is refused along with zero and negative closes. The
        // rounding comes first: 1234.5601 becomes 1234.56, and a close under half a cent becomes 0
        // and is refused here.
        if (!(close > 0))
            return failure("the " + report.index_title + " has no close on " + us_date(d.date) +
                           ", a day with data; the strategy needs one on every day");
        // The ratings enter as the percentages that shown_percent gives, the same conversion that
        // the grid for tomorrow applies before its test for 90.
        days.push_back({d.date, close, shown_percent(d.up), shown_percent(d.down)});
    }
    if (days.size() < 2) return failure("the period holds one day with data; a strategy needs two at least");

    // The grid gets the same days and settings as the main run, so costs, rates and the choice of
    // short or cash carry over to it; without --grid its rows stay empty.
    const StrategyResult result = run_strategy(days, o);
    const std::vector<GridRow> grid = report.grid ? run_strategy_grid(days, o) : std::vector<GridRow>{};

    if (!report.equity_csv.empty()) {
        std::FILE* file = std::fopen(report.equity_csv.c_str(), "w");
        const bool csv_written = file != nullptr && write_strategy_csv(result, file);
        // Buffered rows may reach the disk only on closing, so a failed close counts as a failed
        // write. Setting file to null lets the next test cover the opening and the closing
        // together, beside the result of the writing.
        if (file != nullptr && std::fclose(file) != 0) file = nullptr;
        if (!csv_written || file == nullptr) return failure(report.equity_csv + " could not be written");
    }
    if (!report.chart.empty() && !draw_strategy_chart(result, o, report.index_title, report.chart, &error))
        return failure(error);
    // Standard output comes last, and a failed write there is reported as status 1 even though the
    // files asked for are already complete.
    const bool shown = args.has("json") ? write_strategy_json(result, o, report, grid, stdout)
                                        : write_strategy_table(result, o, report, grid, stdout);
    if (!shown) return failure("the figures could not be written to standard output");
    return status_ok;
}
