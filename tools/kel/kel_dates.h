// Calendar dates for the kel tool, on the system's one calendar (common/files/calendar.h,
// which gives the day numbers, dates and weekdays): the date texts of CSV files and the
// command line, checked the way a user expects (a real date, inside the days a history
// can hold).  The exchange holidays of a year are common/files/exchange_holidays.h's.
//
// The forms a date text takes in the files users have:
//
//   FORM         EXAMPLE       NOTES
//   YYYYMMDD     20261224      eight digits, as archives and data sites write them
//   YYYY-MM-DD   2026-12-24    month and day of one or two digits
//   MM/DD/YYYY   12/24/2026    month and day of one or two digits
//   MM/DD/YY     12/24/26      00 to 69 are 2000 to 2069, 70 to 99 are 1970 to 1999
//   DD-Mon-YYYY  24-Dec-2026   the month's English abbreviation, in any case
//
// A file's form is found from its first date and holds for every row, so that no row's
// date is read in a form the others are not (12/01 is never taken for the 1st of
// December in one row and the 12th of January in the next).
#pragma once

#include "common/files/calendar.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

enum class DateForm { none, compact, iso, us, us_short, day_month };

// The form whose shape the text has (digits and separators where the form has them;
// whether it is a calendar date is not looked at), or DateForm::none.
DateForm date_form_of(std::string_view text);
// "YYYYMMDD", "YYYY-MM-DD", "MM/DD/YYYY", "MM/DD/YY", "DD-Mon-YYYY".
const char* date_form_name(DateForm form);
// The names of every form, as a message lists them.
constexpr const char* date_form_list = "YYYYMMDD, YYYY-MM-DD, MM/DD/YYYY, MM/DD/YY or DD-Mon-YYYY";

// A date of a file in the given form.  On failure, why says what is wrong with the text
// (not in that form, no calendar date, outside the day numbers).
bool parse_date_in(std::string_view text, DateForm form, int16_t* out, std::string* why);

// A date of the command line: YYYY-MM-DD, M/D/YYYY or M/D/YY.
bool parse_date(std::string_view text, int16_t* out, std::string* why);

std::string iso_date(int16_t day);  // YYYY-MM-DD
std::string us_date(int16_t day);   // MM/DD/YYYY
