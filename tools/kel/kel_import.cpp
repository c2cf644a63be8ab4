#include "tools/kel/kel_import.h"

#include "common/files/calendar.h"
#include "tools/kel/kel_csv.h"
#include "tools/kel/kel_dates.h"
#include "tools/kel/kel_history.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string_view>

namespace {

// Which fields a source file gives.
enum class SourceKind { records, djia, nyse, sp, breadth };

struct Source {
    SourceKind kind;
    std::string path;
};

// One day as gathered so far, and where it came from (for messages).
struct GatheredDay {
    DayRecord record;
    std::map<std::string, int> lines;  // file name -> line
};

const char* const price_columns[3] = {"high", "low", "close"};

// The common long names of the breadth columns, read as well as the record's own
// (compared without regard to case and blanks).
const char* const breadth_long_names[8] = {"Advancing Issues", "Declining Issues", "Unchanged Issues",
                                           "New Highs",        "New Lows",         "Advancing Volume",
                                           "Declining Volume", "Unchanged Volume"};

// A price export marks a market holiday with a row of "null" (or empty) figures.
bool no_figure(const std::string& text) { return text.empty() || column_key(text) == "null"; }

int first_field_of(SourceKind kind) {
    switch (kind) {
        case SourceKind::djia: return 8;
        case SourceKind::nyse: return 11;
        case SourceKind::sp: return 14;
        default: return 0;
    }
}

std::string where(const CsvFile& file, int line) { return file.name + ":" + std::to_string(line) + ": "; }

// Reads one value into field f of the record, or says why it cannot be stored.
bool read_value(const std::string& text, int f, VolumeUnit unit, DayRecord* record, std::string* why) {
    const DayField& field = day_fields[static_cast<size_t>(f)];
    const std::string name = field.name;
    if (text.empty()) {
        *why = name + " has no value";
        return false;
    }
    DecimalNumber n;
    if (!parse_decimal(text, &n)) {
        *why = name + " '" + shown_text(text) + "' is not a number (digits and one decimal point, no sign)";
        return false;
    }
    switch (field.kind) {
        case DayFieldKind::count: {
            int64_t v = n.digits;
            for (int k = 0; k < n.scale; ++k, v /= 10) {
                if (v % 10 != 0) {
                    *why = name + " '" + shown_text(text) + "' is not a whole number";
                    return false;
                }
            }
            if (v > day_count_max) {
                *why = name + " " + shown_text(text) + " is above " + std::to_string(day_count_max);
                return false;
            }
            set_day_field(*record, f, static_cast<double>(v));
            return true;
        }
        case DayFieldKind::volume: {
            const int shift = unit == VolumeUnit::shares ? -3 : unit == VolumeUnit::millions ? 3 : 0;
            int64_t v = 0;
            if (!decimal_to_integer(n, shift, &v) || v > day_volume_max) {
                *why = name + " " + shown_text(text) + " is above " + std::to_string(day_volume_max) + " thousand shares";
                return false;
            }
            set_day_field(*record, f, static_cast<double>(v));
            return true;
        }
        case DayFieldKind::price: {
            // The record keeps the single-precision value, and the file its hundredths
            // rounded half up: the limit applies to what would be stored.
            const float value = std::strtof(text.c_str(), nullptr);
            const double hundredths = (static_cast<double>(value) + 0.005) * 100.0;
            if (!(hundredths < static_cast<double>(day_hundredths_max) + 1.0)) {
                *why = name + " " + shown_text(text) + " is above the highest price a record holds (167772.14)";
                return false;
            }
            set_day_field(*record, f, static_cast<double>(value));
            return true;
        }
    }
    return false;
}

// The columns of a file, field by field (-1 where it has none); problems for missing or
// unknown columns.
std::vector<int> columns_of(const CsvFile& file, SourceKind kind, int* date_column, std::vector<std::string>* problems) {
    std::vector<int> column(day_field_count, -1);
    *date_column = csv_column(file, "date");
    if (*date_column < 0) problems->push_back(where(file, 1) + "no 'date' column");
    std::vector<bool> used(file.header.size(), false);
    // A name twice in the header would leave it to chance which column is read.
    for (size_t a = 0; a < file.header.size(); ++a)
        for (size_t b = a + 1; b < file.header.size(); ++b)
            if (!used[b] && column_key(file.header[a]) == column_key(file.header[b])) {
                problems->push_back(where(file, 1) + "column '" + shown_text(file.header[b]) + "' is named twice (columns " +
                                    std::to_string(a + 1) + " and " + std::to_string(b + 1) + ")");
                used[b] = true;
            }
    if (*date_column >= 0) used[static_cast<size_t>(*date_column)] = true;
    const auto want = [&](int f, const char* name, const char* long_name = nullptr) {
        int c = csv_column(file, name);
        if (c < 0 && long_name != nullptr) c = csv_column(file, long_name);
        if (c < 0) problems->push_back(where(file, 1) + "no '" + name + "' column");
        else used[static_cast<size_t>(c)] = true;
        column[static_cast<size_t>(f)] = c;
    };
    if (kind == SourceKind::records) {
        for (int f = 0; f < day_field_count; ++f) want(f, day_fields[static_cast<size_t>(f)].name);
    } else if (kind == SourceKind::breadth) {
        for (int f = 0; f < 8; ++f) want(f, day_fields[static_cast<size_t>(f)].name, breadth_long_names[f]);
    } else {
        for (int k = 0; k < 3; ++k) want(first_field_of(kind) + k, price_columns[k]);
        return column;  // the other columns of a price export (Open, Volume, ...) are not needed
    }
    for (size_t c = 0; c < file.header.size(); ++c)
        if (!used[c]) problems->push_back(where(file, 1) + "unknown column '" + shown_text(file.header[c]) + "'");
    return column;
}

void gather(const Source& source, VolumeUnit unit, std::map<int16_t, GatheredDay>* days,
            std::map<std::string, std::map<int16_t, int>>* dates_of, std::vector<std::string>* problems,
            int* skipped) {
    CsvFile file;
    std::string error;
    if (!read_csv_file(source.path, &file, &error)) {
        problems->push_back(error);
        return;
    }
    int date_column = -1;
    const size_t before = problems->size();
    const std::vector<int> column = columns_of(file, source.kind, &date_column, problems);
    if (problems->size() != before) return;
    std::map<int16_t, int>& seen = (*dates_of)[file.name];
    for (const CsvRow& row : file.rows) {
        if (row.fields.size() != file.header.size()) {
            problems->push_back(where(file, row.line) + "has " + std::to_string(row.fields.size()) +
                                " fields where the header names " + std::to_string(file.header.size()));
            continue;
        }
        int16_t day = 0;
        std::string why;
        if (!parse_date(row.fields[static_cast<size_t>(date_column)], &day, &why)) {
            problems->push_back(where(file, row.line) + "date " + why);
            continue;
        }
        // The history's header words and the calendar's two-digit years hold 1970 to 2069.
        if (day < first_two_digit_day || !header_date_fits(day)) {
            problems->push_back(where(file, row.line) + us_date(day) +
                                " is before 1970: the history holds days from 1970 to 2069");
            continue;
        }
        if (is_weekend(day)) {
            problems->push_back(where(file, row.line) + us_date(day) + " is a " +
                                (weekday_of(day) == 5 ? "Saturday" : "Sunday") + ": the history keeps weekdays only");
            continue;
        }
        if (const auto it = seen.find(day); it != seen.end()) {
            problems->push_back(where(file, row.line) + us_date(day) + " is also on line " +
                                std::to_string(it->second));
            continue;
        }
        // A holiday row of a price export: no figure at all is a day without data.
        if (source.kind != SourceKind::records && source.kind != SourceKind::breadth) {
            bool none = true;
            for (int k = 0; k < 3; ++k)
                none = none && no_figure(row.fields[static_cast<size_t>(column[static_cast<size_t>(first_field_of(source.kind) + k)])]);
            if (none) {
                ++*skipped;
                continue;
            }
        }
        // A day enters the list only with a row that could be read whole.
        const auto known = days->find(day);
        DayRecord record = known == days->end() ? DayRecord{} : known->second.record;
        bool ok = true;
        for (int f = 0; f < day_field_count && ok; ++f) {
            const int c = column[static_cast<size_t>(f)];
            if (c < 0) continue;
            ok = read_value(row.fields[static_cast<size_t>(c)], f, unit, &record, &why);
        }
        if (!ok) {
            problems->push_back(where(file, row.line) + why);
            continue;
        }
        seen[day] = row.line;
        GatheredDay& g = (*days)[day];
        g.record = record;
        g.lines[file.name] = row.line;
    }
}

}  // namespace

bool collect_import_days(const ImportOptions& options, std::vector<ImportedDay>* out, ImportResult* result) {
    std::vector<Source> sources;
    if (!options.records_csv.empty()) sources.push_back({SourceKind::records, options.records_csv});
    if (!options.djia_csv.empty()) sources.push_back({SourceKind::djia, options.djia_csv});
    if (!options.nyse_csv.empty()) sources.push_back({SourceKind::nyse, options.nyse_csv});
    if (!options.sp_csv.empty()) sources.push_back({SourceKind::sp, options.sp_csv});
    if (!options.breadth_csv.empty()) sources.push_back({SourceKind::breadth, options.breadth_csv});

    std::map<int16_t, GatheredDay> days;
    std::map<std::string, std::map<int16_t, int>> dates_of;
    for (const Source& s : sources)
        gather(s, options.volume_unit, &days, &dates_of, &result->problems, &result->skipped_rows);
    const auto origin = [](const std::string& file, int line) { return file + ":" + std::to_string(line); };

    // Every file must hold every date, unless missing figures may be left as 0.
    if (sources.size() > 1 && !options.allow_missing && result->problems.empty()) {
        for (const auto& [day, g] : days) {
            for (const Source& s : sources) {
                if (g.lines.count(s.path) != 0) continue;
                const auto& [name, line] = *g.lines.begin();
                result->problems.push_back(origin(name, line) + ": " + us_date(day) + " is not in " + s.path +
                                           " (--allow-missing stores its figures as 0)");
            }
        }
    }
    // A day's Dow Jones figures must agree with each other, as on the entry screen.
    const std::string& djia_file = options.djia_csv.empty() ? options.records_csv : options.djia_csv;
    for (const auto& [day, g] : days) {
        const DayRecord& r = g.record;
        const char* why = nullptr;
        if (r.djia_high < r.djia_low) why = "the DJIA high is below the low";
        else if (r.djia_high < r.djia_close) why = "the DJIA high is below the close";
        else if (r.djia_low > r.djia_close) why = "the DJIA low is above the close";
        const auto line = g.lines.find(djia_file);
        if (why != nullptr && line != g.lines.end()) result->problems.push_back(origin(line->first, line->second) + ": " + why);
    }
    out->clear();
    for (const auto& [day, g] : days) {
        const auto& [name, line] = *g.lines.begin();
        out->push_back({day, g.record, origin(name, line)});
    }
    return result->problems.empty();
}

int run_import(const ImportOptions& options, ImportResult* result) {
    HistoryImageFile image;
    if (!make_data_folder(options.data_folder, &result->error)) return 1;
    if (!read_history_image(options.data_folder, &image, &result->error)) return 1;
    result->history_path = image.host_path;

    std::vector<ImportedDay> days;
    const bool clean = collect_import_days(options, &days, result);

    // The history's first date: the file's own, or the given one, or the weekday before
    // the first day; always a weekday, since its slot holds the header.
    int16_t first = 0;
    if (image.exists) {
        first = image.first_date;
        if (options.first_given && options.first_date != first) {
            result->error = image.host_path + " begins at " + us_date(first) + "; --first " +
                            us_date(options.first_date) + " cannot change that";
            return 1;
        }
    } else if (options.first_given) {
        first = options.first_date;
        if (is_weekend(first)) {
            result->error = "--first " + us_date(first) + " is a weekend day; the first date must be a weekday";
            return 1;
        }
    } else if (!days.empty()) {
        first = static_cast<int16_t>(days.front().day - 1);
        while (is_weekend(first)) --first;
    }
    if (!clean) return 1;
    if (days.empty()) {
        result->error = "the files hold no days";
        return 1;
    }
    for (const ImportedDay& d : days)
        if (d.day <= first)
            result->problems.push_back(d.origin + ": " + us_date(d.day) + " is not after the history's first date " +
                                       us_date(first) + " (whose slot holds the header)");
    if (!result->problems.empty()) return 1;
    for (int16_t date : {first, days.back().day}) {
        if (header_date_fits(date)) continue;
        result->error = us_date(date) + " cannot be kept in the history header, which holds no day from " +
                        "04/20/1979 to 12/30/1979 nor every 256th day before";
        return 1;
    }

    if (!image.exists) start_history_image(&image, first);
    std::vector<std::pair<int16_t, DayRecord>> records;
    for (const ImportedDay& d : days) records.emplace_back(d.day, d.record);
    put_history_days(&image, records);
    if (!write_history_image(image, &result->error)) return 1;
    result->days = static_cast<int>(days.size());
    result->first_date = image.first_date;
    result->last_date = image.last_date;
    return 0;
}
