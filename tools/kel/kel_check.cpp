/*
 * Examines a stored history for gaps and implausible figures and reports them without changing
 * anything. run_check turns the slots of the history image into a list of days in date order, and
 * the find functions each go over that list and append findings to the report. The findings are
 * then sorted by their first date, and after that the end dates asked for are counted and the
 * short ones added. The start of a breadth that has ended is worked out before find_day_faults
 * runs, so that such days are reported as trailing zeros and not as jumps too. The two write
 * functions print the finished report as text or JSON.
 */
#include "tools/kel/kel_check.h"

#include "common/files/exchange_holidays.h"
#include "common/files/history_file.h"
#include "common/files/system_parameters.h"
#include "timing/series/workspace.h"
#include "tools/kel/kel_analyse.h"
#include "tools/kel/kel_dates.h"
#include "tools/kel/kel_history.h"
#include "tools/kel/kel_text.h"

#include <algorithm>
#include <array>
#include <filesystem>

namespace {

// One weekday of the history: its slot's figures, and whether it holds any.
struct CheckedDay {
    int16_t day = 0;
    // In the order of day_fields: 0 to 2 advances, declines and unchanged, 3 and 4 new highs and
    // new lows, and from 8 on high, low and close of each index in turn. The finders use these
    // positions as plain numbers, so a change to day_fields must be carried through here.
    std::array<int32_t, day_field_count> value{};
    // Set from the raw bytes of the slot: one nonzero byte is enough.
    bool data = false;
};

// The order of the price fields in a day, not that of AnalysisOptions::index, where the DJIA is 2.
constexpr const char* index_names[3] = {"DJIA", "NYSE Composite", "S&P 500"};

// Why the exchanges are closed on a weekday, or "" when they are open.
std::string closed_because(int16_t day, const HolidayTable& table) {
    // The holiday's own name comes first, so a date that is also in the table is reported by name.
    if (const char* name = exchange_holiday_name(day)) return name;
    if (is_holiday(day, table)) return "a date of the holiday table";
    return "";
}

void add(CheckReport* report, const char* kind, int16_t from, int16_t to, const std::string& text) {
    report->findings.push_back({kind, from, to, text});
}

// Joins neighbouring trading days without data into one finding. If Friday and Tuesday are empty,
// the Monday between is a holiday and Wednesday holds data, the result is one run from Friday to
// Tuesday with a count of 2. The caller limits from and to to the first and last day with data, so
// the empty stretches outside them are no gaps.
void find_gaps(const std::vector<CheckedDay>& days, const HolidayTable& table, int16_t from, int16_t to,
               CheckReport* report) {
    size_t k = 0;
    while (k < days.size()) {
        const CheckedDay& d = days[k];
        if (d.day < from || d.day > to || d.data || !closed_because(d.day, table).empty()) {
            ++k;
            continue;
        }
        // A run of trading days without data, over the closed days between them.
        int16_t last = d.day;
        int count = 0;
        size_t j = k;
        for (; j < days.size() && days[j].day <= to && !days[j].data; ++j) {
            // A closed day neither ends the run nor counts, and last stays on the trading day
            // before it, so a run never ends on a holiday.
            if (!closed_because(days[j].day, table).empty()) continue;
            last = days[j].day;
            ++count;
        }
        if (count == 1) add(report, "missing_days", d.day, d.day, us_date(d.day) + ": a trading day without data");
        else
            add(report, "missing_days", d.day, last,
                us_date(d.day) + " to " + us_date(last) + ": " + std::to_string(count) + " trading days without data");
        // j is beyond k here, because days[k] itself passed the loop's tests; the outer loop
        // therefore moves on.
        k = j;
    }
}

// breadth_gone_from: the first of the history's last days with data whose breadth is all
// 0 (the trailing zeros say so once; no jump is found there).
void find_day_faults(const std::vector<CheckedDay>& days, const HolidayTable& table, int16_t from, int16_t to,
                     int16_t breadth_gone_from, CheckReport* report) {
    // Points into days, at the nearest earlier day with data, which may lie before the period.
    const CheckedDay* before = nullptr;
    std::vector<int32_t> issues;  // advances + declines + unchanged of the days with data so far (not 0)
    for (const CheckedDay& d : days) {
        if (!d.data) continue;
        // Days outside the period give no findings, but still feed before and issues, so the first
        // day inside has something to be compared with.
        const bool inside = d.day >= from && d.day <= to;
        const std::string date = us_date(d.day);
        if (inside) {
            if (const std::string closed = closed_because(d.day, table); !closed.empty())
                add(report, "closed_day", d.day, d.day, date + ": holds data, but the exchanges are closed (" + closed + ")");
            for (int i = 0; i < 3; ++i) {
                // Three fields an index, starting at 8: for i = 1 they are 11, 12 and 13. A figure
                // of 0 counts as not given, so the tests below ask for values above 0 first.
                const int32_t high = d.value[static_cast<size_t>(8 + 3 * i)], low = d.value[static_cast<size_t>(9 + 3 * i)],
                              close = d.value[static_cast<size_t>(10 + 3 * i)];
                const std::string name = std::string("the ") + index_names[i];
                // One line an index: a range upside down says all there is to say.
                if (high > 0 && low > 0 && high < low)
                    add(report, "price_order", d.day, d.day,
                        date + ": " + name + " high " + cents_text(high) + " is below its low " + cents_text(low));
                else if (close > 0 && high > 0 && close > high)
                    add(report, "price_order", d.day, d.day,
                        date + ": " + name + " close " + cents_text(close) + " is above its high " + cents_text(high));
                else if (close > 0 && low > 0 && close < low)
                    add(report, "price_order", d.day, d.day,
                        date + ": " + name + " close " + cents_text(close) + " is below its low " + cents_text(low));
            }
            // Compares all the fields of the two days, so a single differing figure is enough to
            // pass.
            if (before != nullptr && before->value == d.value)
                add(report, "repeated_day", d.day, d.day,
                    date + ": every figure is the same as on " + us_date(before->day) + ", the day with data before");
        }
        const int32_t total = d.value[0] + d.value[1] + d.value[2];
        constexpr size_t median_days = 20;
        // Needs 20 earlier days with breadth, so the start of a history is not judged. A day of
        // all 0 in the middle of the history is still a jump; only those at its end are held back
        // by breadth_gone_from.
        if (inside && issues.size() >= median_days && d.day < breadth_gone_from) {
            std::vector<int32_t> last(issues.end() - median_days, issues.end());
            // Partial sorting is enough: it puts the 11th smallest value at position 10 with
            // nothing larger before it, so the largest of the first ten is the 10th smallest. With
            // ten values of 3000 and ten of 3100 the median is 3050, and totals above 4575 or
            // below 1525 are reported.
            std::nth_element(last.begin(), last.begin() + median_days / 2, last.end());
            // The median of an even count: the mean of the two middle values.
            const int32_t upper = last[median_days / 2];
            const int32_t lower = *std::max_element(last.begin(), last.begin() + median_days / 2);
            const double median = (static_cast<double>(lower) + upper) / 2;
            if (total > 1.5 * median || total < 0.5 * median) {
                char text[160];
                std::snprintf(text, sizeof text,
                              ": advances + declines + unchanged is %d, more than half away from %g, the median of the "
                              "20 days with data before",
                              total, median);
                add(report, "issues_jump", d.day, d.day, date + text);
            }
        }
        // Added after the test, so a day is not measured against itself. Totals of 0 stay out, as
        // they would pull the median down.
        if (total > 0) issues.push_back(total);
        before = &d;
    }
}

// Counts for each field how many days at the end hold 0, and puts fields with the same count into
// one finding. If fields 0 to 4 stop 5 days before the end and field 10 stops 2 days before it,
// two findings result. Needs no day in data to run the counts, but reads the last one once a count
// is above 0.
void find_trailing_zeros(const std::vector<CheckedDay>& days, CheckReport* report) {
    std::vector<const CheckedDay*> data;
    for (const CheckedDay& d : days)
        if (d.data) data.push_back(&d);
    // Per field, the days with data at the end on which it is 0, when it was not 0 before.
    std::array<size_t, day_field_count> run{};
    for (int f = 0; f < day_field_count; ++f) {
        size_t n = 0;
        while (n < data.size() && data[data.size() - 1 - n]->value[static_cast<size_t>(f)] == 0) ++n;
        // A field that is 0 on every day never held figures, so it has not stopped and gets 0,
        // meaning nothing to report.
        run[static_cast<size_t>(f)] = n < data.size() ? n : 0;
    }
    // New highs and new lows go with the rest of the breadth only.
    const size_t breadth = *std::min_element(run.begin(), run.begin() + 3);
    // Both can truly be 0 on a day, so they count only when they stopped together with the
    // breadth: with a breadth run of 5, a run of 5 is kept and one of 6 is dropped.
    for (int f : {3, 4})
        if (run[static_cast<size_t>(f)] != breadth || breadth == 0) run[static_cast<size_t>(f)] = 0;
    std::vector<size_t> lengths(run.begin(), run.end());
    std::sort(lengths.begin(), lengths.end());
    lengths.erase(std::unique(lengths.begin(), lengths.end()), lengths.end());
    // Runs from the longest to the shortest, so the finding that starts earliest is added first.
    for (auto it = lengths.rbegin(); it != lengths.rend(); ++it) {
        const size_t n = *it;
        // Besides having nothing to report, a length of 0 would read one place past the end of
        // data below.
        if (n == 0) continue;
        std::vector<std::string> fields;
        for (int f = 0; f < day_field_count; ++f)
            if (run[static_cast<size_t>(f)] == n) fields.push_back(day_fields[static_cast<size_t>(f)].name);
        const int16_t first = data[data.size() - n]->day, last = data.back()->day;
        const std::string days_text = n == 1 ? "the last day with data, " + us_date(last) + ","
                                             : "the last " + std::to_string(n) + " days with data (" + us_date(first) +
                                                   " to " + us_date(last) + ")";
        add(report, "trailing_zeros", first, last,
            us_date(first) + (n == 1 ? "" : " to " + us_date(last)) + ": " + days_text + " hold" + (n == 1 ? "s" : "") +
                " 0 for " + and_list(fields) + ", which the days before did not");
    }
}

}  // namespace

std::string short_history_sentence(int days_with_data) {
    return "only " + std::to_string(days_with_data) + " of the 346 days hold data: the ratings lean on empty days";
}

// Returns false only when an input cannot be read or the folder holds no history; findings are a
// successful result, and so is a history without data.
bool run_check(const CheckOptions& options, CheckReport* report, std::string* error) {
    *report = CheckReport{};
    SystemParameters parameters;
    if (!options.sysparms.empty()) {
        std::error_code ec;
        if (!read_parameter_file(std::filesystem::absolute(options.sysparms, ec).string(), &parameters, error)) return false;
    }
    const HolidayTable& table = parameters.holidays;
    HistoryImageFile image;
    if (!read_history_image(options.data_folder, &image, error)) return false;
    if (!image.exists) {
        *error = "there is no KEL.HST in " + image.folder;
        return false;
    }
    report->history_path = image.host_path;
    report->first_date = image.first_date;
    report->last_date = image.last_date;

    std::vector<CheckedDay> days;
    const int32_t slots = static_cast<int32_t>(image.blocks.size()) * days_per_block;
    // The walk begins at slot 1, so what slot 0 holds takes no part in the check.
    for (int32_t n = 1; n < slots; ++n) {
        const int16_t day = history_day_of_slot(image.first_date, n);
        if (history_slot_of(image.first_date, day) != n) break;  // past the last day a file can address
        const std::span<const uint8_t> slot =
            std::span<const uint8_t>(image.blocks[static_cast<size_t>(n / days_per_block)])
                .subspan(static_cast<size_t>(n % days_per_block) * day_record_bytes, day_record_bytes);
        CheckedDay d;
        d.day = day;
        d.data = std::any_of(slot.begin(), slot.end(), [](uint8_t b) { return b != 0; });
        for (int f = 0; f < day_field_count; ++f) d.value[static_cast<size_t>(f)] = slot_field(slot, f);
        days.push_back(d);
        if (d.data) {
            // Works because the counter is raised last: it is 0 only at the first day with data.
            if (report->days_with_data == 0) report->first_with_data = day;
            report->last_with_data = day;
            ++report->days_with_data;
        }
    }
    if (report->days_with_data > 0) {
        find_gaps(days, table, std::max(options.from, report->first_with_data), std::min(options.to, report->last_with_data),
                  report);
        // The highest date stands for a breadth that has not ended. The walk back from the end
        // moves it to each day with data whose breadth is 0, until one with breadth stops it.
        int16_t breadth_gone_from = std::numeric_limits<int16_t>::max();
        for (auto it = days.rbegin(); it != days.rend(); ++it) {
            if (!it->data) continue;
            if (it->value[0] + it->value[1] + it->value[2] != 0) break;
            breadth_gone_from = it->day;
        }
        find_day_faults(days, table, options.from, options.to, breadth_gone_from, report);
        // Zeros at the end concern the history's last days, so a period that stops earlier does
        // not ask about them.
        if (options.to >= report->last_with_data) find_trailing_zeros(days, report);
    }
    // Being stable, the sort keeps findings with the same first date in the order they were found:
    // gaps, then faults of a day, then trailing zeros.
    std::stable_sort(report->findings.begin(), report->findings.end(),
                     [](const CheckFinding& a, const CheckFinding& b) { return a.from < b.from; });

    // Per end date, the days with data a load of 346 days would find up to it.
    for (const int16_t end : options.end_dates) {
        EndDateCheck e;
        e.day = end;
        // Counts back from the end date and stops at 346. Field 10 is the DJIA close, so a day
        // that holds other figures but no such close has data in the checks above and yet does not
        // count here.
        for (auto it = days.rbegin(); it != days.rend() && e.days_with_data < history_slots; ++it)
            if (it->day <= end && it->value[10] > 0 && !is_holiday(it->day, table)) ++e.days_with_data;
        report->end_dates.push_back(e);
        // Added after the sort, so these findings stay at the end of the list in the order of the
        // end dates.
        if (e.days_with_data < history_slots)
            add(report, "short_history", end, end, "end date " + us_date(end) + ": " + short_history_sentence(e.days_with_data));
    }
    return true;
}

void write_check_text(const CheckReport& r, std::FILE* out) {
    if (r.days_with_data == 0)
        std::fprintf(out, "%s: no day holds data (first date %s, last date %s)\n", r.history_path.c_str(),
                     us_date(r.first_date).c_str(), us_date(r.last_date).c_str());
    else
        std::fprintf(out, "%s: %s to %s, %d day%s with data (first date %s, last date %s)\n", r.history_path.c_str(),
                     us_date(r.first_with_data).c_str(), us_date(r.last_with_data).c_str(), r.days_with_data,
                     r.days_with_data == 1 ? "" : "s", us_date(r.first_date).c_str(), us_date(r.last_date).c_str());
    // Short histories are left out here because the end date lines below tell the same; the
    // closing count still includes them.
    for (const CheckFinding& f : r.findings)
        if (f.kind != "short_history") std::fprintf(out, "%s\n", f.text.c_str());
    for (const EndDateCheck& e : r.end_dates) {
        if (e.days_with_data < history_slots)
            std::fprintf(out, "end date %s: %s\n", us_date(e.day).c_str(), short_history_sentence(e.days_with_data).c_str());
        else
            std::fprintf(out, "end date %s: 346 days with data up to it\n", us_date(e.day).c_str());
    }
    const size_t n = r.findings.size();
    if (n == 0) std::fputs("kel check: no findings\n", out);
    else std::fprintf(out, "kel check: %zu finding%s\n", n, n == 1 ? "" : "s");
}

void write_check_json(const CheckReport& r, std::FILE* out) {
    // Without any day with data the first and last such day have no meaning, and null is written
    // instead of a date.
    const auto date = [](int16_t d, bool known) { return known ? "\"" + iso_date(d) + "\"" : std::string("null"); };
    const bool any = r.days_with_data > 0;
    std::fprintf(out, "{\"history\": %s, \"first_date\": %s, \"last_date\": %s,\n", json_string(r.history_path).c_str(),
                 date(r.first_date, true).c_str(), date(r.last_date, true).c_str());
    std::fprintf(out, " \"first_day_with_data\": %s, \"last_day_with_data\": %s, \"days_with_data\": %d,\n \"findings\": [",
                 date(r.first_with_data, any).c_str(), date(r.last_with_data, any).c_str(), r.days_with_data);
    for (size_t k = 0; k < r.findings.size(); ++k) {
        const CheckFinding& f = r.findings[k];
        // The kind is written as it stands, being one of the fixed words used above; the text
        // holds free wording and goes through json_string.
        std::fprintf(out, "%s\n  {\"kind\": \"%s\", \"from\": %s, \"to\": %s, \"text\": %s}", k == 0 ? "" : ",",
                     f.kind.c_str(), date(f.from, true).c_str(), date(f.to, true).c_str(), json_string(f.text).c_str());
    }
    std::fputs(r.findings.empty() ? "],\n \"end_dates\": [" : "\n ],\n \"end_dates\": [", out);
    for (size_t k = 0; k < r.end_dates.size(); ++k)
        std::fprintf(out, "%s{\"date\": %s, \"days_with_data\": %d}", k == 0 ? "" : ", ",
                     date(r.end_dates[k].day, true).c_str(), r.end_dates[k].days_with_data);
    std::fputs("]}\n", out);
}
