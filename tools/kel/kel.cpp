// kel: the market history tool.  Imports days from CSV files into a history, exports
// them again, checks it, gives each year's exchange holidays, writes a synthetic history
// for demonstrations, and runs the timing engine over a history the way the market
// timing screen does.
#include "tools/kel/kel_analyse.h"
#include "common/version.h"
#include "tools/kel/kel_arguments.h"
#include "tools/kel/kel_backtest.h"
#include "tools/kel/kel_check.h"
#include "tools/kel/kel_dates.h"
#include "tools/kel/kel_demo.h"
#include "tools/kel/kel_export.h"
#include "tools/kel/kel_holidays.h"
#include "tools/kel/kel_import.h"
#include "tools/kel/kel_new.h"
#include "tools/kel/kel_rules.h"
#include "tools/kel/kel_strategy_command.h"
#include "tools/kel/kel_tomorrow.h"

#include "common/files/calendar.h"
#include "common/files/exchange_holidays.h"
#include "common/host/guarded_main.h"
#include "timing/history_loader.h"
#include "tools/kel/kel_history.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <map>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// The command functions below return one of these and kel_main hands the value on unchanged. The
// numbers are part of the interface that overview_help and rate_help promise to scripts, so they
// must not be renumbered.
constexpr int status_ok = 0;
constexpr int status_failed = 1;     // the work could not be done (input refused, file not written)
constexpr int status_arguments = 2;  // the command line is wrong
constexpr int status_alert = 3;      // kel rate --alert-at: the last day is rated N or more

// This list is kept by hand beside the dispatch in kel_main, so a new command needs a line here
// and a comparison there. The same text goes to standard error when no command is given and to
// standard output when help is asked for.
const char* const overview_help =
    "kel: the market history tool\n"
    "\n"
    "usage: kel COMMAND [OPTIONS]\n"
    "\n"
    "commands:\n"
    "  import   merge the days of CSV files into a folder's KEL.HST, field by field\n"
    "  export   print the days of a KEL.HST that hold data, as CSV\n"
    "  new      make an empty KEL.HST, for data maintenance to store days into\n"
    "  check    list what is wrong with a KEL.HST: gaps, prices out of order, ...\n"
    "  holidays print a year's exchange holidays, or store them in a SYSPARMS.IDX\n"
    "  demo     write a synthetic KEL.HST for demonstrations and tests\n"
    "  analyse  run the timing engine over 346 days and print every series as JSON\n"
    "  rate     print the expert ratings of the last days, as the screen shows them\n"
    "  backtest rate each day of the history beside the index's later returns, or\n"
    "           trade on the ratings against buy-and-hold (--strategy)\n"
    "  tomorrow rate the next trading day over a grid of price moves and breadth\n"
    "  rules    print the text of every expert rule, as the screen explains them\n"
    "\n"
    "'kel COMMAND --help' describes a command.  Dates are written YYYY-MM-DD,\n"
    "MM/DD/YYYY or MM/DD/YY (00 to 69 are 2000 to 2069).  The exit status is 0 on\n"
    "success, 1 when the work could not be done and 2 when the command line is wrong;\n"
    "'kel rate --alert-at N' gives 3 when the last day is rated N or more.\n";

// Two of the limits are one number in different units: 16777215 is 2^24 - 1, and 167772.15 is that
// count taken as cents. The issue count limit of 32767 is the largest signed 16-bit value. The
// option names of the single breadth series are written out here, while the parser takes them from
// series_options, so a change to that table must be repeated in this text.
const char* const import_help =
    "usage: kel import --data DIR [--first DATE] [--dry-run] FILE.csv\n"
    "       kel import --data DIR [--first DATE] [--dry-run] [--djia FILE]\n"
    "                  [--nyse FILE] [--sp FILE] [--breadth FILE] [--advances FILE]\n"
    "                  [--declines FILE] [--unchanged FILE] [--new-highs FILE]\n"
    "                  [--new-lows FILE] [--adv-volume FILE] [--dec-volume FILE]\n"
    "                  [--unch-volume FILE] [--volume-unit UNIT] [--allow-missing]\n"
    "\n"
    "Merges the days of the files into DIR/KEL.HST, making the file when there is\n"
    "none.  A file changes only the fields it carries: on a day the history holds,\n"
    "every other field keeps its value.\n"
    "\n"
    "FILE.csv has a header row naming the record's columns, in any order (the form\n"
    "'kel export' writes): date and any of advances, declines, unchanged, new_highs,\n"
    "new_lows, adv_volume, dec_volume, unch_volume, djia_high, djia_low, djia_close,\n"
    "nyse_high, nyse_low, nyse_close, sp_high, sp_low, sp_close.  Issue counts are\n"
    "whole numbers up to 32767, volumes thousands of shares up to 16777215, prices\n"
    "index points up to 167772.15, rounded to cents on their digits (half away from\n"
    "zero).\n"
    "\n"
    "Instead of FILE.csv, the exports of data sites:\n"
    "  --djia FILE, --nyse FILE, --sp FILE\n"
    "                  daily prices of the Dow Jones Industrial Average, the NYSE\n"
    "                  Composite and the S&P 500: Date, High, Low and Close found by\n"
    "                  name (Open, Adj Close, Volume, <TICKER> and the like are\n"
    "                  ignored); a close-only series (DATE,DJIA / DATE,NYSE /\n"
    "                  DATE,SP500) gives the close alone\n"
    "  --breadth FILE  NYSE breadth: any of the columns above or advancing,\n"
    "                  declining and unchanged issues, new highs, new lows,\n"
    "                  advancing, declining and unchanged volume\n"
    "  --advances FILE ... --unch-volume FILE\n"
    "                  one breadth series each (--advances, --declines, --unchanged,\n"
    "                  --new-highs, --new-lows, --adv-volume, --dec-volume,\n"
    "                  --unch-volume): the date and the figure, two columns with or\n"
    "                  without a header; trailing rows of 0 are left out (and said)\n"
    "  --volume-unit shares|thousands|millions\n"
    "                  what the volumes are in (default thousands); kept in\n"
    "                  thousands\n"
    "  --allow-missing on a day the history does not hold, a figure no file gives is\n"
    "                  stored as 0 (no data) instead of being refused\n"
    "  --first DATE    the first date of a new file (a weekday whose slot holds the\n"
    "                  header; default the weekday before the first day), or an\n"
    "                  earlier one for an existing file\n"
    "  --dry-run       check everything and report, write nothing\n"
    "\n"
    "Case, blanks, underscores, dots and <> in headers do not matter.  Dates:\n"
    "YYYYMMDD, YYYY-MM-DD, MM/DD/YYYY, MM/DD/YY or DD-Mon-YYYY, one form per file.\n"
    "null, NaN, ., - or an empty cell is no figure; a row without any is a market\n"
    "holiday, skipped and counted; a row with some missing is refused.  Thousands\n"
    "separators are read.  Days before the history's first date move it back; the\n"
    "old days keep their bytes.\n"
    "\n"
    "Every file is checked completely first.  A row that cannot be stored is\n"
    "reported as FILE:LINE: reason (each kind at most five times, then counted), and\n"
    "then nothing is written.  The report gives per field group (breadth, DJIA,\n"
    "NYSE, S&P 500) the days added and changed.  The new file takes the old one's\n"
    "place only once written whole.\n";

const char* const check_help =
    "usage: kel check --data DIR [--sysparms FILE] [--from DATE] [--to DATE]\n"
    "                 [--end DATE[,DATE...]] [--json]\n"
    "\n"
    "Reads DIR/KEL.HST, never changing it, and prints the history's extent and its\n"
    "days with data, then one line for each finding:\n"
    "  trading days without data, one line per run of them (a trading day is a\n"
    "    weekday that is no exchange holiday of its year, by the rules of 'kel\n"
    "    holidays', and no date of the holiday table of FILE, by default\n"
    "    SYSPARMS.IDX in the working directory when there is one)\n"
    "  days with data on which the exchanges are closed\n"
    "  prices out of order: a high below its low, a close above its high or below\n"
    "    its low\n"
    "  a day whose figures all equal the day before's\n"
    "  advances + declines + unchanged more than half away from the median of the 20\n"
    "    days with data before\n"
    "  figures that are 0 on the last days with data while they were not before\n"
    "  per end date of --end, whether 346 days with data lead up to it\n"
    "--from and --to limit the days looked at.  The exit status is 1 when there is\n"
    "any finding, 0 when there is none.\n"
    "\n"
    "  --json   one document instead: {\"history\", \"first_date\", \"last_date\",\n"
    "           \"first_day_with_data\", \"last_day_with_data\", \"days_with_data\",\n"
    "           \"findings\": [{\"kind\", \"from\", \"to\", \"text\"}, ...],\n"
    "           \"end_dates\": [{\"date\", \"days_with_data\"}, ...]} with dates as\n"
    "           YYYY-MM-DD; kind is missing_days, closed_day, price_order,\n"
    "           repeated_day, issues_jump, trailing_zeros or short_history\n";

// The years are spelled out here and again in the refusal in run_holidays_command, while the test
// itself uses first_table_year and last_table_year. Moving those constants means editing both
// texts.
const char* const holidays_help =
    "usage: kel holidays YEAR [--write FILE]\n"
    "\n"
    "Prints the NYSE holidays of YEAR (1980 to 2068) in the ten slots of the holiday\n"
    "table, in its order, each under a comment line naming its slot: New Year's Day,\n"
    "Washington's Birthday, Good Friday, Memorial Day, Independence Day, Labor Day,\n"
    "Thanksgiving Day, Christmas Day, then Martin Luther King Day (from 1998) and\n"
    "Juneteenth (from 2022) in the two Other slots.  A holiday on a Sunday is closed\n"
    "the Monday after, one on a Saturday the Friday before; a New Year's Day on a\n"
    "Saturday closes no day, and its slot holds that Saturday (never 0, which every\n"
    "program would take for an out-of-date table).\n"
    "\n"
    "  --write FILE  also store them into the parameter file FILE (a SYSPARMS.IDX),\n"
    "                keeping every other byte and its permissions\n";

const char* const rules_help =
    "usage: kel rules [--messages FILE]\n"
    "\n"
    "Prints the text of every expert rule's outcome, messages 120 (no rule fired) to\n"
    "181, as the market timing screen explains them, from the module's help file:\n"
    "FILE, else ZADERE1.DAZ in the working directory, else the one installed beside\n"
    "kel.\n";

const char* const export_help =
    "usage: kel export --data DIR [--from DATE] [--to DATE]\n"
    "\n"
    "Prints the days of DIR/KEL.HST that hold data (any figure not 0) as CSV on\n"
    "standard output: a header row, then one row per day, oldest first, with dates as\n"
    "YYYY-MM-DD and prices with two decimals.  'kel import' reads the result back.\n"
    "\n"
    "  --from DATE   the first day to print\n"
    "  --to DATE     the last day to print\n";

// Day numbers begin at 01/01/1980, and the history's first date lies one weekday before the first
// trading day. That is why the earliest start is 01/02/1980: it leaves day 1 for the first date.
const char* const demo_help =
    "usage: kel demo --data DIR --from DATE --to DATE [--seed N] [--replace]\n"
    "\n"
    "Writes a SYNTHETIC market history into DIR/KEL.HST for demonstrations and tests.\n"
    "Every figure is invented by a small model; none comes from a real market.  A\n"
    "DJIA-like index moves between rising, choppy, falling and volatile spells around\n"
    "levels plausible for its era, the NYSE Composite and the S&P 500 follow it, and the\n"
    "breadth figures, volumes and new highs and lows agree with each day's move.\n"
    "Weekends and each year's exchange holidays have no data.\n"
    "\n"
    "  --from DATE    first day, 01/02/1980 or later\n"
    "  --to DATE      last day, 09/16/2069 or earlier\n"
    "  --seed N       the model's seed (default 1); one seed gives the same figures for\n"
    "                 the same day on every run and every machine\n"
    "  --replace      replace an existing KEL.HST (otherwise it is refused)\n"
    "\n"
    "The history's first date is the weekday before the first trading day.\n";

// The numbers of --index are the ones index_option assigns to the words nyse, sp and djia for the
// other commands. Both spellings end up in the same kind of index field, so they must keep the
// same order.
const char* const analyse_help =
    "usage: kel analyse --data DIR --end DATE [--index 0|1|2] [--sysparms FILE] [--json | --csv]\n"
    "\n"
    "Runs the timing engine over DIR/KEL.HST as the market timing screen does after a\n"
    "load: the 346 trading days up to DATE (for a chart unit of 18), the analysis of the\n"
    "charted index (--index 0 NYSE Composite, 1 S&P 500, 2 DJIA, the default), every\n"
    "adjustable indicator with the constants of DIR/KEL.PLT (the defaults when there is\n"
    "none) and the rating of window days 20 to 165.  The exchange holidays come from\n"
    "FILE, by default SYSPARMS.IDX in the working directory when there is one.  The\n"
    "history is read, never changed: days past its end read as days without data.\n"
    "\n"
    "--json (the default) prints one object:\n"
    "  {\"end_date\": DAY, \"load_result\": 0, \"days_with_data\": N,\n"
    "   \"history\": {SERIES: [346 numbers], ...},\n"
    "   \"window\": {SERIES: [166 numbers], ...},\n"
    "   \"bounds\": {\"djia_floor\": X, ..., \"chart_scale\": X, \"volume_peak\": N},\n"
    "   \"ratings\": [{\"day\": J, \"up\": X, \"down\": X, \"fired\": [MESSAGES]}, ...]}\n"
    "days_with_data counts the 346 loaded days that hold data (the others are\n"
    "fillers before the history's first date); fewer than 346 are said on standard\n"
    "error too.\n"
    "DAY is a day number (day 1 is 01/01/1980); reals read back exactly as single\n"
    "precision; fired lists the explanation messages of the rules that fired (120 when\n"
    "none did).  When the history cannot be loaded it prints {\"end_date\": DAY,\n"
    "\"load_result\": R} with R -1 (no history file), -2 (DATE before the history's first\n"
    "date) or -3 (no data entered) and exits with 1.\n"
    "--csv prints the window series as columns, one row per window day.\n";

// The limit of 146 days is the number of rated window days: 20 to 165 inclusive is 165 - 20 + 1 =
// 146. The parser checks against rated_days, but this text and the refusal in run_rate_command
// carry the figure as written words.
const char* const rate_help =
    "usage: kel rate --data DIR [--end DATE] [--days N] [--sysparms FILE]\n"
    "                [--explain [--messages FILE]] [--alert-at N [--quiet]]\n"
    "\n"
    "Prints the expert ratings of the last N displayed days (default 10, at most 146) up\n"
    "to DATE (default: the history's last date) as the market timing screen shows them:\n"
    "date, DJIA close, up and down rating in percent, trend and the explanation\n"
    "messages of the rules that fired (120: none fired).  The engine runs as for\n"
    "'kel analyse' with the DJIA charted.  When fewer than 346 days with data lead\n"
    "up to DATE, one line on standard error says so.\n"
    "\n"
    "  --explain     under each day, the text of every rule that fired, from the\n"
    "                module's help file (--messages FILE, as for 'kel rules')\n"
    "\n"
    "For a daily job:\n"
    "  --alert-at N  after the table, exit with status 3 when the last day's up or down\n"
    "                rating as shown is N or more (1 to 100), else 0 (1 and 2 keep\n"
    "                their meanings)\n"
    "  --quiet       with --alert-at: print nothing but, on such a day, one line:\n"
    "                MM/DD/YYYY: up U, down D, TREND, rules M M ...\n";

// run_backtest_command prints strategy_help straight after this text, so the options of --strategy
// are described there and not here. The limits of 16 horizons and 2000 days are also repeated in
// that function's messages, beside the constants that enforce them.
const char* const backtest_help =
    "usage: kel backtest --data DIR [--from DATE] [--to DATE] [--index djia|nyse|sp]\n"
    "                    [--horizons 5,10,21] [--sysparms FILE] [--csv FILE] [--json]\n"
    "                    [--jobs N]\n"
    "\n"
    "Rates every trading day E from --from to --to (default: every day with data that\n"
    "has 346 days with data up to it, to the last one) the way the market timing screen\n"
    "does for end date E: the 346 trading days up to E are loaded and analysed as by\n"
    "'kel analyse --end E', and day 165 (E itself) is rated.  Beside each day's up and\n"
    "down rating go its forward returns: the change in percent of the charted index's\n"
    "close (--index, default djia) from E to the Nth later day with data, for each\n"
    "horizon N of --horizons (at most 16, each 1 to 2000 trading days); a day has none\n"
    "when the history ends first.\n"
    "\n"
    "Standard output gets a table: for the days rated up 90 or more, down 90 or more,\n"
    "each tenth of the up and of the down rating, and all days, the number of days and\n"
    "per horizon the mean and median return, the hit rate (the share of the days whose\n"
    "return has the rating's sign: a rise for up ratings, a fall for down ratings) and\n"
    "the base rate (the same share over all days); then the same for each rule, by\n"
    "message number (120: no rule fired), on the days it fired, a day's sign being the\n"
    "one its ratings lean to (days rated even are left out of its hit and base rates).\n"
    "\n"
    "  --json       print the summary as one JSON document instead of the table:\n"
    "               {\"index\", \"from\", \"to\", \"days\", \"horizons\": [N, ...],\n"
    "                \"groups\": [{\"group\", \"days\", \"horizons\": [{\"horizon\", \"returns\",\n"
    "                \"mean\", \"median\", \"hit_rate\", \"base_rate\"}, ...]}, ...],\n"
    "                \"rules\": [{\"message\", \"days\", \"horizons\": [...]}, ...]}\n"
    "               (percentages; null where a group has no return)\n"
    "  --csv FILE   also write one row per day to FILE: date, close, up, down (as the\n"
    "               screen shows them), fired (message numbers, space separated) and\n"
    "               return_N per horizon (empty when there is none)\n"
    "  --jobs N     worker threads (default: one per processor); the output is the same\n"
    "               for every N\n"
    "  --sysparms FILE  the exchange holidays, as for 'kel analyse'\n"
    "\n"
    "The history is read once and never changed, however far the dates reach.  A\n"
    "progress bar goes to standard error when it is a terminal.\n";

// Two of the formulas with numbers: for S = 3000 and N = 501, advances are floor(3501 / 2) = 1750
// and declines 1250, so the day's real net is 500, because an odd sum loses one. With data on all
// 346 days, the percentile rule picks v_35, v_86, v_173, v_259 and v_311 for the five rows.
const char* const tomorrow_help =
    "usage: kel tomorrow --data DIR [--end DATE] [--index djia|nyse|sp] [--sysparms FILE]\n"
    "                    [--moves LIST] [--jobs N] [--json]\n"
    "\n"
    "Rates the next trading day after DATE (default: the last trading day with data) over\n"
    "a grid of hypothetical days.  Each is appended in memory to DIR/KEL.HST (for an\n"
    "earlier DATE it takes the place of the day that followed) and rated as the market\n"
    "timing screen rates the last day of a load: the 346 trading days ending on it,\n"
    "analysed as by 'kel analyse' with the index of --index charted (default djia), day\n"
    "165 rated.  The next trading day is the next weekday that is no holiday of the\n"
    "parameter file FILE; without --sysparms that is SYSPARMS.IDX in the working\n"
    "directory when there is one, and otherwise no day but Saturday and Sunday is\n"
    "closed.  The history is read once and never changed.\n"
    "\n"
    "A cell's day is DATE's own figures changed.  With S = advances + declines and T =\n"
    "advancing + declining volume of DATE, N the cell's net advances and M its move:\n"
    "  advances A = floor((S + N) / 2), held to 0 .. S; declines S - A\n"
    "  advancing volume round(T x A / S) (round(T / 2) when S is 0), declining volume\n"
    "    the rest of T\n"
    "  unchanged issues and volume, new highs and new lows: DATE's\n"
    "  each index, with DATE's high h, low l and close c: close c' = c x (1 + M / 100),\n"
    "    high max(c, c') + (h - c), low min(c, c') - (c - l)\n"
    "Every figure is then kept as the history file stores it: prices rounded to cents,\n"
    "volumes to whole thousands, half away from zero.\n"
    "  columns  the moves of --moves LIST, in percent: by default\n"
    "           -3,-2,-1,-0.5,0,0.5,1,2,3; each from -50 to +50 with at most two\n"
    "           decimals, 0 among them, at most 21\n"
    "  rows     the net advances at the 10th, 25th, 50th, 75th and 90th percentiles of\n"
    "           the days with data among the 346 loaded for DATE: sorted ascending as\n"
    "           v_0 .. v_(n-1), the p-th percentile is v_k with\n"
    "           k = floor(p / 100 x (n - 1) + 0.5)\n"
    "\n"
    "Printed: the grid of up/down ratings as the screen shows them, * marking a rating\n"
    "of 90 or more; each rule (by its explanation message) that fires in some cells but\n"
    "not in all, with the two neighbouring cells between which it starts or stops firing\n"
    "along the moves at the median breadth and along the rows at the 0% move (the change\n"
    "nearest that cell, and of two as near the one toward the larger values); then for\n"
    "each side the smallest move at the median breadth that gives a rating of 90 or more,\n"
    "or that none in the grid does.\n"
    "\n"
    "  --json    print one document instead:\n"
    "            {\"date\": \"YYYY-MM-DD\", \"moves\": [M, ...],\n"
    "             \"breadth\": [{\"percentile\": P, \"net_advances\": N}, ...],\n"
    "             \"cells\": [{\"move\": M, \"percentile\": P, \"up\": U, \"down\": D,\n"
    "                        \"fired\": [MESSAGES]}, ...],\n"
    "             \"rules\": [{\"message\": R, \"by_move\": [M1, M2] or null,\n"
    "                        \"by_breadth\": [P1, P2] or null}, ...],\n"
    "             \"sentences\": [\"UP SIDE\", \"DOWN SIDE\"]}\n"
    "            date is the day rated; the cells go row by row, each the moves in order;\n"
    "            fired lists the explanation messages (120 when none fired)\n"
    "  --jobs N  worker threads (default: one per processor); the output is the same for\n"
    "            every N\n";

// The refusals, each kind at most five times and then counted, and the closing line.
void print_problems(const char* command, const std::vector<ImportProblem>& problems) {
    // With seven refusals of one kind, five are printed and the fifth is followed by "... and 2
    // more rows". With exactly five, no such line appears.
    constexpr int shown = 5;
    // The totals need a pass of their own, because the line about further rows is printed right
    // after the fifth refusal, before the later ones of that kind have been reached. Kinds may be
    // mixed in the list; the refusals keep the list's order.
    std::map<std::string, int> total, seen;
    for (const ImportProblem& p : problems) ++total[p.kind];
    for (const ImportProblem& p : problems) {
        const int n = ++seen[p.kind];
        if (n > shown) continue;
        std::fprintf(stderr, "%s\n", p.text.c_str());
        if (n == shown && total[p.kind] > shown) std::fprintf(stderr, "... and %d more rows\n", total[p.kind] - shown);
    }
    // The count covers the refusals held back above as well as those printed.
    std::fprintf(stderr, "kel %s: %zu problem%s; nothing was written\n", command, problems.size(),
                 problems.size() == 1 ? "" : "s");
}

// Returns the status so that a caller can report and leave in one statement. The message goes to
// standard error, which keeps redirected CSV or JSON output free of it.
int usage_error(const char* command, const std::string& message) {
    std::fprintf(stderr, "kel %s: %s (see kel %s --help)\n", command, message.c_str(), command);
    return status_arguments;
}

// The folder of --data: required, and a plain host folder name.
bool data_folder(const char* command, const ParsedArguments& args, std::string* folder, int* status) {
    // An empty value, as a script passes when its variable is unset, is treated like a missing
    // option. On failure the message has already been printed and *status holds the exit status;
    // on success *status is left alone, a convention the other option helpers here share.
    if (!args.has("data") || args.get("data").empty()) {
        *status = usage_error(command, "--data DIR is required");
        return false;
    }
    *folder = args.get("data");
    // On a system with forward slashes a backslash is an ordinary character in a name, so a path
    // typed in the DOS manner would name one oddly spelled folder. It is refused as a command line
    // error before anything is opened.
    if (folder->find('\\') != std::string::npos) {
        *status = usage_error(command, "--data " + *folder + ": a folder name with a backslash is not supported");
        return false;
    }
    return true;
}

// Callers test has() first, or insist on the option, so an absent date does not reach the parser.
// Days are int16_t counted from 01/01/1980 as day 1; the largest value, 32767, falls on
// 09/16/2069, which is the last date the help texts name. The reason from parse_date is placed
// after the option's name.
bool date_option(const char* command, const ParsedArguments& args, const char* name, int16_t* day, int* status) {
    std::string why;
    if (parse_date(args.get(name), day, &why)) return true;
    *status = usage_error(command, std::string("--") + name + " " + why);
    return false;
}

// Settles the whole command line before run_import is called, so a wrong option costs no file
// access by the import. The input comes in one of two forms, a single records file or a set of
// site exports, and exactly one of them must be present. Afterwards the function only reports what
// is in ImportResult.
int run_import_command(const std::vector<std::string>& argv) {
    ParsedArguments args;
    std::string error;
    std::vector<OptionRule> rules = {{"data", true},          {"first", true},   {"djia", true},
                                     {"nyse", true},          {"sp", true},      {"breadth", true},
                                     {"volume-unit", true},   {"allow-missing", false}, {"dry-run", false}};
    // The single-series options come from the shared table, so the parser accepts the very names
    // that are looked up by index further down.
    for (const char* series : series_options) rules.push_back({series, true});
    if (!parse_arguments(argv, rules, &args, &error)) return usage_error("import", error);
    // Help is answered before the required options are checked, so --help works without --data.
    // The other command functions here keep the same order. A command line the parser refuses
    // still gets the error instead of the help.
    if (args.help) {
        std::fputs(import_help, stdout);
        return status_ok;
    }
    ImportOptions options;
    int status = 0;
    if (!data_folder("import", args, &options.data_folder, &status)) return status;
    if (args.has("first")) {
        if (!date_option("import", args, "first", &options.first_date, &status)) return status;
        options.first_given = true;
    }
    // Being given is judged by the value being non-empty, so the import relies on get() yielding
    // an empty string for an absent option. An option passed with an empty value therefore counts
    // as not given.
    options.djia_csv = args.get("djia");
    options.nyse_csv = args.get("nyse");
    options.sp_csv = args.get("sp");
    options.breadth_csv = args.get("breadth");
    bool exports = !options.djia_csv.empty() || !options.nyse_csv.empty() || !options.sp_csv.empty() ||
                   !options.breadth_csv.empty();
    // Entry f of series_csv belongs to entry f of series_options. Reordering one without the other
    // would store a series under the wrong field, for instance advances as declines, with nothing
    // here to notice it.
    for (size_t f = 0; f < options.series_csv.size(); ++f) {
        options.series_csv[f] = args.get(series_options[f]);
        exports = exports || !options.series_csv[f].empty();
    }
    options.allow_missing = args.has("allow-missing");
    options.dry_run = args.has("dry-run");
    // Without the option the unit set by ImportOptions stands. The words must match exactly, in
    // lower case; a near miss is refused, since a wrong unit would scale the volumes by a thousand
    // or more.
    if (args.has("volume-unit")) {
        const std::string unit = args.get("volume-unit");
        if (unit == "shares") options.volume_unit = VolumeUnit::shares;
        else if (unit == "thousands") options.volume_unit = VolumeUnit::thousands;
        else if (unit == "millions") options.volume_unit = VolumeUnit::millions;
        else return usage_error("import", "--volume-unit '" + unit + "' is not shares, thousands or millions");
    }
    if (args.plain.size() > 1) return usage_error("import", "one FILE.csv at most");
    if (!args.plain.empty()) options.records_csv = args.plain[0];
    // A records file can carry the same fields as the exports, and mixing them would leave open
    // which figure counts. The next test covers the opposite case, where neither form was named.
    if (!options.records_csv.empty() && exports)
        return usage_error("import", "FILE.csv cannot be combined with the files of --djia, --nyse, --sp, --breadth "
                                     "or a breadth series");
    if (options.records_csv.empty() && !exports)
        return usage_error("import", "name FILE.csv, or --djia, --nyse, --sp, --breadth or breadth series files");

    ImportResult result;
    // A failed import can bring a list of refused rows, a single error text, or both, so the two
    // are tested separately. In each case the exit status is 1.
    const int done = run_import(options, &result);
    if (done != 0) {
        if (!result.problems.empty()) print_problems("import", result.problems);
        if (!result.error.empty()) std::fprintf(stderr, "kel import: %s\n", result.error.c_str());
        return status_failed;
    }
    // This part of the report also appears for a dry run and for an import that changes nothing,
    // since it describes the input files and not what was written.
    std::printf("kel import: %d day%s in the files, %s to %s\n", result.days, result.days == 1 ? "" : "s",
                us_date(result.from).c_str(), us_date(result.to).c_str());
    // Groups and their printed names are paired by index, so field_group_names must keep the order
    // of result.groups. A group without input gets its own wording, because zeros would look like
    // a file that was read and found identical.
    for (int g = 0; g < field_group_count; ++g) {
        const GroupReport& r = result.groups[static_cast<size_t>(g)];
        if (!r.given) {
            std::printf("  %-8s not in the files\n", field_group_names[g]);
            continue;
        }
        std::printf("  %-8s %d day%s added, %d changed, %d unchanged\n", field_group_names[g], r.added,
                    r.added == 1 ? "" : "s", r.changed, r.unchanged);
    }
    if (result.skipped_rows > 0)
        std::printf("kel import: %d row%s without figures (market holidays) skipped\n", result.skipped_rows,
                    result.skipped_rows == 1 ? "" : "s");
    for (const std::string& note : result.notes) std::printf("kel import: %s\n", note.c_str());
    const std::string header = " (first date " + us_date(result.first_date) + ", last date " + us_date(result.last_date) + ")";
    // The dry run is tested first, so it gets its own sentence whether or not there was something
    // to change. The dates in header are printed only when the history was really written.
    if (options.dry_run)
        std::printf("kel import: --dry-run: nothing was written to %s\n", result.history_path.c_str());
    else if (!result.written)
        std::printf("kel import: nothing to change; %s is as it was\n", result.history_path.c_str());
    else
        std::printf("kel import: %d day%s written to %s%s\n", result.changed_days, result.changed_days == 1 ? "" : "s",
                    result.history_path.c_str(), header.c_str());
    return status_ok;
}

// The CSV itself goes to standard output, so this function prints no closing line there as the
// import does; an extra line would become a row in a redirected file. Errors go to standard error.
int run_export_command(const std::vector<std::string>& argv) {
    ParsedArguments args;
    std::string error;
    if (!parse_arguments(argv, {{"data", true}, {"from", true}, {"to", true}}, &args, &error))
        return usage_error("export", error);
    if (args.help) {
        std::fputs(export_help, stdout);
        return status_ok;
    }
    ExportOptions options;
    int status = 0;
    if (!data_folder("export", args, &options.data_folder, &status)) return status;
    if (!args.plain.empty()) return usage_error("export", "unexpected argument '" + args.plain[0] + "'");
    // The short circuit matters: the date is parsed only if the option was given, and otherwise
    // options.from keeps the default of ExportOptions. The same pattern serves the optional dates
    // of the other commands.
    if (args.has("from") && !date_option("export", args, "from", &options.from, &status)) return status;
    if (args.has("to") && !date_option("export", args, "to", &options.to, &status)) return status;
    if (run_export(options, stdout, &error) != 0) {
        std::fprintf(stderr, "kel export: %s\n", error.c_str());
        return status_failed;
    }
    return status_ok;
}

// A whole number from first to last, or false: digits only (no sign, blank or exponent),
// and never one that overflows on its way in.
bool whole_number(const std::string& text, long first, long last, long* value) {
    // strtol would skip leading blanks, accept a sign and stop quietly at the first letter, so
    // "+5", " 5" and "5x" have to be turned away before it runs. The empty string needs its own
    // test, because it contains no wrong character.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return false;
    // strtol sets errno on overflow but does not clear it on success, so an ERANGE left by an
    // earlier call would make a good number look too large.
    errno = 0;
    const long n = std::strtol(text.c_str(), nullptr, 10);
    // For a number beyond the range of long, strtol returns the largest long and sets ERANGE. The
    // range test alone would miss that when last is itself the largest long, as for the seed of
    // 'kel demo'.
    if (errno == ERANGE || n < first || n > last) return false;
    *value = n;
    // *value is written on success alone; after a refusal it still holds what the caller put
    // there.
    return true;
}

// --index djia|nyse|sp as the screen numbers the indexes.
bool index_option(const char* command, const ParsedArguments& args, int* index, int* status) {
    // An absent option leaves *index as it was, so the default is the one in the caller's options
    // structure.
    if (!args.has("index")) return true;
    const std::string text = args.get("index");
    // The numbers do not follow the order of the words in the help: nyse is 0, sp is 1 and djia is
    // 2, as in the --index numbers of 'kel analyse'.
    if (text == "djia") *index = 2;
    else if (text == "nyse") *index = 0;
    else if (text == "sp") *index = 1;
    else {
        *status = usage_error(command, "--index '" + text + "' is not djia, nyse or sp");
        return false;
    }
    return true;
}

// --jobs N, by default one worker per processor.
bool jobs_option(const char* command, const ParsedArguments& args, int* jobs, int* status) {
    // The library may answer 0 when it cannot tell the number of processors, and then one worker
    // is used. The default is capped at 256, the same limit that an explicit --jobs has, so a
    // machine with 384 processors starts with 256.
    const unsigned cores = std::thread::hardware_concurrency();
    *jobs = cores > 0 ? static_cast<int>(std::min(cores, 256u)) : 1;
    if (!args.has("jobs")) return true;
    // The number is parsed as a long and narrowed afterwards; the limit of 256 guarantees that it
    // fits an int.
    long n = 0;
    if (!whole_number(args.get("jobs"), 1, 256, &n)) {
        *status = usage_error(command, "--jobs '" + args.get("jobs") + "' is not a number from 1 to 256");
        return false;
    }
    *jobs = static_cast<int>(n);
    return true;
}

// The checks run from the command line's shape to its meaning: folder, stray arguments, presence
// of both dates, their form, then their order and the seed. Replacing an existing history takes an
// explicit --replace, which is passed on to run_demo through the options.
int run_demo_command(const std::vector<std::string>& argv) {
    ParsedArguments args;
    std::string error;
    if (!parse_arguments(argv, {{"data", true}, {"from", true}, {"to", true}, {"seed", true}, {"replace", false}},
                         &args, &error))
        return usage_error("demo", error);
    if (args.help) {
        std::fputs(demo_help, stdout);
        return status_ok;
    }
    DemoOptions options;
    int status = 0;
    if (!data_folder("demo", args, &options.data_folder, &status)) return status;
    if (!args.plain.empty()) return usage_error("demo", "unexpected argument '" + args.plain[0] + "'");
    if (!args.has("from") || !args.has("to")) return usage_error("demo", "--from DATE and --to DATE are required");
    if (!date_option("demo", args, "from", &options.from, &status)) return status;
    if (!date_option("demo", args, "to", &options.to, &status)) return status;
    // demo_first_day is a constant, but the message spells its date out, so the two must be
    // changed together. With this bound in place, the next test also keeps --to from lying before
    // it.
    if (options.from < demo_first_day) return usage_error("demo", "--from must be 01/02/1980 or later");
    if (options.to < options.from) return usage_error("demo", "--to is before --from");
    if (args.has("seed")) {
        const std::string seed = args.get("seed");
        // The seed is any number the generator takes, up to 2^63 - 1.
        long checked = 0;
        // The upper bound is the largest long, so an overflowing seed is caught by the ERANGE test
        // in whole_number and not by the comparison. The message prints the bound from the same
        // limit, which keeps it right where long has another width.
        if (!whole_number(seed, 0, std::numeric_limits<long>::max(), &checked))
            return usage_error("demo", "--seed '" + seed + "' is not a whole number from 0 to " +
                                           std::to_string(std::numeric_limits<long>::max()));
        // The value lies between 0 and the largest long, so the conversion to unsigned keeps it
        // unchanged.
        options.seed = static_cast<uint64_t>(checked);
    }
    options.replace = args.has("replace");
    int days = 0;
    std::string path;
    // On success, days and path are filled for the closing line, and error is left for the failure
    // branch alone.
    if (run_demo(options, &error, &days, &path) != 0) {
        std::fprintf(stderr, "kel demo: %s\n", error.c_str());
        return status_failed;
    }
    std::printf("kel demo: %d synthetic days written to %s\n", days, path.c_str());
    return status_ok;
}

// Holidays, folder and end date shared by analyse and rate.
bool analysis_options(const char* command, const ParsedArguments& args, AnalysisOptions* options, int* status) {
    // Backtest, tomorrow and check use this helper too: they fill a temporary AnalysisOptions and
    // copy the folder and the parameter file out of it. The end date is left to the callers,
    // because it is required for one, optional for others and a list for check. On false, *status
    // holds the exit status and the message has been printed.
    if (!data_folder(command, args, &options->data_folder, status)) return false;
    if (!args.plain.empty()) {
        *status = usage_error(command, "unexpected argument '" + args.plain[0] + "'");
        return false;
    }
    // An explicit file ends the search, so SYSPARMS.IDX in the working directory is not even
    // looked at. The name is passed on unchecked here.
    if (args.has("sysparms")) {
        options->sysparms = args.get("sysparms");
        return true;
    }
    // The working folder's parameter file, when there is one; one that is there but
    // cannot be reached (a link loop, a folder that may not be searched) is said so.
    std::error_code ec;
    // The form with an error code does not throw for file system errors, so a problem with the
    // path becomes a message and an exit status.
    const std::filesystem::file_status found = std::filesystem::status("SYSPARMS.IDX", ec);
    // A missing file can come back with an error code set as well as with the not-found type. That
    // one code has to pass, or each run in a folder without a parameter file would fail. Other
    // errors stop the command, since going on would quietly work without the holidays the user
    // expects.
    if (ec && ec != std::errc::no_such_file_or_directory) {
        std::fprintf(stderr, "kel %s: SYSPARMS.IDX in the working folder cannot be read: %s\n", command,
                     ec.message().c_str());
        *status = status_failed;
        return false;
    }
    // Something of that name that is not a regular file, such as a folder, is passed over, and
    // sysparms keeps its default just as when nothing is there. A link to a regular file does
    // count, because status follows links.
    if (std::filesystem::is_regular_file(found)) options->sysparms = "SYSPARMS.IDX";
    return true;
}

// One line on standard error when the load found fewer than 346 days with data.
void warn_if_short(const char* command, const Analysis& analysis) {
    // Exactly history_slots days is enough and gives no line. This is a warning: the callers go on
    // and their exit status does not change. It goes to standard error so that the JSON, CSV or
    // table on standard output stays intact.
    if (analysis.days_with_data < history_slots)
        std::fprintf(stderr, "kel %s: %s\n", command, short_history_sentence(analysis.days_with_data).c_str());
}

// Callers ask only after comparing the result with load_ok. A result other than the two named ones
// is worded as a history without data, so a new failure code needs its own case here.
const char* load_failure(int result) {
    switch (result) {
        case load_no_file: return "the history file cannot be opened";
        case load_before_first_date: return "the end date is before the history's first date";
        default: return "the history holds no data";
    }
}

// A history that cannot be loaded is still a printable result for this command: run_analysis
// returns true and the reason sits in load_result. Its false return is kept for failures that
// leave nothing to print, and the two are reported separately below.
int run_analyse_command(const std::vector<std::string>& argv) {
    ParsedArguments args;
    std::string error;
    if (!parse_arguments(argv,
                         {{"data", true}, {"end", true}, {"index", true}, {"sysparms", true}, {"json", false},
                          {"csv", false}},
                         &args, &error))
        return usage_error("analyse", error);
    if (args.help) {
        std::fputs(analyse_help, stdout);
        return status_ok;
    }
    AnalysisOptions options;
    int status = 0;
    if (!analysis_options("analyse", args, &options, &status)) return status;
    if (!args.has("end")) return usage_error("analyse", "--end DATE is required");
    if (!date_option("analyse", args, "end", &options.end_date, &status)) return status;
    if (args.has("index")) {
        const std::string index = args.get("index");
        if (index != "0" && index != "1" && index != "2")
            return usage_error("analyse", "--index '" + index + "' is not 0, 1 or 2");
        // The test above admits just the three one-digit strings, so subtracting '0' from the
        // first character gives the index: '2' - '0' is 2.
        options.index = index[0] - '0';
    }
    // JSON is the default, so --json changes nothing by itself; it is accepted so that a script
    // can state its choice. Naming both is refused instead of letting one win.
    if (args.has("json") && args.has("csv")) return usage_error("analyse", "--json and --csv exclude each other");

    Analysis analysis;
    if (!run_analysis(options, &analysis, &error)) {
        std::fprintf(stderr, "kel analyse: %s\n", error.c_str());
        return status_failed;
    }
    // With a failed load there are no series for CSV columns, so the JSON writer is used even
    // under --csv. Its output then tells the reader the end date and the load result.
    const bool written = args.has("csv") && analysis.load_result == load_ok
                             ? write_window_csv(analysis, stdout, &error)
                             : write_analysis_json(analysis, options.end_date, stdout, &error);
    if (!written) {
        std::fprintf(stderr, "kel analyse: %s\n", error.c_str());
        return status_failed;
    }
    // This comes after the output on purpose: the JSON document with the load result has been
    // printed by now, and the exit status of 1 and the message on standard error come on top of
    // it.
    if (analysis.load_result != load_ok) {
        std::fprintf(stderr, "kel analyse: %s (load result %d)\n", load_failure(analysis.load_result),
                     analysis.load_result);
        return status_failed;
    }
    warn_if_short("analyse", analysis);
    return status_ok;
}

// Rates the last days up to an end date and, for daily jobs, turns the last rating into the exit
// status. The options are checked first, then the rule texts are read, then the end date is
// settled and the engine run; output starts only after these have succeeded.
int run_rate_command(const std::vector<std::string>& argv) {
    ParsedArguments args;
    std::string error;
    if (!parse_arguments(argv,
                         {{"data", true}, {"end", true}, {"days", true}, {"sysparms", true}, {"alert-at", true},
                          {"quiet", false}, {"explain", false}, {"messages", true}},
                         &args, &error))
        return usage_error("rate", error);
    if (args.help) {
        std::fputs(rate_help, stdout);
        return status_ok;
    }
    AnalysisOptions options;
    int status = 0;
    if (!analysis_options("rate", args, &options, &status)) return status;
    int days = 10;
    if (args.has("days")) {
        const std::string text = args.get("days");
        long n = 0;
        // The accepted range follows rated_days, the number of ratings the engine gives, while the
        // message carries 146 as text.
        if (!whole_number(text, 1, rated_days, &n))
            return usage_error("rate", "--days '" + text + "' is not a number from 1 to 146");
        days = static_cast<int>(n);
    }
    // Zero can stand for "no alert" because the option accepts 1 to 100 only, so no valid
    // threshold is mistaken for an absent one.
    int alert_at = 0;  // none
    if (args.has("alert-at")) {
        const std::string text = args.get("alert-at");
        long n = 0;
        if (!whole_number(text, 1, 100, &n))
            return usage_error("rate", "--alert-at '" + text + "' is not a rating from 1 to 100");
        alert_at = static_cast<int>(n);
    }
    const bool quiet = args.has("quiet");
    // Without a threshold a quiet run could print nothing whatever the ratings were. The two tests
    // that follow refuse combinations in which one option would have no effect.
    if (quiet && alert_at == 0) return usage_error("rate", "--quiet needs --alert-at N");
    if (args.has("messages") && !args.has("explain")) return usage_error("rate", "--messages belongs to --explain");
    if (quiet && args.has("explain")) return usage_error("rate", "--quiet prints one line: it takes no --explain");
    std::vector<RuleText> texts;
    // The texts are read before the history and the engine, so a missing help file is reported
    // before a table has been started. Without --explain the short circuit leaves the file unread.
    if (args.has("explain") && !read_rule_texts(rule_help_file(args.get("messages")), &texts, &error)) {
        std::fprintf(stderr, "kel rate: %s\n", error.c_str());
        return status_failed;
    }
    if (args.has("end")) {
        if (!date_option("rate", args, "end", &options.end_date, &status)) return status;
    } else {
        // The last day entered, or today when the header has none.
        HistoryImageFile image;
        if (!read_history_image(options.data_folder, &image, &error)) {
            std::fprintf(stderr, "kel rate: %s\n", error.c_str());
            return status_failed;
        }
        // The slot of the first date holds the file's header, so a last date equal to the first
        // means that no day has been entered. When the file does not exist, today's date is used
        // and the failure is left for the load below to report.
        options.end_date = image.exists && image.last_date > image.first_date ? image.last_date : today_day_number();
    }
    // Index 2 is the DJIA, the one index this command charts; it takes no --index option.
    options.index = 2;
    Analysis analysis;
    if (!run_analysis(options, &analysis, &error)) {
        std::fprintf(stderr, "kel rate: %s\n", error.c_str());
        return status_failed;
    }
    if (analysis.load_result != load_ok) {
        std::fprintf(stderr, "kel rate: %s (load result %d)\n", load_failure(analysis.load_result), analysis.load_result);
        return status_failed;
    }
    warn_if_short("rate", analysis);
    // The alert looks at the table's last row: the last day with data up to the end date.
    const int last = last_rated_slot(analysis);
    bool alert = false;
    // A negative slot means that there is no rated day with data, and then no alert is raised. The
    // test must precede the subtraction below, which would otherwise give an element before the
    // start of ratings.
    if (alert_at > 0 && last >= 0) {
        // ratings begins with the slot first_shown_slot, so the slot number has to be shifted:
        // that slot itself is element 0.
        const DayRating& r = analysis.ratings[static_cast<size_t>(last - first_shown_slot)];
        // The comparison uses the percentages as displayed, not the raw ratings, so the exit
        // status agrees with what a reader sees in the table. Either side is enough: with a
        // threshold of 90, up 12 and down 90 raises the alert.
        alert = shown_percent(r.up) >= alert_at || shown_percent(r.down) >= alert_at;
    }
    // A quiet run without an alert reaches neither writer and prints nothing on standard output,
    // which lets a daily job send mail only when there is output.
    if (!quiet) write_rating_table(analysis, days, stdout, args.has("explain") ? &texts : nullptr);
    else if (alert) write_rating_summary(analysis, last, stdout);
    // Output to a file or pipe is buffered, so a full disk may show up only when the buffer is
    // written. Flushing here brings that to light while the exit status can still be changed;
    // ferror catches a failure from an earlier write that the flush no longer reports.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "kel rate: the table could not be written to standard output\n");
        return status_failed;
    }
    return alert ? status_alert : status_ok;
}

// The progress bar: redrawn in place on standard error.
void show_progress(long done, long total) {
    constexpr int width = 40;
    // With 173 of 346 days done, 173 * 40 / 346 gives 20 marks, half the bar. A total of 0 shows a
    // full bar instead of dividing by zero. The caller must keep done at or below total, since the
    // blanks are counted as width - filled.
    const int filled = total > 0 ? static_cast<int>(done * width / total) : width;
    std::fprintf(stderr, "\r[%s%s] %ld/%ld days", std::string(static_cast<size_t>(filled), '#').c_str(),
                 std::string(static_cast<size_t>(width - filled), ' ').c_str(), done, total);
    // The carriage return keeps the bar on one line while it runs; the newline at the end makes
    // later messages start below it.
    if (done >= total) std::fputs("\n", stderr);
    std::fflush(stderr);
}

// Parses the options for two jobs, the rating summary and the trading strategy, and branches once
// the shared ones are known. For the summary, the backtest is run once and its result feeds both
// the optional CSV file and the table or JSON document.
int run_backtest_command(const std::vector<std::string>& argv) {
    ParsedArguments args;
    std::string error;
    std::vector<OptionRule> rules = {{"data", true}, {"from", true},     {"to", true},  {"index", true},
                                     {"horizons", true}, {"sysparms", true}, {"csv", true}, {"json", false},
                                     {"jobs", true}};
    // The strategy's options are known to the parser even without --strategy. A stray one is
    // therefore not reported as unknown but gets the more helpful refusal further down.
    for (const OptionRule& rule : strategy_option_rules()) rules.push_back(rule);
    if (!parse_arguments(argv, rules, &args, &error)) return usage_error("backtest", error);
    if (args.help) {
        std::fputs(backtest_help, stdout);
        std::fputs(strategy_help, stdout);
        return status_ok;
    }
    // The second structure is a carrier for analysis_options; its folder and parameter file are
    // copied over, and its other fields are not used.
    BacktestOptions options;
    AnalysisOptions analysis;
    int status = 0;
    if (!analysis_options("backtest", args, &analysis, &status)) return status;
    options.data_folder = analysis.data_folder;
    options.sysparms = analysis.sysparms;
    if (args.has("from") && !date_option("backtest", args, "from", &options.from, &status)) return status;
    if (args.has("to") && !date_option("backtest", args, "to", &options.to, &status)) return status;
    // The order can be judged only when both dates were given. With one of them missing, its field
    // still holds a default and not a date from the command line.
    if (args.has("from") && args.has("to") && options.to < options.from)
        return usage_error("backtest", "--to is before --from");
    if (!index_option("backtest", args, &options.index, &status)) return status;
    if (args.has("horizons")) {
        // The list replaces the default horizons instead of adding to them.
        options.horizons.clear();
        const std::string text = args.get("horizons");
        size_t at = 0;
        for (;;) {
            const size_t comma = text.find(',', at);
            // Cuts out the text up to the next comma or to the end. For "5,10,21" the items are 5,
            // 10 and 21. A doubled or trailing comma gives an empty item, which whole_number
            // refuses; starting exactly at the end of the string is valid for substr and yields
            // that empty item.
            const std::string item = text.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
            long n = 0;
            if (!whole_number(item, 1, backtest_horizon_max, &n))
                return usage_error("backtest", "--horizons '" + text + "': '" + item +
                                                   "' is not a number of trading days from 1 to 2000");
            // A repeated horizon would give two identical groups of figures and, in the CSV file,
            // two columns with the same return_N name. The values are compared as numbers, so
            // "5,05" is refused as well.
            if (std::find(options.horizons.begin(), options.horizons.end(), n) != options.horizons.end())
                return usage_error("backtest", "--horizons '" + text + "' names " + item + " twice");
            options.horizons.push_back(static_cast<int>(n));
            if (comma == std::string::npos) break;
            at = comma + 1;
        }
        if (options.horizons.size() > static_cast<size_t>(backtest_horizons_max))
            return usage_error("backtest", "--horizons names more than 16 horizons");
    }
    if (!jobs_option("backtest", args, &options.jobs, &status)) return status;
    // Redirected to a log, the carriage returns of the bar would pile up as one long line, so the
    // callback is left empty unless standard error is a terminal.
    const bool terminal = isatty(STDERR_FILENO) != 0;
    // The strategy command takes over here, after the folder, dates, index, horizons and jobs have
    // been checked. It also receives args, from which it can read the options that are its own.
    if (args.has("strategy"))
        return run_strategy_command(args, options, terminal ? show_progress : std::function<void(long, long)>{});
    // This has to stay below the branch above, where the same options are legitimate.
    // strategy_option_given returns the name of one that was used, or an empty string.
    if (const std::string name = strategy_option_given(args); !name.empty())
        return usage_error("backtest", "--" + name + " belongs to --strategy");
    const bool json = args.has("json");
    const std::string csv = args.get("csv");
    if (args.has("csv") && csv.empty()) return usage_error("backtest", "--csv needs a file name");

    BacktestRun run;
    if (!run_backtest(options, &run, &error, terminal ? show_progress : std::function<void(long, long)>{})) {
        std::fprintf(stderr, "kel backtest: %s\n", error.c_str());
        return status_failed;
    }
    if (!csv.empty()) {
        std::FILE* file = std::fopen(csv.c_str(), "w");
        // The short circuit keeps a file that could not be opened away from the writer.
        const bool csv_written = file != nullptr && write_backtest_csv(run, options, file);
        // fclose writes out what is still buffered, so it can fail although the writer succeeded.
        // Setting file to null carries that failure into the test below, beside the case where the
        // file could not be opened.
        if (file != nullptr && std::fclose(file) != 0) file = nullptr;
        if (!csv_written || file == nullptr) {
            std::fprintf(stderr, "kel backtest: %s could not be written\n", csv.c_str());
            return status_failed;
        }
    }
    // The CSV file is finished before the summary is made, so a file that cannot be written ends
    // the command with nothing on standard output.
    const BacktestSummary summary = summarise_backtest(run, options.horizons);
    const bool shown = json ? write_backtest_json(run, summary, options, stdout)
                            : write_backtest_table(run, summary, options, stdout);
    if (!shown) {
        std::fprintf(stderr, "kel backtest: the summary could not be written to standard output\n");
        return status_failed;
    }
    return status_ok;
}

// Follows the backtest in borrowing analysis_options for the folder and the parameter file. The
// grid is computed completely before the first character is printed, so a failing run leaves
// standard output empty.
int run_tomorrow_command(const std::vector<std::string>& argv) {
    ParsedArguments args;
    std::string error;
    if (!parse_arguments(argv,
                         {{"data", true}, {"end", true}, {"index", true}, {"sysparms", true}, {"moves", true},
                          {"jobs", true}, {"json", false}},
                         &args, &error))
        return usage_error("tomorrow", error);
    if (args.help) {
        std::fputs(tomorrow_help, stdout);
        return status_ok;
    }
    TomorrowOptions options;
    AnalysisOptions analysis;
    int status = 0;
    if (!analysis_options("tomorrow", args, &analysis, &status)) return status;
    options.data_folder = analysis.data_folder;
    options.sysparms = analysis.sysparms;
    // Without --end the default of TomorrowOptions is passed on, and run_tomorrow settles which
    // day that means.
    if (args.has("end") && !date_option("tomorrow", args, "end", &options.end_date, &status)) return status;
    if (!index_option("tomorrow", args, &options.index, &status)) return status;
    if (args.has("moves")) {
        std::string why;
        // The rules for the list are kept in parse_moves; here its reason is merely joined to the
        // text the user typed. Without --moves the default list of the options stands.
        if (!parse_moves(args.get("moves"), &options.moves, &why))
            return usage_error("tomorrow", "--moves '" + args.get("moves") + "': " + why);
    }
    if (!jobs_option("tomorrow", args, &options.jobs, &status)) return status;

    TomorrowGrid grid;
    if (!run_tomorrow(options, &grid, &error)) {
        std::fprintf(stderr, "kel tomorrow: %s\n", error.c_str());
        return status_failed;
    }
    const bool shown = args.has("json") ? write_tomorrow_json(grid, stdout) : write_tomorrow_table(grid, stdout);
    if (!shown) {
        std::fprintf(stderr, "kel tomorrow: the grid could not be written to standard output\n");
        return status_failed;
    }
    return status_ok;
}

// Collects the limits and the list of end dates, runs the check and prints its report as text or
// JSON. The history's state is expressed in the exit status as well as in the output, so a script
// need not read the findings.
int run_check_command(const std::vector<std::string>& argv) {
    ParsedArguments args;
    std::string error;
    if (!parse_arguments(argv,
                         {{"data", true}, {"sysparms", true}, {"from", true}, {"to", true}, {"end", true}, {"json", false}},
                         &args, &error))
        return usage_error("check", error);
    if (args.help) {
        std::fputs(check_help, stdout);
        return status_ok;
    }
    AnalysisOptions common;
    int status = 0;
    if (!analysis_options("check", args, &common, &status)) return status;
    CheckOptions options;
    options.data_folder = common.data_folder;
    options.sysparms = common.sysparms;
    if (args.has("from") && !date_option("check", args, "from", &options.from, &status)) return status;
    if (args.has("to") && !date_option("check", args, "to", &options.to, &status)) return status;
    if (args.has("from") && args.has("to") && options.to < options.from) return usage_error("check", "--to is before --from");
    if (args.has("end")) {
        const std::string text = args.get("end");
        // Walks the comma-separated list as the horizons of the backtest are walked. date_option
        // handles a single date per option, so the items go to parse_date directly. An empty list
        // or a trailing comma passes an empty item to it, and a refusal there ends the command
        // before the history is read.
        for (size_t at = 0;;) {
            const size_t comma = text.find(',', at);
            const std::string item = text.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
            int16_t day = 0;
            std::string why;
            if (!parse_date(item, &day, &why)) return usage_error("check", "--end " + why);
            options.end_dates.push_back(day);
            if (comma == std::string::npos) break;
            at = comma + 1;
        }
    }
    CheckReport report;
    if (!run_check(options, &report, &error)) {
        std::fprintf(stderr, "kel check: %s\n", error.c_str());
        return status_failed;
    }
    if (args.has("json")) write_check_json(report, stdout);
    else write_check_text(report, stdout);
    // The report writers' results are not looked at, so this is where a failed write is noticed.
    // It must come before the last line, which would otherwise answer 0 for findings that did not
    // reach the reader.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "kel check: the findings could not be written to standard output\n");
        return status_failed;
    }
    // Findings share status 1 with a check that could not be done. The two differ in their output:
    // a failed check has a message on standard error.
    return report.findings.empty() ? status_ok : status_failed;
}

// Prints one year's table and, with --write, stores it in a parameter file first. Storing comes
// before printing so that the closing comment line can state it as done, and a failed store leaves
// standard output empty.
int run_holidays_command(const std::vector<std::string>& argv) {
    ParsedArguments args;
    std::string error;
    if (!parse_arguments(argv, {{"write", true}}, &args, &error)) return usage_error("holidays", error);
    if (args.help) {
        std::fputs(holidays_help, stdout);
        return status_ok;
    }
    // One message serves each way of missing the single argument: none at all, or more than one.
    if (args.plain.size() != 1) return usage_error("holidays", args.plain.empty() ? "YEAR is required" : "one YEAR at most");
    long year = 0;
    // The range check also makes the later casts of year to int harmless, since the accepted years
    // are small four-digit numbers.
    if (!whole_number(args.plain[0], first_table_year, last_table_year, &year))
        return usage_error("holidays", "YEAR '" + args.plain[0] + "' is not a year from 1980 to 2068 (the holiday table "
                                       "holds dates from 01/01/1980 to 09/16/2069)");
    if (args.has("write") && args.get("write").empty()) return usage_error("holidays", "--write needs a file name");
    if (args.has("write")) {
        std::error_code ec;
        const std::string path = std::filesystem::absolute(args.get("write"), ec).string();
        if (store_holiday_table(path.c_str(), exchange_holiday_table(static_cast<int>(year)), &error, FileWriter::kel_holidays) != 0) {
            std::fprintf(stderr, "kel holidays: %s\n", error.c_str());
            return status_failed;
        }
    }
    write_holiday_text(static_cast<int>(year), stdout);
    // The leading # makes this a comment line like those naming the slots, so the output stays
    // uniform for a program reading it. The file's name is shown as typed, not in the absolute
    // form used for storing.
    if (args.has("write")) std::printf("# stored in the holiday table of %s\n", args.get("write").c_str());
    // With --write the parameter file has already been changed by now, so a status of 1 from here
    // concerns the printout and does not mean that the file is as it was.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "kel holidays: the table could not be written to standard output\n");
        return status_failed;
    }
    return status_ok;
}

int run_rules_command(const std::vector<std::string>& argv) {
    ParsedArguments args;
    std::string error;
    if (!parse_arguments(argv, {{"messages", true}}, &args, &error)) return usage_error("rules", error);
    if (args.help) {
        std::fputs(rules_help, stdout);
        return status_ok;
    }
    if (!args.plain.empty()) return usage_error("rules", "unexpected argument '" + args.plain[0] + "'");
    std::vector<RuleText> texts;
    // Without --messages an empty name is passed, and rule_help_file then chooses the file. 'kel
    // rate --explain' uses the same pair of calls, so both commands take their texts from the same
    // place.
    if (!read_rule_texts(rule_help_file(args.get("messages")), &texts, &error)) {
        std::fprintf(stderr, "kel rules: %s\n", error.c_str());
        return status_failed;
    }
    for (const RuleText& t : texts) {
        // The blank line goes in front of each text except the one numbered first_rule_message.
        // The layout thus relies on that message leading the list; another first entry would start
        // the output with an empty line.
        std::printf("%s%d  %s\n\n", t.message == first_rule_message ? "" : "\n", t.message, t.title.c_str());
        write_rule_text(t, "    ", stdout);
    }
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "kel rules: the texts could not be written to standard output\n");
        return status_failed;
    }
    return status_ok;
}

// Picks the command by its first argument and hands over the rest. Matching is exact, so
// abbreviations and capitals are unknown commands.
int kel_main(int argc, char** argv) {
    // This test must come first, because argv[1] is read right after it. Being called without a
    // command counts as an error, so the text goes to standard error with status 2, unlike the
    // same text when asked for.
    if (argc < 2) {
        std::fputs(overview_help, stderr);
        return status_arguments;
    }
    const std::string command = argv[1];
    // The program and command names are left out, so the parser sees only options and plain
    // arguments, and plain[0] is the first real one.
    const std::vector<std::string> rest(argv + 2, argv + argc);
    if (command == "--version") {
        std::printf("kel %s\n", qor_version);
        return status_ok;
    }
    if (command == "--help" || command == "-h" || command == "help") {
        std::fputs(overview_help, stdout);
        return status_ok;
    }
    if (command == "import") return run_import_command(rest);
    if (command == "export") return run_export_command(rest);
    if (command == "new") return run_new_command(rest);
    if (command == "check") return run_check_command(rest);
    if (command == "holidays") return run_holidays_command(rest);
    if (command == "rules") return run_rules_command(rest);
    if (command == "demo") return run_demo_command(rest);
    if (command == "analyse") return run_analyse_command(rest);
    if (command == "rate") return run_rate_command(rest);
    if (command == "backtest") return run_backtest_command(rest);
    if (command == "tomorrow") return run_tomorrow_command(rest);
    std::fprintf(stderr, "kel: unknown command '%s' (see kel --help)\n", command.c_str());
    return status_arguments;
}

}  // namespace

int main(int argc, char** argv) { return guarded_main("kel", kel_main, argc, argv); }
