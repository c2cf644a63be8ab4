// kel import: days from CSV files into a folder's market history file, field by field.
//
// The files and what they carry:
//   FILE.csv         the record's own columns (date and any of the 17 field names, the
//                    form kel export writes); any other column is refused
//   --djia, --nyse, --sp FILE
//                    daily prices of an index: Date, High, Low, Close found by name in
//                    any order (Open, Adj Close, Volume, <TICKER>, <PER>, <TIME> and the
//                    like ignored); a close-only series names its close by the index
//                    (DATE,DJIA / DATE,NYSE / DATE,SP500)
//   --breadth FILE   NYSE breadth: any of the eight breadth columns, by the record's
//                    names or the names daily market diaries use
//   --advances, --declines, --unchanged, --new-highs, --new-lows, --adv-volume,
//   --dec-volume, --unch-volume FILE
//                    one breadth series: two columns, the date and the figure, with or
//                    without a header row; trailing rows of 0 (archives pad the days to
//                    come) are left out and reported
// Header names are compared as column_key does.  Dates take the forms of kel_dates.h,
// one form per file; a cell of no_figure's kind holds no figure, and a row without any
// figure is a day without data (a market holiday), skipped and counted.
//
// Merging.  A file changes only the fields it carries: on a day the history holds (its
// slot is not all zero) every other field keeps its bytes.  On a day the history does
// not hold, a field no file gives is refused as missing, unless allow_missing stores it
// as 0.  Days before the history's first date move that date back: the file is rebuilt
// with the old days' slots kept byte for byte.  Prices are rounded to cents on their
// decimal text, half away from zero, never through a binary fraction.
//
// Every file is checked completely, and the merged days too, before anything is written:
// each refusal names its file and line, and then nothing is written at all.  The file is
// written (write_history_image, the one place that writes it) only when some byte
// changes.
#pragma once

#include "common/files/history_file.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

enum class VolumeUnit { shares, thousands, millions };

// The four groups of a day's fields, as the import reports them.
constexpr int field_group_count = 4;
constexpr const char* field_group_names[field_group_count] = {"breadth", "DJIA", "NYSE", "S&P 500"};
constexpr int field_group_of(int field) { return field < 8 ? 0 : 1 + (field - 8) / 3; }

// The series options in field order: --advances is field 0 .. --unch-volume field 7.
constexpr const char* series_options[8] = {"advances", "declines", "unchanged", "new-highs",
                                           "new-lows", "adv-volume", "dec-volume", "unch-volume"};

struct ImportOptions {
    std::string data_folder;
    bool first_given = false;
    int16_t first_date = 0;
    std::string records_csv;  // the file with the record's own columns, or empty
    std::string djia_csv, nyse_csv, sp_csv, breadth_csv;
    std::array<std::string, 8> series_csv;  // one breadth series each, in field order
    VolumeUnit volume_unit = VolumeUnit::thousands;
    bool allow_missing = false;
    bool dry_run = false;  // check and report, write nothing
};

// One refusal: its text "FILE:LINE: reason", and its kind, by which the report counts
// refusals of one kind past the first few.
struct ImportProblem {
    std::string kind;
    std::string text;
};

struct GroupReport {
    bool given = false;  // some file carries a field of the group
    int added = 0;       // days on which the history held none of the group's figures
    int changed = 0;     // days on which some figure of the group changes
    int unchanged = 0;
};

struct ImportResult {
    std::vector<ImportProblem> problems;  // in file and line order
    std::string error;                    // a failure that is not about one row
    std::vector<std::string> notes;       // what was left out or moved, one sentence each
    std::string history_path;
    int days = 0;                         // days the files give
    int16_t from = 0, to = 0;             // the first and the last of them
    int skipped_rows = 0;                 // rows without any figure (market holidays)
    std::array<GroupReport, field_group_count> groups{};
    int changed_days = 0;                 // days whose slot the import changes
    bool written = false;
    int16_t first_date = 0, last_date = 0;  // the history's header after the import
};

// A day as the files give it: the fields of given, in the file's units (counts, volumes
// in thousands, prices in hundredths).
struct ImportedDay {
    int16_t day = 0;
    std::array<int32_t, day_field_count> value{};
    uint32_t given = 0;                                    // bit f: field f is given
    std::array<std::string, field_group_count> origin{};   // "FILE:LINE" of each group's row
};

// A file of the import and the fields it carries.
struct ImportSource {
    std::string name;
    uint32_t carries = 0;
};

// The days the files describe, checked row by row, oldest first, and the files with the
// fields each carries; false when result->problems lists rows that cannot be taken.
bool collect_import_days(const ImportOptions& options, std::vector<ImportedDay>* days,
                         std::vector<ImportSource>* sources, ImportResult* result);

// The whole import: 0 when it was done (written, or nothing to change, or a dry run), 1
// when the input was refused or the file could not be written (result says why).
int run_import(const ImportOptions& options, ImportResult* result);
