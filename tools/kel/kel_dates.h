// Calendar dates for the kel tool, on the system's one calendar (common/files/calendar.h,
// which gives the day numbers, dates and weekdays): the date texts of CSV files and the
// command line, checked the way a user expects (a real date, inside the days a history
// can hold).  The exchange holidays of a year are common/files/exchange_holidays.h's.
#pragma once

#include "common/files/calendar.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// YYYY-MM-DD, M/D/YYYY or M/D/YY (two-digit years 00 to 69 are 2000 to 2069, 70 to 99
// are 1970 to 1999).  On failure, why says what is wrong with the text.
bool parse_date(std::string_view text, int16_t* out, std::string* why);

std::string iso_date(int16_t day);  // YYYY-MM-DD
std::string us_date(int16_t day);   // MM/DD/YYYY
