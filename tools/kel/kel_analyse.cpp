/*
 * Runs the analysis over a data folder and writes the result as JSON, CSV or plain text.
 * run_analysis has prepare_analysis collect the parameters and plot settings, loads the history
 * image into the workspace, computes the series there and then rates the shown days. The writers
 * only read the resulting Analysis, so run_analysis has to come first. Two indexes recur: window
 * slot j is history slot j + window_offset, and its rating is at j - first_shown_slot. A close
 * above zero marks a day that holds data.
 */
#include "tools/kel/kel_analyse.h"

#include "tools/kel/kel_history.h"

#include "common/files/block_file.h"
#include "common/files/system_parameters.h"
#include "common/host/dos_files.h"
#include "timing/engine/indicators.h"
#include "timing/engine/price_pane.h"
#include "timing/engine/trend.h"
#include "timing/history_loader.h"
#include "timing/plot_settings.h"
#include "timing/series/series_table.h"
#include "tools/kel/kel_dates.h"
#include "tools/kel/kel_rules.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <string_view>

namespace {

// Shortest text that reads back as the same single-precision value.
std::string real_text(float v) {
    // to_chars adds no terminating zero, so the string is built from the range up to r.ptr. 0.1f
    // gives "0.1", not "0.100000001".
    char text[32];
    const auto r = std::to_chars(text, text + sizeof text, v);
    return std::string(text, r.ptr);
}

// Writes values and notes the first one that is no finite number.
struct JsonWriter {
    std::FILE* out;
    // Stays empty while all values are finite. The writers test it after the output is complete,
    // so one bad value does not cut the text short but still makes the call fail.
    std::string first_bad;

    void real(float v, const std::string& where) {
        if (std::isfinite(v)) {
            std::fputs(real_text(v).c_str(), out);
            return;
        }
        // JSON has no notation for NaN or infinity, so null keeps the text parseable.
        std::fputs("null", out);
        if (first_bad.empty()) first_bad = where;
    }
    void integer(long v) { std::fprintf(out, "%ld", v); }
};

// The name goes out unescaped, so table names must hold no quotes or backslashes.
void write_series(JsonWriter& w, const Workspace& ws, const SeriesEntry& e) {
    std::fprintf(w.out, "\"%s\": [", e.name);
    for (int k = 0; k < series_length(e); ++k) {
        if (k > 0) std::fputs(", ", w.out);
        if (series_is_integer(e)) w.integer(series_integer(ws, e, k));
        else w.real(series_real(ws, e, k), std::string(e.name) + " slot " + std::to_string(k));
    }
    std::fputs("]", w.out);
}

}  // namespace

// *parameters changes only on success, and *error is set only on failure.
bool read_parameter_file(const std::string& path, SystemParameters* parameters, std::string* error) {
    const int handle = dos_open(path.c_str(), dos_read_only);
    if (handle < 0) {
        *error = path + " cannot be opened";
        return false;
    }
    // Zeroed first, so whatever a short read leaves unfilled is decoded as zeros.
    Block block{};
    const long got = read_block(handle, 1, block);
    (void)dos_close(handle);
    // A file shorter than a full block is accepted as long as it reaches 20 bytes past the start
    // of the holiday table. The handle is already closed here, so both exits release it.
    if (got < holiday_table_offset + 20) {
        *error = path + " is too short to hold a holiday table";
        return false;
    }
    *parameters = decode_parameters(block);
    return true;
}

// Resets *in before anything can fail, so after a false return it may be only partly filled.
// Without a sysparms option the parameters keep their initial values.
bool prepare_analysis(const AnalysisOptions& options, AnalysisInputs* in, std::string* error) {
    *in = AnalysisInputs{};
    if (!options.sysparms.empty()) {
        std::error_code ec;
        const std::string path = std::filesystem::absolute(options.sysparms, ec).string();
        if (!read_parameter_file(path, &in->parameters, error)) return false;
    }
    std::error_code ec;
    // The error_code overload returns false instead of throwing when the path cannot be examined,
    // so that case is reported here too.
    if (!std::filesystem::is_directory(options.data_folder, ec)) {
        *error = options.data_folder + " is not a folder";
        return false;
    }
    // Must follow the parameter file, because decoding replaces the whole structure and would
    // overwrite the path. The given folder thus wins over any path in that file.
    in->parameters.data_path = std::filesystem::absolute(options.data_folder, ec).string() + "\\";
    // A missing or partly unusable file gives the defaults.
    (void)load_plot_settings(in->parameters.data_path, in->constants);
    return true;
}

// An absent history is an error here, whereas run_analysis does not test exists and leaves the
// outcome to load_result.
bool open_rated_history(const AnalysisOptions& options, AnalysisInputs* in, HistoryImageFile* image,
                        std::string* error) {
    if (!prepare_analysis(options, in, error)) return false;
    if (!read_history_image(options.data_folder, image, error)) return false;
    if (!image->exists) {
        *error = options.data_folder + " holds no KEL.HST";
        return false;
    }
    return true;
}

void rate_window_end(Workspace& ws, DayRating* rating) {
    analyse_for_rating(ws, window_slots - 1);
    rate_day(ws, window_slots - 1, rating);
}

// The caller supplies a workspace in a->ws. True does not mean that ratings exist: when the load
// is refused, only load_result is set, and the caller must check it.
bool run_analysis(const AnalysisOptions& options, Analysis* a, std::string* error) {
    AnalysisInputs in;
    if (!prepare_analysis(options, &in, error)) return false;
    // Read once, read-only: the analysis leaves the file exactly as it was, whatever end
    // date it is asked for (days past the end read as days without data, as the zero
    // blocks the screen's load would add there).
    HistoryImageFile image;
    if (!read_history_image(options.data_folder, &image, error)) return false;
    const HistoryBlocks history{image.first_date, image.last_date, image.blocks};
    a->load_result = load_history_blocks(*a->ws, history, in.parameters.holidays, history_slots, options.end_date,
                                         analysis_chart_unit);
    if (a->load_result != load_ok) return true;
    // Counts over the whole loaded history, not just the window.
    a->days_with_data = static_cast<int>(
        std::count_if(a->ws->djia_close.begin(), a->ws->djia_close.end(), [](float close) { return close > 0; }));
    analyse_period(*a->ws, options.index);
    compute_indicators(*a->ws, in.constants, options.index);
    for (int j = first_shown_slot; j < window_slots; ++j)
        rate_day(*a->ws, j, &a->ratings[static_cast<size_t>(j - first_shown_slot)]);
    return true;
}

// When the load was refused, the object holds just end_date and load_result.
bool write_analysis_json(const Analysis& a, int16_t end_date, std::FILE* out, std::string* error) {
    JsonWriter w{out, {}};
    std::fprintf(out, "{\"end_date\": %d, \"load_result\": %d", end_date, a.load_result);
    if (a.load_result == load_ok) {
        const Workspace& ws = *a.ws;
        std::fprintf(out, ", \"days_with_data\": %d", a.days_with_data);
        std::fputs(",\n\"history\": {", out);
        for (size_t n = 0; n < history_series_table.size(); ++n) {
            std::fputs(n == 0 ? "\n  " : ",\n  ", out);
            write_series(w, ws, history_series_table[n]);
        }
        std::fputs("},\n\"window\": {", out);
        for (size_t n = 0; n < window_series_table.size(); ++n) {
            std::fputs(n == 0 ? "\n  " : ",\n  ", out);
            write_series(w, ws, window_series_table[n]);
        }
        std::fputs("},\n\"bounds\": {", out);
        for (const BoundEntry& b : bound_table) {
            std::fprintf(out, "\"%s\": ", b.name);
            w.real(ws.*b.member, b.name);
            // The comma can follow each bound unconditionally because volume_peak closes the
            // object.
            std::fputs(", ", out);
        }
        std::fprintf(out, "\"volume_peak\": %d},\n\"ratings\": [", ws.volume_peak);
        for (int j = first_shown_slot; j < window_slots; ++j) {
            const DayRating& r = a.ratings[static_cast<size_t>(j - first_shown_slot)];
            std::fprintf(out, "%s{\"day\": %d, \"up\": ", j == first_shown_slot ? "\n  " : ",\n  ", j);
            w.real(r.up, "up rating of day " + std::to_string(j));
            std::fputs(", \"down\": ", out);
            w.real(r.down, "down rating of day " + std::to_string(j));
            std::fputs(", \"fired\": [", out);
            // Zero entries may lie between fired ones, so the separator depends on what was
            // written, not on position: 0, 12, 0, 7 gives [12, 7].
            bool any = false;
            for (int16_t message : r.fired) {
                if (message == 0) continue;
                std::fprintf(out, "%s%d", any ? ", " : "", message);
                any = true;
            }
            std::fputs("]}", out);
        }
        std::fputs("]", out);
    }
    std::fputs("}\n", out);
    // Buffered output may fail only when flushed, so the flush comes before the verdict. A write
    // failure is reported ahead of a non-finite value.
    if (std::fflush(out) != 0 || std::ferror(out)) {
        *error = "the analysis could not be written to standard output";
        return false;
    }
    if (!w.first_bad.empty()) {
        *error = w.first_bad + " is not a finite number";
        return false;
    }
    return true;
}

// Writes a row for every window slot, including days without data, and does not look at
// load_result. A non-finite value appears as null in its cell.
bool write_window_csv(const Analysis& a, std::FILE* out, std::string* error) {
    const Workspace& ws = *a.ws;
    JsonWriter w{out, {}};
    std::fputs("day,date", out);
    for (const SeriesEntry& e : window_series_table) std::fprintf(out, ",%s", e.name);
    std::fputs("\n", out);
    for (int j = 0; j < window_slots; ++j) {
        std::fprintf(out, "%d,%s", j, iso_date(ws.day_date[static_cast<size_t>(j + window_offset)]).c_str());
        for (const SeriesEntry& e : window_series_table) {
            std::fputs(",", out);
            if (series_is_integer(e)) w.integer(series_integer(ws, e, j));
            else w.real(series_real(ws, e, j), std::string(e.name) + " slot " + std::to_string(j));
        }
        std::fputs("\n", out);
    }
    if (std::fflush(out) != 0 || std::ferror(out)) {
        *error = "the series could not be written to standard output";
        return false;
    }
    if (!w.first_bad.empty()) {
        *error = w.first_bad + " is not a finite number";
        return false;
    }
    return true;
}

namespace {

// Skips zero entries and returns an empty string if no rule fired; 0, 12, 7 gives "12 7".
std::string fired_list(const DayRating& r) {
    std::string rules;
    for (int16_t message : r.fired)
        if (message != 0) rules += (rules.empty() ? "" : " ") + std::to_string(message);
    return rules;
}

}  // namespace

// Returns -1 when no shown day holds data. Test for that before passing the result to
// write_rating_summary, which uses it as an index unchecked.
int last_rated_slot(const Analysis& a) {
    for (int j = window_slots - 1; j >= first_shown_slot; --j)
        if (a.ws->djia_close[static_cast<size_t>(j + window_offset)] > 0) return j;
    return -1;
}

void write_rating_summary(const Analysis& a, int j, std::FILE* out) {
    const auto i = static_cast<size_t>(j + window_offset);
    const DayRating& r = a.ratings[static_cast<size_t>(j - first_shown_slot)];
    std::fprintf(out, "%s: up %d, down %d, %s, rules %s\n", us_date(a.ws->day_date[i]).c_str(), shown_percent(r.up),
                 shown_percent(r.down), trend_word(a.ws->trend_state[static_cast<size_t>(j)]), fired_list(r).c_str());
}

// With texts null each day takes one line. Otherwise texts needs an entry for every number from
// first_rule_message to last_rule_message, in order.
void write_rating_table(const Analysis& a, int days, std::FILE* out, const std::vector<RuleText>* texts) {
    const Workspace& ws = *a.ws;
    // The column widths match those of the row format below, so change both together.
    std::fprintf(out, "%-10s  %10s  %3s  %4s  %-11s  %s\n", "date", "DJIA close", "up", "down", "trend", "rules fired");
    // The last days shown that hold data: the screen's cursor visits no other.
    int first = window_slots;
    // Walks back until enough days with data are found or the shown range ends. With last closes
    // 100, 0, 105, 110 and days = 3, it stops at the 100. With days = 0, first stays at
    // window_slots and no row is printed.
    for (int found = 0; first > first_shown_slot && found < days;) {
        --first;
        if (ws.djia_close[static_cast<size_t>(first + window_offset)] > 0) ++found;
    }
    for (int j = first; j < window_slots; ++j) {
        // Skips the gaps between counted days, such as the 0 in that example.
        if (!(ws.djia_close[static_cast<size_t>(j + window_offset)] > 0)) continue;
        const auto i = static_cast<size_t>(j + window_offset);
        const DayRating& r = a.ratings[static_cast<size_t>(j - first_shown_slot)];
        const std::string rules = fired_list(r);
        std::fprintf(out, "%-10s  %10.2f  %3d  %4d  %-11s  %s\n", us_date(ws.day_date[i]).c_str(),
                     static_cast<double>(ws.djia_close[i]), shown_percent(r.up), shown_percent(r.down),
                     trend_word(ws.trend_state[static_cast<size_t>(j)]), rules.c_str());
        if (texts == nullptr) continue;
        for (const int16_t message : r.fired) {
            // Keeps the index into texts within range. A nonzero number outside it still shows in
            // the row's rule list, just without a text.
            if (message < first_rule_message || message > last_rule_message) continue;
            std::fputs("\n", out);
            write_rule_text((*texts)[static_cast<size_t>(message - first_rule_message)], "    ", out);
        }
        std::fputs("\n", out);
    }
}
