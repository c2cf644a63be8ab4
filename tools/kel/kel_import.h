// kel import: days from CSV files into a folder's market history file.
//
// Either one file with the record's own columns (date and the 17 field names), or any
// of four exports merged by date: daily prices of the DJIA, the NYSE Composite and the
// S&P 500 (columns Date, High, Low and Close found by name; others ignored), and NYSE
// breadth (date and the eight breadth field names).  Every file is checked completely
// before anything is written: a row that cannot be stored as it stands is reported with
// its file, line and reason, and then nothing is written at all.
#pragma once

#include "common/files/history_file.h"

#include <string>
#include <utility>
#include <vector>

enum class VolumeUnit { shares, thousands, millions };

struct ImportOptions {
    std::string data_folder;
    bool first_given = false;
    int16_t first_date = 0;
    std::string records_csv;  // the file with the record's own columns, or empty
    std::string djia_csv, nyse_csv, sp_csv, breadth_csv;
    VolumeUnit volume_unit = VolumeUnit::thousands;
    bool allow_missing = false;
};

struct ImportResult {
    std::vector<std::string> problems;  // "FILE:LINE: reason", in file and line order
    std::string error;                  // a failure that is not about one row
    std::string history_path;
    int days = 0;
    int skipped_rows = 0;  // rows of price exports without any figure (market holidays)
    int16_t first_date = 0, last_date = 0;
};

struct ImportedDay {
    int16_t day = 0;
    DayRecord record;
    std::string origin;  // "FILE:LINE" of its first row, for messages
};

// The days the files describe, checked, oldest first; false when result->problems
// lists rows that cannot be stored.
bool collect_import_days(const ImportOptions& options, std::vector<ImportedDay>* days, ImportResult* result);

// The whole import: 0 when the days were written, 1 when the input was refused or the
// file could not be written (result says why).
int run_import(const ImportOptions& options, ImportResult* result);
