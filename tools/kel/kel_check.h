// kel check: what is wrong with a history, one finding a line.  The history is read
// once, read-only, and never changed.
//
// A trading day is a weekday that is neither an exchange holiday of its year (by the
// rules of common/files/exchange_holidays.h) nor a date of the holiday table given, so a
// history of many years is checked against each year's own holidays.  A day holds data
// when any byte of its slot is not 0.  The findings, by kind:
//
//   missing_days    trading days without data between the first and the last day with
//                   data, one line for each run of them
//   closed_day      a day with data on which the exchanges are closed (the slots of
//                   Saturdays and Sundays are the Mondays', so only holidays can be)
//   price_order     an index's high below its low, its close above its high or below
//                   its low (figures of 0 are none and not compared)
//   repeated_day    a day whose seventeen figures all equal those of the day with data
//                   before it
//   issues_jump     advances + declines + unchanged more than half above or below the
//                   median of the 20 days with data before it
//   trailing_zeros  a figure that is 0 on the history's last days with data while it was
//                   not before (new highs and new lows, which a market may well have
//                   none of, only when the rest of the breadth is 0 with them)
//   short_history   an end date asked about that has fewer than 346 days with data
//                   (DJIA close above 0, as the screen's load counts them) up to it
#pragma once

#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

struct CheckOptions {
    std::string data_folder;
    std::string sysparms;  // the holiday table's file; empty: none
    int16_t from = std::numeric_limits<int16_t>::min();
    int16_t to = std::numeric_limits<int16_t>::max();
    std::vector<int16_t> end_dates;
};

struct CheckFinding {
    std::string kind;
    int16_t from = 0, to = 0;  // the day, or the first and last of a run
    std::string text;          // the line, without a date prefix's repetition
};

struct EndDateCheck {
    int16_t day = 0;
    int days_with_data = 0;  // of the 346 a load takes, at most 346
};

struct CheckReport {
    std::string history_path;
    int16_t first_date = 0, last_date = 0;        // the header's
    int16_t first_with_data = 0, last_with_data = 0;
    int days_with_data = 0;
    std::vector<CheckFinding> findings;           // in date order
    std::vector<EndDateCheck> end_dates;
};

// false with error set when the history or the parameter file cannot be read.
bool run_check(const CheckOptions& options, CheckReport* report, std::string* error);

// The report as lines (the extent first, then a line per finding and per end date, then
// the count), or as one JSON document (see kel check --help).
void write_check_text(const CheckReport& report, std::FILE* out);
void write_check_json(const CheckReport& report, std::FILE* out);

// The sentence kel check, kel rate and kel analyse give for an end date with fewer than
// 346 days with data: "only N of the 346 days hold data: the ratings lean on empty days".
std::string short_history_sentence(int days_with_data);
