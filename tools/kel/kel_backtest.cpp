/*
 * Rates every end date of a period and sets the ratings beside the later change of the charted
 * index. run_backtest decodes the history once, fills in dates, closes and forward returns on the
 * calling thread, and then lets the workers add the ratings. summarise_backtest gathers the
 * finished days into groups and rules, and the write functions print the run or its summary. All
 * of them find a return by its horizon's position, so the same list of horizons must be used from
 * start to end. The table and JSON writers read the first and last day of the run, so they need
 * one that holds at least one day, as a successful run_backtest leaves it.
 */
#include "tools/kel/kel_backtest.h"

#include "timing/history_loader.h"
#include "tools/kel/kel_dates.h"
#include "tools/kel/kel_history.h"
#include "tools/kel/kel_text.h"
#include "tools/kel/kel_workers.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <thread>

namespace {

constexpr int days_per_chunk = 32;            // end dates a worker takes at a time
// NaN marks a figure that does not exist. It compares unequal even to itself, so the code below
// tests for it with std::isnan.
constexpr double no_value = std::numeric_limits<double>::quiet_NaN();

// An index other than 0 or 1 is read as the DJIA, here as in the two name functions below.
float index_close(const DayRecord& r, int index) {
    switch (index) {
        case 0: return r.nyse_close;
        case 1: return r.sp_close;
        default: return r.djia_close;
    }
}

struct DataDay {
    int16_t date;
    float close;  // of the charted index
};

// The days the loader takes a slot for, up to last_date: weekdays that are no holiday,
// after first_date, whose DJIA close is above 0.
std::vector<DataDay> data_days(const HistoryDays& h, int index) {
    std::vector<DataDay> days;
    // The loop ends at the first date past last_date, so it relies on the dates being in ascending
    // order.
    for (size_t n = static_cast<size_t>(history_slots); n < h.dates.size() && h.dates[n] <= h.last_date; ++n)
        days.push_back({h.dates[n], index_close(history_days_record(h, n), index)});
    return days;
}

// One worker: takes end dates of run->days (whose dates are set) a chunk at a time and
// rates each into its record.  It works only on what it is given: the decoded history
// (read by every worker), its own workspace, and the days it takes (each taken by one
// worker).
void backtest_worker(const HistoryDays& h, BacktestRun* run, std::atomic<long>* next, std::atomic<long>* done) {
    // One workspace serves all the days this worker takes and is loaded anew for each of them.
    auto ws = std::make_unique<Workspace>();
    const long total = static_cast<long>(run->days.size());
    for (;;) {
        // The atomic add hands each chunk to one worker only. With 100 days the claims begin at 0,
        // 32, 64 and 96, the last one cut to end at 100; the next claim gets 128 and its worker
        // returns.
        const long begin = next->fetch_add(days_per_chunk);
        if (begin >= total) return;
        const long end = std::min(total, begin + days_per_chunk);
        for (long n = begin; n < end; ++n) {
            // Only up, down and fired are written here; the date, close and returns were set
            // before the workers started.
            BacktestDay& day = run->days[static_cast<size_t>(n)];
            // Every end date lies after first_date in a history with data, so the load
            // cannot be refused.
            if (load_history_days(*ws, h, history_slots, day.date, analysis_chart_unit) != load_ok) continue;
            DayRating rating;
            rate_window_end(*ws, &rating);
            day.up = rating.up;
            day.down = rating.down;
            for (int16_t message : rating.fired)
                if (message != 0) day.fired.push_back(message);
        }
        // Counted only once the whole chunk is through, so the progress shown trails the work by
        // up to one chunk a worker. A day whose load was refused counts as done too.
        done->fetch_add(end - begin);
    }
}

// The sign a day stands for in a group: +1 a rise, -1 a fall, 0 none.
enum class Lean { up, down, rating };

// The ratings are compared as the whole percents shown, not as raw values, so two ratings that
// show the same number lean neither way.
int day_sign(const BacktestDay& d, Lean lean) {
    if (lean == Lean::up) return 1;
    if (lean == Lean::down) return -1;
    const int up = shown_percent(d.up), down = shown_percent(d.down);
    return up > down ? 1 : down > up ? -1 : 0;
}

// A return of exactly 0 is a hit for neither sign, so the rise and fall shares of a horizon may
// add up to less than 100.
bool has_sign(double r, int sign) { return sign > 0 ? r > 0 : sign < 0 ? r < 0 : false; }

// Works on its own copy, since sorting would disturb the caller's order. For 9, 1, 4, 2 the sorted
// middle values are 2 and 4, and the median is 3.
double median_of(std::vector<double> v) {
    if (v.empty()) return no_value;
    std::sort(v.begin(), v.end());
    const size_t m = v.size() / 2;
    return v.size() % 2 == 1 ? v[m] : (v[m - 1] + v[m]) / 2.0;
}

struct BaseRates {
    std::vector<double> rise, fall;  // per horizon, percent of all days with a return
};

// Mean and median cover all days with a return, but hit and base rate only those that also lean to
// a side. Take a rule whose days returned 2, -1 and 3 while leaning up, down and neither way: the
// mean is 1.33 and the median 2, yet only two days are signed, both hits, so the hit rate is 100.
// With base rates of 55 for a rise and 44 for a fall, its base rate is 49.5.
GroupFigures figures_of(const std::vector<const BacktestDay*>& days, Lean lean, const BaseRates& base,
                        size_t horizons) {
    GroupFigures g;
    g.days = static_cast<int>(days.size());
    for (size_t h = 0; h < horizons; ++h) {
        HorizonFigures f;
        std::vector<double> returns;
        double sum = 0, base_sum = 0;
        int hits = 0, signed_days = 0;
        for (const BacktestDay* d : days) {
            const double r = d->returns[h];
            // The day drops out of this horizon only; g.days still counts it, so f.returns can be
            // smaller than g.days.
            if (std::isnan(r)) continue;
            returns.push_back(r);
            sum += r;
            const int sign = day_sign(*d, lean);
            if (sign == 0) continue;
            ++signed_days;
            if (has_sign(r, sign)) ++hits;
            base_sum += sign > 0 ? base.rise[h] : base.fall[h];
        }
        f.returns = static_cast<int>(returns.size());
        // The mean needs the size of returns, so it comes before the median, which moves the
        // vector away.
        f.mean = returns.empty() ? no_value : sum / static_cast<double>(returns.size());
        f.median = median_of(std::move(returns));
        f.hit_rate = signed_days == 0 ? no_value : 100.0 * hits / signed_days;
        f.base_rate = signed_days == 0 ? no_value : base_sum / signed_days;
        g.horizons.push_back(f);
    }
    return g;
}

// A nonzero message marks a rule, which is written by its number instead of its name. Group names
// go out unescaped, so a new one must hold no quote or backslash.
void json_group(std::FILE* out, const GroupFigures& g, const std::vector<int>& horizons) {
    if (g.message != 0) std::fprintf(out, "{\"message\": %d", g.message);
    else std::fprintf(out, "{\"group\": \"%s\"", g.name.c_str());
    std::fprintf(out, ", \"days\": %d, \"horizons\": [", g.days);
    for (size_t h = 0; h < g.horizons.size(); ++h) {
        const HorizonFigures& f = g.horizons[h];
        std::fprintf(out, "%s{\"horizon\": %d, \"returns\": %d, \"mean\": ", h == 0 ? "" : ", ", horizons[h], f.returns);
        write_json_number(out, f.mean);
        std::fputs(", \"median\": ", out);
        write_json_number(out, f.median);
        std::fputs(", \"hit_rate\": ", out);
        write_json_number(out, f.hit_rate);
        std::fputs(", \"base_rate\": ", out);
        write_json_number(out, f.base_rate);
        std::fputs("}", out);
    }
    std::fputs("]}", out);
}

// The flush pushes buffered text out, so that a full disk shows here and not after success was
// reported; ferror catches a write that failed earlier.
bool written(std::FILE* out) { return std::fflush(out) == 0 && !std::ferror(out); }

}  // namespace

const char* backtest_index_title(int index) {
    switch (index) {
        case 0: return "NYSE Composite";
        case 1: return "S&P 500";
        default: return "DJIA";
    }
}

const char* backtest_index_name(int index) {
    switch (index) {
        case 0: return "nyse";
        case 1: return "sp";
        default: return "djia";
    }
}

// The run is cleared first, so nothing of an earlier one remains. After a failure it may hold the
// history's dates but no days.
bool run_backtest(const BacktestOptions& options, BacktestRun* run, std::string* error,
                  const std::function<void(long done, long total)>& progress) {
    *run = BacktestRun{};
    AnalysisOptions analysis;
    analysis.data_folder = options.data_folder;
    analysis.sysparms = options.sysparms;
    analysis.index = options.index;
    AnalysisInputs in;
    HistoryImageFile image;
    if (!open_rated_history(analysis, &in, &image, error)) return false;
    const HolidayTable& holidays = in.parameters.holidays;
    // Decoded once: each end date's window is a view onto these days.
    const HistoryDays h = decode_history_days(HistoryBlocks{image.first_date, image.last_date, image.blocks}, holidays);
    run->first_date = h.first_date;
    run->last_date = h.last_date;

    const std::vector<DataDay> days = data_days(h, options.index);
    if (days.empty()) {
        *error = "the history holds no data";
        return false;
    }
    int16_t from = options.from, to = options.to;
    if (from == 0) {
        if (days.size() < static_cast<size_t>(history_slots)) {
            *error = "the history holds fewer than 346 days with data; give --from";
            return false;
        }
        // Position 345 is the 346th day with data, the first whose window can be filled with such
        // days alone. A from given by the caller is not held to this and may lie earlier.
        from = days[static_cast<size_t>(history_slots - 1)].date;
    }
    if (to == 0) to = days.back().date;

    // The forward returns run over the days whose charted close is above 0, past the
    // period's end up to the history's.
    std::vector<size_t> priced;  // positions in days
    // The two lists are inverse to each other: priced leads from a count of priced days to a
    // position in days, priced_position leads back, with -1 for a day without a usable close.
    std::vector<int> priced_position(days.size(), -1);
    for (size_t n = 0; n < days.size(); ++n) {
        // Written as a negation so that a NaN close is left out as well as 0 and negative ones.
        if (!(days[n].close > 0)) continue;
        priced_position[n] = static_cast<int>(priced.size());
        priced.push_back(n);
    }
    for (size_t n = 0; n < days.size(); ++n) {
        if (days[n].date < from || days[n].date > to) continue;
        BacktestDay d;
        d.date = days[n].date;
        d.close = days[n].close;
        for (int horizon : options.horizons) {
            double r = no_value;
            const int p = priced_position[n];
            // The horizon counts priced days, not calendar days. From priced position 10 a horizon
            // of 5 needs position 15, so 15 priced days are too few and 16 are enough. A close of
            // 200 followed by 210 gives a return of 5 percent.
            if (p >= 0 && static_cast<size_t>(p + horizon) < priced.size()) {
                const double later = days[priced[static_cast<size_t>(p + horizon)]].close;
                r = (later / static_cast<double>(d.close) - 1.0) * 100.0;
            }
            d.returns.push_back(r);
        }
        run->days.push_back(std::move(d));
    }
    if (run->days.empty()) {
        *error = "no trading day with data lies between " + us_date(from) + " and " + us_date(to);
        return false;
    }

    // From here until run_workers returns, run->days must keep its size: the workers hold
    // references to its elements, and growing the vector would move them.
    std::atomic<long> next{0}, done{0};
    const long total = static_cast<long>(run->days.size());
    // A jobs value of 0 or less still gets one worker; without any, no day would be rated.
    const int jobs = std::clamp(options.jobs, 1, 1024);
    run_workers(
        jobs, [&] { backtest_worker(h, run, &next, &done); },
        [&] {
            if (progress) progress(done.load(), total);
        },
        std::chrono::milliseconds(100));
    // The last timed call may have come before the final chunk was counted, so the full total is
    // reported once more.
    if (progress) progress(total, total);
    return true;
}

// The base rates come first because the figures of every group are measured against them. The
// horizons must be those the run was made with, as returns is indexed without a check.
BacktestSummary summarise_backtest(const BacktestRun& run, const std::vector<int>& horizons) {
    const size_t nh = horizons.size();
    BaseRates base;
    for (size_t h = 0; h < nh; ++h) {
        int with = 0, rises = 0, falls = 0;
        for (const BacktestDay& d : run.days) {
            const double r = d.returns[h];
            if (std::isnan(r)) continue;
            ++with;
            rises += r > 0 ? 1 : 0;
            falls += r < 0 ? 1 : 0;
        }
        // A horizon without any return gets NaN here. It never spoils a sum in figures_of, which
        // skips a day without a return before it adds a base rate.
        base.rise.push_back(with == 0 ? no_value : 100.0 * rises / with);
        base.fall.push_back(with == 0 ? no_value : 100.0 * falls / with);
    }

    BacktestSummary s;
    // The order of the calls fixes the positions the table relies on: 0 and 1 the strong ratings,
    // 2 to 11 the up deciles, 12 to 21 the down deciles, 22 all days. A group added in between
    // shifts the blank lines of write_backtest_table.
    const auto group = [&](const std::string& name, Lean lean, auto belongs) {
        std::vector<const BacktestDay*> days;
        for (const BacktestDay& d : run.days)
            if (belongs(d)) days.push_back(&d);
        GroupFigures g = figures_of(days, lean, base, nh);
        g.name = name;
        s.groups.push_back(std::move(g));
    };
    group("up ≥ 90", Lean::up, [](const BacktestDay& d) { return shown_percent(d.up) >= 90; });
    group("down ≥ 90", Lean::down, [](const BacktestDay& d) { return shown_percent(d.down) >= 90; });
    for (int side = 0; side < 2; ++side) {
        for (int decile = 0; decile < 10; ++decile) {
            const std::string name = std::string(side == 0 ? "up " : "down ") + std::to_string(10 * decile) + "-" +
                                     std::to_string(decile == 9 ? 100 : 10 * decile + 9);
            group(name, side == 0 ? Lean::up : Lean::down, [side, decile](const BacktestDay& d) {
                const int p = shown_percent(side == 0 ? d.up : d.down);
                // A shown 37 falls into decile 3, "30-39". A shown 100 would give 10 and is
                // clamped to 9, which is why the last group is named "90-100".
                return std::clamp(p / 10, 0, 9) == decile;
            });
        }
    }
    // Standing for a rise over every day, this group has a hit rate equal to its base rate.
    group("all days", Lean::up, [](const BacktestDay&) { return true; });

    // The map keeps the rules in order of message number. A day on which several rules fired
    // stands in the list of each, so the rules' day counts can add up to more than the run's days.
    std::map<int, std::vector<const BacktestDay*>> by_message;
    for (const BacktestDay& d : run.days)
        for (int16_t message : d.fired) by_message[message].push_back(&d);
    for (const auto& [message, days] : by_message) {
        GroupFigures g = figures_of(days, Lean::rating, base, nh);
        g.name = "rule " + std::to_string(message);
        g.message = message;
        s.rules.push_back(std::move(g));
    }
    return s;
}

bool write_backtest_table(const BacktestRun& run, const BacktestSummary& s, const BacktestOptions& options,
                          std::FILE* out) {
    std::fprintf(out, "Backtest of the expert ratings: %zu days from %s to %s, %s close\n", run.days.size(),
                 us_date(run.days.front().date).c_str(), us_date(run.days.back().date).c_str(),
                 backtest_index_title(options.index));
    std::fputs("Forward returns in percent over N trading days; hit: share of days whose return has\n"
               "the rating's sign (a rule's: the sign its day leaned to), base: the same share over\n"
               "all days.\n\n",
               out);
    // The four columns of a horizon are 9, 8, 7 and 6 wide, together the 30 of cell; change one
    // and the other must follow, or the headings no longer end above their figures.
    constexpr size_t label = 16, days_width = 6, cell = 30;
    std::string line = padded("", label + days_width);
    for (int horizon : options.horizons)
        line += right_aligned(std::to_string(horizon) + (horizon == 1 ? " day" : " days"), cell);
    std::fprintf(out, "%s\n", line.c_str());
    line = padded("", label) + right_aligned("days", days_width);
    for (size_t h = 0; h < options.horizons.size(); ++h)
        line += right_aligned("mean", 9) + right_aligned("median", 8) + right_aligned("hit", 7) + right_aligned("base", 6);
    std::fprintf(out, "%s\n", line.c_str());
    const auto row = [&](const GroupFigures& g) {
        std::string text = padded(g.name, label) + right_aligned(std::to_string(g.days), days_width);
        for (const HorizonFigures& f : g.horizons)
            text += right_aligned(number_or_dash(f.mean, "%+.2f"), 9) +
                    right_aligned(number_or_dash(f.median, "%+.2f"), 8) +
                    right_aligned(number_or_dash(f.hit_rate, "%.1f"), 7) +
                    right_aligned(number_or_dash(f.base_rate, "%.1f"), 6);
        std::fprintf(out, "%s\n", text.c_str());
    };
    for (size_t n = 0; n < s.groups.size(); ++n) {
        // A blank line between the strong ratings, the up deciles, the down deciles and all days.
        if (n == 2 || n == 12 || n == 22) std::fputs("\n", out);
        row(s.groups[n]);
    }
    std::fputs("\nRules (message numbers; 120: no rule fired)\n", out);
    for (const GroupFigures& g : s.rules) row(g);
    return written(out);
}

bool write_backtest_json(const BacktestRun& run, const BacktestSummary& s, const BacktestOptions& options,
                         std::FILE* out) {
    std::fprintf(out, "{\"index\": \"%s\", \"from\": \"%s\", \"to\": \"%s\", \"days\": %zu, \"horizons\": [",
                 backtest_index_name(options.index), iso_date(run.days.front().date).c_str(),
                 iso_date(run.days.back().date).c_str(), run.days.size());
    for (size_t h = 0; h < options.horizons.size(); ++h) std::fprintf(out, "%s%d", h == 0 ? "" : ", ", options.horizons[h]);
    std::fputs("],\n\"groups\": [", out);
    for (size_t n = 0; n < s.groups.size(); ++n) {
        std::fputs(n == 0 ? "\n  " : ",\n  ", out);
        json_group(out, s.groups[n], options.horizons);
    }
    std::fputs("],\n\"rules\": [", out);
    for (size_t n = 0; n < s.rules.size(); ++n) {
        std::fputs(n == 0 ? "\n  " : ",\n  ", out);
        json_group(out, s.rules[n], options.horizons);
    }
    std::fputs("]}\n", out);
    return written(out);
}

// The ratings are written as the whole percents shown, so the raw values cannot be recovered from
// these rows.
bool write_backtest_csv(const BacktestRun& run, const BacktestOptions& options, std::FILE* out) {
    std::fputs("date,close,up,down,fired", out);
    for (int horizon : options.horizons) std::fprintf(out, ",return_%d", horizon);
    std::fputs("\n", out);
    for (const BacktestDay& d : run.days) {
        std::string fired;
        // Messages are joined by spaces, not commas, so that 12 and 45 stay in one column as "12
        // 45".
        for (int16_t message : d.fired) fired += (fired.empty() ? "" : " ") + std::to_string(message);
        std::fprintf(out, "%s,%.2f,%d,%d,%s", iso_date(d.date).c_str(), static_cast<double>(d.close),
                     shown_percent(d.up), shown_percent(d.down), fired.c_str());
        for (double r : d.returns) {
            // A missing return leaves its cell empty but keeps the comma, so later columns stay in
            // place.
            if (std::isnan(r)) std::fputs(",", out);
            else std::fprintf(out, ",%.6f", r);
        }
        std::fputs("\n", out);
    }
    return written(out);
}
