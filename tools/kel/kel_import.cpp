/*
 * Merges daily figures from CSV files into the history image and writes it back only when no
 * problem was found. run_import loads or starts the image, has collect_import_days read the
 * sources and join their rows by day, then settles the first date, fills the day slots and saves.
 * Refused rows are gathered as problems instead of ending the run at the first one, so one run can
 * report many. Fields share one numbering throughout: 0 to 7 breadth, then three each (high, low,
 * close) for DJIA, NYSE and S&P, with bit f of a mask standing for field f.
 */
#include "tools/kel/kel_import.h"

#include "common/files/calendar.h"
#include "tools/kel/kel_csv.h"
#include "tools/kel/kel_dates.h"
#include "tools/kel/kel_history.h"
#include "tools/kel/kel_text.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <string_view>

namespace {

// [SECTION] The files and their columns

enum class SourceKind { records, djia, nyse, sp, breadth, series };

// One input file and how to read it. The kind decides which header names count; only a series
// needs series_field, because its header names are not looked up.
struct Source {
    SourceKind kind;
    std::string path;
    int series_field = -1;  // kind series: the field it carries
};

// A header name (as column_key makes it) that stands for a field.
struct ColumnName {
    const char* key;
    int field;
};

// The names of the breadth columns: the record's own and those of the daily market
// diaries.
constexpr ColumnName breadth_columns[] = {
    {"advances", 0},         {"advancing", 0},       {"advancingissues", 0}, {"issuesadvancing", 0},
    {"advancers", 0},        {"declines", 1},        {"declining", 1},       {"decliningissues", 1},
    {"issuesdeclining", 1},  {"decliners", 1},       {"unchanged", 2},       {"unchangedissues", 2},
    {"issuesunchanged", 2},  {"newhighs", 3},        {"new52weekhighs", 3},  {"newlows", 4},
    {"new52weeklows", 4},    {"advvolume", 5},       {"advancingvolume", 5}, {"upvolume", 5},
    {"decvolume", 6},        {"decliningvolume", 6}, {"downvolume", 6},      {"unchvolume", 7},
    {"unchangedvolume", 7},
};

// The price columns, as offsets from an index's high: 0 high, 1 low, 2 close.  A
// close-only series names its close after the index.
constexpr ColumnName price_columns[] = {{"high", 0}, {"low", 1}, {"close", 2}, {"last", 2}, {"close/last", 2}};
constexpr ColumnName djia_closes[] = {{"djia", 2}, {"dji", 2}, {"dowjones", 2}};
constexpr ColumnName nyse_closes[] = {{"nyse", 2}, {"nya", 2}, {"nysecomposite", 2}};
constexpr ColumnName sp_closes[] = {{"sp500", 2}, {"spx", 2}, {"s&p500", 2}};

constexpr const char* date_columns[] = {"date", "observationdate"};

// The field number of an index's high, to which the offsets of the price and close tables are
// added. Records and breadth tables already hold whole field numbers, so their base is 0.
int first_field_of(SourceKind kind) {
    switch (kind) {
        case SourceKind::djia: return 8;
        case SourceKind::nyse: return 11;
        case SourceKind::sp: return 14;
        default: return 0;
    }
}

// Looks a key up in one of the tables above and shifts its field by base: "close" is offset 2, so
// with the NYSE base of 11 it gives field 13. A key that is not in the table gives -1 whatever the
// base.
template <size_t N>
int field_named(const ColumnName (&names)[N], const std::string& key, int base = 0) {
    for (const ColumnName& n : names)
        if (key == n.key) return base + n.field;
    return -1;
}

// The field a header name of a file of this kind stands for, or -1 (a column the import
// does not read).
int field_of_column(SourceKind kind, const std::string& key) {
    switch (kind) {
        case SourceKind::records:
            // The record's own names pass through column_key too, so both sides of the comparison
            // have the same form.
            for (int f = 0; f < day_field_count; ++f)
                if (key == column_key(day_fields[static_cast<size_t>(f)].name)) return f;
            return -1;
        case SourceKind::breadth: return field_named(breadth_columns, key);
        case SourceKind::djia:
        case SourceKind::nyse:
        case SourceKind::sp: {
            const int base = first_field_of(kind);
            // The general price names are tried first, then the closes named after this index
            // alone. A "spx" column in a DJIA file therefore gives -1 and is passed over.
            const int f = field_named(price_columns, key, base);
            if (f >= 0) return f;
            if (kind == SourceKind::djia) return field_named(djia_closes, key, base);
            if (kind == SourceKind::nyse) return field_named(nyse_closes, key, base);
            return field_named(sp_closes, key, base);
        }
        // A series never gets its columns by name: read_source sets them by position and does not
        // call columns_of for it.
        case SourceKind::series: return -1;
    }
    return -1;
}

bool is_date_column(const std::string& key) {
    return std::any_of(std::begin(date_columns), std::end(date_columns), [&](const char* d) { return key == d; });
}

std::string where(const CsvFile& file, int line) { return file.name + ":" + std::to_string(line) + ": "; }

// [SECTION] Values

struct Refusal {
    std::string kind;
    std::string why;
};

constexpr const char* not_a_number = "is not a number (digits, one decimal point and thousands separators, no sign)";

// A figure in the units the file keeps, or why it cannot be stored.
bool read_units(const std::string& text, int f, VolumeUnit unit, int32_t* out, Refusal* refusal) {
    const DayField& field = day_fields[static_cast<size_t>(f)];
    const std::string name = field.name;
    DecimalNumber n;
    if (!parse_decimal(text, &n)) {
        *refusal = {"not-number", name + " '" + shown_text(text) + "' " + not_a_number};
        return false;
    }
    int64_t v = 0;
    switch (field.kind) {
        case DayFieldKind::count:
            v = n.digits;
            // Takes off the decimal places one by one, which works only while they are zeros.
            // 1234.00 arrives as digits 123400 with scale 2 and ends as 1234; 12.5 arrives as 125
            // with scale 1, and the 5 left over refuses it.
            for (int k = 0; k < n.scale; ++k, v /= 10) {
                if (v % 10 != 0) {
                    *refusal = {"not-whole", name + " '" + shown_text(text) + "' is not a whole number"};
                    return false;
                }
            }
            if (v > day_count_max) {
                *refusal = {"count-above", name + " " + shown_text(text) + " is above " + std::to_string(day_count_max)};
                return false;
            }
            break;
        case DayFieldKind::volume: {
            // Volumes are kept in thousands of shares, so the shift is a power of ten: 2500000
            // shares with -3 gives 2500, and 1.5 millions with 3 gives 1500. Figures already in
            // thousands are not shifted.
            const int shift = unit == VolumeUnit::shares ? -3 : unit == VolumeUnit::millions ? 3 : 0;
            if (!decimal_to_integer(n, shift, &v) || v > day_volume_max) {
                *refusal = {"volume-above",
                            name + " " + shown_text(text) + " is above " + std::to_string(day_volume_max) + " thousand shares"};
                // A volume that fits once read as shares most likely is in shares.
                int64_t as_shares = 0;
                // Only the code changes here, not the text. The advice on the unit is added later
                // to one problem, so a whole file in the wrong unit does not repeat it on every
                // row.
                if (unit != VolumeUnit::shares && decimal_to_integer(n, -3, &as_shares) && as_shares <= day_volume_max)
                    refusal->kind = "volume-shares";
                return false;
            }
            break;
        }
        // The shift of 2 turns a price into cents: 125.375 becomes 12538.
        case DayFieldKind::price:
            // Cents on the decimal text, half away from zero: no binary fraction between.
            if (!decimal_to_integer(n, 2, &v) || v > day_hundredths_max) {
                *refusal = {"price-above", name + " " + shown_text(text) +
                                               " is above the highest price a record holds (167772.15)"};
                return false;
            }
            break;
    }
    *out = static_cast<int32_t>(v);
    return true;
}

// [SECTION] Reading one file

// One row that was read whole.
struct SourceRow {
    int line = 0;
    int16_t day = 0;
    // Indexed by field number. A field the file does not carry stays 0 here, so a reader must
    // check the carries mask before taking a value.
    std::array<int32_t, day_field_count> value{};
};

struct FileReading {
    // Bit f is set when the file has a column for field f, even if none of its rows could be
    // taken. It speaks for the file, not for a single row.
    uint32_t carries = 0;
    std::vector<SourceRow> rows;
};

// The columns of a file: the date's, and per field the column that holds it (-1 none).
// Problems for a file whose header cannot be read.
bool columns_of(const CsvFile& file, const Source& source, int* date_column, std::array<int, day_field_count>* column,
                std::vector<ImportProblem>* problems) {
    column->fill(-1);
    // The list may already hold problems of earlier files, so success is judged by whether it grew
    // during this call.
    const size_t before = problems->size();
    const auto problem = [&](const std::string& text) { problems->push_back({"columns", where(file, file.header_line) + text}); };
    std::vector<int> field_of(file.header.size(), -1);
    *date_column = -1;
    for (size_t c = 0; c < file.header.size(); ++c) {
        const std::string key = column_key(file.header[c]);
        // Both date names count as the same column, so a header with "date" and "observationdate"
        // is refused as naming it twice. The columns in the message count from 1, the stored index
        // from 0.
        if (is_date_column(key)) {
            if (*date_column < 0) *date_column = static_cast<int>(c);
            else problem("column '" + shown_text(file.header[c]) + "' is named twice (columns " +
                         std::to_string(*date_column + 1) + " and " + std::to_string(c + 1) + ")");
            continue;
        }
        const int f = field_of_column(source.kind, key);
        if (f < 0) {
            // A file in the record's own form names nothing else; the exports of data
            // sites have columns the history does not keep (Open, Volume, ...).
            if (source.kind == SourceKind::records) problem("unknown column '" + shown_text(file.header[c]) + "'");
            continue;
        }
        // A reference into the caller's array: it is -1 until the first matching column claims the
        // field, and the assignment at the end of the loop body writes through it.
        int& at = (*column)[static_cast<size_t>(f)];
        if (at >= 0) {
            // Two names for one field would leave it to chance which column is read.
            problem("column '" + shown_text(file.header[c]) + "' is named twice (columns " + std::to_string(at + 1) +
                    " and " + std::to_string(c + 1) + ")");
            continue;
        }
        at = static_cast<int>(c);
    }
    if (*date_column < 0) problem("no 'date' column");
    // A date alone gives nothing to import, so at least one field must have found its column.
    const bool any = std::any_of(column->begin(), column->end(), [](int c) { return c >= 0; });
    if (!any) {
        switch (source.kind) {
            case SourceKind::records: problem("no column of the record (advances .. sp_close)"); break;
            case SourceKind::breadth:
                problem("no breadth column (advances, declines, unchanged, new highs, new lows, advancing, declining or "
                        "unchanged volume)");
                break;
            default: problem("no 'High', 'Low' or 'Close' column"); break;
        }
    }
    return problems->size() == before;
}

// Reads one file into rows of stored units. Bad rows are reported and left out while the good ones
// are still returned, so the caller must look at the problem list before it trusts the result to
// be whole.
FileReading read_source(const Source& source, VolumeUnit unit, std::vector<ImportProblem>* problems, int* skipped,
                        std::vector<std::string>* notes) {
    FileReading reading;
    CsvFile file;
    std::string error;
    if (!read_csv_file(source.path, &file, &error)) {
        problems->push_back({"file", error});
        // With carries still 0, the unread file takes no part in the later check for fields given
        // twice.
        return reading;
    }
    int date_column = 0;
    std::array<int, day_field_count> column{};
    column.fill(-1);
    // Only the rows are moved out; the header and name stay in file, where the checks and messages
    // below still use them.
    std::vector<CsvRow> rows = std::move(file.rows);
    size_t width = file.header.size();
    if (source.kind == SourceKind::series) {
        // Two columns, the date and the figure; a first row that holds a date is a day,
        // not a header.
        column[static_cast<size_t>(source.series_field)] = 1;
        width = 2;
        // The first line was taken for a header by the reader. If it starts with a date, it goes
        // back in front as a row with its own line number, so no day is lost and messages still
        // point to the right line. Otherwise it is dropped unread.
        if (date_form_of(file.header.empty() ? "" : file.header[0]) != DateForm::none)
            rows.insert(rows.begin(), CsvRow{file.header_line, file.header});
    } else if (!columns_of(file, source, &date_column, &column, problems)) {
        return reading;
    }
    for (int f = 0; f < day_field_count; ++f)
        if (column[static_cast<size_t>(f)] >= 0) reading.carries |= 1u << f;

    DateForm form = DateForm::none;
    int form_line = 0;
    std::map<int16_t, int> seen;
    const size_t problems_before = problems->size();
    for (const CsvRow& row : rows) {
        const auto problem = [&](const char* kind, const std::string& text) {
            problems->push_back({kind, where(file, row.line) + text});
        };
        // Every column index in use is below width, so this check is what allows the indexing of
        // row.fields further down. It must stay ahead of it.
        if (row.fields.size() != width) {
            problem("fields", "has " + std::to_string(row.fields.size()) + " fields where " +
                                  (source.kind == SourceKind::series ? std::string("a series file has 2 (date, figure)")
                                                                     : "the header names " + std::to_string(width)));
            continue;
        }
        const std::string& date_text = row.fields[static_cast<size_t>(date_column)];
        // The first row with a recognisable date sets the form for the whole file. A row before it
        // that has none is reported and leaves the form open for the next row.
        if (form == DateForm::none) {
            form = date_form_of(date_text);
            form_line = row.line;
            if (form == DateForm::none) {
                problem("date", "date '" + shown_text(date_text) + "' is not a date (" + date_form_list + ")");
                continue;
            }
        }
        int16_t day = 0;
        std::string why;
        // Only a date in a different known form is reported here. Text in no known form goes on to
        // parse_date_in, which supplies the reason in why.
        if (const DateForm other = date_form_of(date_text); other != form && other != DateForm::none) {
            problem("date-form", "date '" + shown_text(date_text) + "' is " + date_form_name(other) + ", but the file's dates are " +
                                     date_form_name(form) + " (line " + std::to_string(form_line) + ")");
            continue;
        }
        if (!parse_date_in(date_text, form, &day, &why)) {
            problem("date", "date " + why);
            continue;
        }
        // The history's header words and the calendar's two-digit years hold 1970 to 2069.
        if (day < first_two_digit_day || !header_date_fits(day)) {
            problem("range", us_date(day) + " is before 1970: the history holds days from 1970 to 2069");
            continue;
        }
        if (is_weekend(day)) {
            problem("weekend", us_date(day) + " is a " + (weekday_of(day) == 5 ? "Saturday" : "Sunday") +
                                   ": the history keeps weekdays only");
            continue;
        }
        if (const auto it = seen.find(day); it != seen.end()) {
            problem("repeated", us_date(day) + " is also on line " + std::to_string(it->second));
            continue;
        }
        // Noted before the figures are looked at, so a day counts as seen even if its row turns
        // out blank or is refused. A second row for it is then a repeat and cannot quietly take
        // its place.
        seen[day] = row.line;
        // No figure at all is a day without data (a market holiday); some missing, a
        // row that cannot be stored as it stands.
        std::vector<std::string> empty;
        int figures = 0;
        for (int f = 0; f < day_field_count; ++f) {
            const int c = column[static_cast<size_t>(f)];
            if (c < 0) continue;
            if (no_figure(row.fields[static_cast<size_t>(c)])) {
                empty.push_back("'" + shown_text(source.kind == SourceKind::series ? day_fields[static_cast<size_t>(f)].name
                                                                                   : file.header[static_cast<size_t>(c)]) +
                                "'");
            } else {
                ++figures;
            }
        }
        // A series carries a single field, so a blank figure there always ends here as a skipped
        // row and never as a partial one.
        if (figures == 0) {
            ++*skipped;
            continue;
        }
        // A blank cannot be passed on, since the merge copies every field the file carries: the
        // untouched 0 in the row would be stored as if it had been given.
        if (!empty.empty()) {
            problem("partial", and_list(empty) + (empty.size() == 1 ? " has" : " have") + " no figure");
            continue;
        }
        SourceRow taken;
        taken.line = row.line;
        taken.day = day;
        Refusal refusal;
        bool ok = true;
        // Stops at the first figure that fails, so refusal describes that one and a row adds at
        // most one problem.
        for (int f = 0; f < day_field_count && ok; ++f) {
            const int c = column[static_cast<size_t>(f)];
            if (c < 0) continue;
            ok = read_units(row.fields[static_cast<size_t>(c)], f, unit, &taken.value[static_cast<size_t>(f)], &refusal);
        }
        if (!ok) {
            problem(refusal.kind.c_str(), refusal.why);
            continue;
        }
        reading.rows.push_back(taken);
    }
    // Breadth archives pad a series with rows of 0 for the days to come.
    if (source.kind == SourceKind::series && problems->size() == problems_before) {
        // The rows can come in any order, so they are sorted by day before the end is searched for
        // zeros. Values 5, 0, 7, 0, 0 keep the first three: the 0 between two figures stays. A
        // series of nothing but zeros is left out whole.
        std::sort(reading.rows.begin(), reading.rows.end(), [](const SourceRow& a, const SourceRow& b) { return a.day < b.day; });
        size_t keep = reading.rows.size();
        while (keep > 0 && reading.rows[keep - 1].value[static_cast<size_t>(source.series_field)] == 0) --keep;
        // The note reads the first and last dropped rows, so it has to be made before the resize
        // removes them.
        if (const size_t dropped = reading.rows.size() - keep; dropped > 0) {
            notes->push_back(file.name + ": " + std::to_string(dropped) + " trailing row" + (dropped == 1 ? "" : "s") +
                             " of 0 (" + us_date(reading.rows[keep].day) +
                             (dropped == 1 ? "" : " to " + us_date(reading.rows.back().day)) + ") left out");
            reading.rows.resize(keep);
        }
    }
    return reading;
}

// The files of the options, in field order.
std::vector<Source> sources_of(const ImportOptions& options) {
    std::vector<Source> sources;
    if (!options.records_csv.empty()) sources.push_back({SourceKind::records, options.records_csv});
    if (!options.breadth_csv.empty()) sources.push_back({SourceKind::breadth, options.breadth_csv});
    // The position in series_csv is the field number itself, which is why it is passed on as
    // series_field.
    for (int f = 0; f < 8; ++f)
        if (!options.series_csv[static_cast<size_t>(f)].empty())
            sources.push_back({SourceKind::series, options.series_csv[static_cast<size_t>(f)], f});
    if (!options.djia_csv.empty()) sources.push_back({SourceKind::djia, options.djia_csv});
    if (!options.nyse_csv.empty()) sources.push_back({SourceKind::nyse, options.nyse_csv});
    if (!options.sp_csv.empty()) sources.push_back({SourceKind::sp, options.sp_csv});
    return sources;
}

// [SECTION] Merging into the history

std::string describe_missing(uint32_t missing) {
    std::vector<std::string> parts;
    for (int g = 0; g < field_group_count; ++g) {
        // The first group has eight fields, each later one three: group 2 starts at 8 + 3 = 11,
        // and its mask is 7 shifted by 11, bits 11 to 13. The report in run_import computes the
        // same layout and must change with it.
        const int first = g == 0 ? 0 : 8 + 3 * (g - 1), count = g == 0 ? 8 : 3;
        const uint32_t group = ((1u << count) - 1) << first;
        if ((missing & group) == 0) continue;
        // A group missing as a whole is named once; one missing in part has its fields listed.
        // With only bits 8 and 9 missing, the DJIA high and low are named, not the group.
        if ((missing & group) == group) {
            parts.push_back(std::string(field_group_names[g]) + " figures");
            continue;
        }
        for (int f = first; f < first + count; ++f)
            if ((missing & (1u << f)) != 0) parts.push_back(day_fields[static_cast<size_t>(f)].name);
    }
    return and_list(parts);
}

// "FILE:LINE" of the day's first row.
std::string first_origin(const ImportedDay& d) {
    // Origins are kept by field group, so "first" means the lowest group that has one, not the
    // earliest file read.
    for (const std::string& o : d.origin)
        if (!o.empty()) return o;
    return "";
}

constexpr uint32_t all_fields = (1u << day_field_count) - 1;
// Bits 8 to 10, the DJIA high, low and close.
constexpr uint32_t djia_fields = 7u << 8;

}  // namespace

// Joins the rows of all sources into one entry per day. The result is false if the problem list
// holds anything, yet out and sources are filled even then.
bool collect_import_days(const ImportOptions& options, std::vector<ImportedDay>* out, std::vector<ImportSource>* sources,
                         ImportResult* result) {
    out->clear();
    sources->clear();
    // The map joins rows by day and also keeps them in date order. run_import relies on that order
    // when it takes the front and back of the list as the first and last day.
    std::map<int16_t, ImportedDay> days;
    for (const Source& s : sources_of(options)) {
        const FileReading reading = read_source(s, options.volume_unit, &result->problems, &result->skipped_rows, &result->notes);
        // One field from two files would leave it to chance which one is kept.
        for (const ImportSource& earlier : *sources)
            for (int f = 0; f < day_field_count; ++f)
                if ((earlier.carries & reading.carries & (1u << f)) != 0)
                    result->problems.push_back({"twice", s.path + ": it gives " + day_fields[static_cast<size_t>(f)].name +
                                                             ", as " + earlier.name + " does"});
        // Added only after the comparison with the earlier sources, so a file is never compared
        // with itself.
        sources->push_back({s.path, reading.carries});
        for (const SourceRow& row : reading.rows) {
            ImportedDay& d = days[row.day];
            d.day = row.day;
            for (int f = 0; f < day_field_count; ++f) {
                if ((reading.carries & (1u << f)) == 0) continue;
                d.value[static_cast<size_t>(f)] = row.value[static_cast<size_t>(f)];
                // Marks what this day really received. It can be less than the files carry
                // together, when one of them has no row for the day.
                d.given |= 1u << f;
                std::string& origin = d.origin[static_cast<size_t>(field_group_of(f))];
                // The first file to give a figure of the group is kept as its origin, and later
                // ones do not replace it.
                if (origin.empty()) origin = s.path + ":" + std::to_string(row.line);
            }
        }
    }
    // The first volume that would fit as shares says what is most likely wrong.
    for (ImportProblem& p : result->problems)
        if (p.kind == "volume-shares") {
            p.text += "; these look like shares: give --volume-unit shares";
            break;
        }
    for (auto& [day, d] : days) out->push_back(std::move(d));
    if (!out->empty()) {
        result->from = out->front().day;
        result->to = out->back().day;
    }
    result->days = static_cast<int>(out->size());
    return result->problems.empty();
}

// Returns 0 on success, which includes a dry run and an import that changes nothing, and 1 on
// failure, with the reason in result->error or result->problems. Until the last steps all changes
// are made to the image in memory.
int run_import(const ImportOptions& options, ImportResult* result) {
    namespace fs = std::filesystem;
    HistoryImageFile image;
    std::error_code ec;
    // exists follows a symbolic link and is false when its target is gone. The second test catches
    // such a link, so it goes to the reader instead of being taken for a folder still to be made.
    if (fs::exists(options.data_folder, ec) || fs::is_symlink(options.data_folder, ec)) {
        // A run that will write takes the history's write lock before it reads it; a dry
        // run only reads.
        const bool read = options.dry_run
                              ? read_history_image(options.data_folder, &image, &result->error)
                              : read_history_image_for_update(options.data_folder, FileWriter::kel_import, &image,
                                                              &result->error);
        if (!read) return 1;
    } else {
        // A folder still to be made holds no history yet.
        image.folder = fs::absolute(options.data_folder, ec).string();
        image.host_path = image.folder + "/KEL.HST";
    }
    // Set before the files are read, so the caller has the path even when the import fails later.
    result->history_path = image.host_path;

    std::vector<ImportedDay> days;
    std::vector<ImportSource> sources;
    // Any problem in the files ends the run here, before the image is touched.
    if (!collect_import_days(options, &days, &sources, result)) return 1;
    if (days.empty()) {
        result->error = "the files hold no days";
        return 1;
    }
    for (const ImportSource& s : sources)
        for (int f = 0; f < day_field_count; ++f)
            if ((s.carries & (1u << f)) != 0) result->groups[static_cast<size_t>(field_group_of(f))].given = true;

    // The first date: the file's own, moved back before an earlier day (or to --first);
    // for a new file the given one or the weekday before the first day.  Always a
    // weekday, since its slot holds the header.
    int16_t before_first_day = static_cast<int16_t>(days.front().day - 1);
    while (is_weekend(before_first_day)) --before_first_day;
    int16_t first = image.exists ? image.first_date : before_first_day;
    if (options.first_given) {
        if (is_weekend(options.first_date)) {
            result->error = "--first " + us_date(options.first_date) + " is a weekend day; the first date must be a weekday";
            return 1;
        }
        // With an existing history, --first may keep the first date or move it back, never
        // forward.
        if (image.exists && options.first_date > image.first_date) {
            result->error = image.host_path + " begins at " + us_date(image.first_date) + "; --first " +
                            us_date(options.first_date) + " cannot move it later (its days before would be lost)";
            return 1;
        }
        first = options.first_date;
        // All days are checked before the return, so each one that falls on or before the given
        // date is reported.
        for (const ImportedDay& d : days)
            if (d.day <= first)
                result->problems.push_back({"first", first_origin(d) + ": " +
                                                         us_date(d.day) + " is not after the history's first date " +
                                                         us_date(first) + " (whose slot holds the header)"});
        if (!result->problems.empty()) return 1;
    } else if (image.exists && days.front().day <= first) {
        first = before_first_day;
    }
    // These are the dates this run can newly put in the header: the last date there is either the
    // history's own or the last imported day.
    for (int16_t date : {first, days.back().day}) {
        if (header_date_fits(date) && date >= first_two_digit_day) continue;
        result->error = us_date(date) + " cannot be kept in the history header, which holds no day from " +
                        "04/20/1979 to 12/30/1979 nor every 256th day before";
        return 1;
    }
    // Copied before the rebase and the header update, so that either of them alone makes the image
    // count as changed in the comparison at the end.
    const std::vector<Block> blocks_before = image.blocks;
    const int16_t first_before = image.first_date;
    if (!image.exists) {
        start_history_image(&image, first);
    } else if (first < image.first_date) {
        // The rebase has to come before the loop, which asks for slots of days that may lie before
        // the old first date.
        rebase_history_image(&image, first);
        result->notes.push_back("the history's first date moves back from " + us_date(first_before) + " to " +
                                us_date(first) + ", its days kept as they were");
    }

    for (const ImportedDay& d : days) {
        const std::string origin = first_origin(d);
        const std::span<uint8_t> slot = history_image_slot(&image, d.day);
        // A copy of the slot before anything is written to it. slot points into the image and
        // changes below, while the tests for held, had and same need the earlier bytes.
        const DaySlot old = [&] {
            DaySlot s{};
            std::copy(slot.begin(), slot.end(), s.begin());
            return s;
        }();
        const bool held = std::any_of(old.begin(), old.end(), [](uint8_t b) { return b != 0; });
        // A day already held may be updated in part, since its other figures stay in the slot. A
        // slot of all zeros counts as not held, so a day that is new needs all its fields unless
        // --allow-missing was given.
        if (!held && (d.given & all_fields) != all_fields && !options.allow_missing) {
            // A new day needs every figure: say which file lacks it and what no file gives.
            const uint32_t missing = all_fields & ~d.given;
            std::vector<std::string> parts;
            // Separates two causes: a file has the column but no row for this day, or no file has
            // the column at all. Clearing the fields of every source leaves just the second kind.
            uint32_t uncarried = missing;
            for (const ImportSource& s : sources) {
                if ((s.carries & missing) != 0) parts.push_back(s.name + " lacks it");
                uncarried &= ~s.carries;
            }
            if (uncarried != 0) parts.push_back("no file gives its " + describe_missing(uncarried));
            result->problems.push_back({"missing", origin + ": " + us_date(d.day) + " is not in the history, and " +
                                                       and_list(parts) + " (--allow-missing stores the missing figures as 0)"});
            continue;
        }
        for (int f = 0; f < day_field_count; ++f)
            if ((d.given & (1u << f)) != 0) set_slot_field(slot, f, d.value[static_cast<size_t>(f)]);
        // A day's Dow Jones figures must agree, as on the entry screen; a figure of 0 is
        // none (a close-only series leaves the range empty).
        if ((d.given & djia_fields) != 0) {
            // Read back from the slot after the new figures went in, so given and kept ones are
            // tested together. If the history has a high of 35000.00 and only a close of 35100.00
            // is imported, the day is refused with a hint that the history's figures took part.
            const int32_t high = slot_field(slot, 8), low = slot_field(slot, 9), close = slot_field(slot, 10);
            std::string why;
            if (high > 0 && low > 0 && high < low) why = "the DJIA high " + cents_text(high) + " is below the low " + cents_text(low);
            else if (high > 0 && close > 0 && high < close)
                why = "the DJIA high " + cents_text(high) + " is below the close " + cents_text(close);
            else if (low > 0 && close > 0 && low > close)
                why = "the DJIA low " + cents_text(low) + " is above the close " + cents_text(close);
            if (!why.empty()) {
                if ((d.given & djia_fields) != djia_fields && held) why += " (with the history's figures)";
                result->problems.push_back({"djia", d.origin[1] + ": " + why});
            }
        }
        // The report, by group.
        bool changed = false;
        for (int g = 0; g < field_group_count; ++g) {
            const int first_field = g == 0 ? 0 : 8 + 3 * (g - 1), count = g == 0 ? 8 : 3;
            const uint32_t group = ((1u << count) - 1) << first_field;
            if ((d.given & group) == 0) continue;
            // The bytes of a group run from its first field's offset to that of the next group, or
            // to the end of the record for the last. This needs the offsets in day_fields to rise
            // in field order.
            const int from = day_fields[static_cast<size_t>(first_field)].offset;
            const int to = first_field + count < day_field_count ? day_fields[static_cast<size_t>(first_field + count)].offset
                                                                 : day_record_bytes;
            const bool had = std::any_of(old.begin() + from, old.begin() + to, [](uint8_t b) { return b != 0; });
            const bool same = std::equal(old.begin() + from, old.begin() + to, slot.begin() + from);
            GroupReport& report = result->groups[static_cast<size_t>(g)];
            // Zeros imported into an empty group leave the bytes as they were and count as
            // unchanged, not as added.
            if (same) ++report.unchanged;
            else if (!had) ++report.added;
            else ++report.changed;
            changed = changed || !same;
        }
        if (changed) ++result->changed_days;
        // Moves forward only: filling in an older day does not shorten the history.
        image.last_date = std::max(image.last_date, d.day);
    }
    // Problems from the slot loop stop the run here, after all days were tried. The image is
    // already altered by then, but only in memory.
    if (!result->problems.empty()) return 1;
    // Comes after the loop, which settles last_date, and before the comparison, so that a changed
    // header counts as a change.
    put_history_header(&image);
    result->first_date = image.first_date;
    result->last_date = image.last_date;
    // A history that does not exist yet is always written, except in a dry run. An existing one is
    // left alone when its blocks came out the same, and written stays unset.
    if (options.dry_run || (image.exists && image.blocks == blocks_before)) return 0;
    if (!make_data_folder(image.folder, &result->error)) return 1;
    if (!write_history_image(image, &result->error)) return 1;
    result->written = true;
    return 0;
}
