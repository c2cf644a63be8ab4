// Calendar dates for the kel tool: day numbers (day 1 is 1 January 1980) from and to
// the date texts of CSV files and the command line, checked the way a user expects
// (a real date, inside the days a history can hold), and the exchange holidays of a
// year for the synthetic history.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The day number of a Gregorian date; false when the date is no real date or lies
// outside the 16-bit day range (13 April 1890 to 16 September 2069).
bool day_of_date(int year, int month, int day, int16_t* out);
void date_of_day(int16_t day, int* year, int* month, int* day_of_month);

// YYYY-MM-DD, M/D/YYYY or M/D/YY (two-digit years 00 to 69 are 2000 to 2069, 70 to 99
// are 1970 to 1999).  On failure, why says what is wrong with the text.
bool parse_date(std::string_view text, int16_t* out, std::string* why);

std::string iso_date(int16_t day);  // YYYY-MM-DD
std::string us_date(int16_t day);   // MM/DD/YYYY

// 0 Monday .. 6 Sunday, without holidays.
int weekday_of(int16_t day);
inline bool is_weekend(int16_t day) { return weekday_of(day) >= 5; }

// The days on which the New York exchanges close in that year, in date order: New Year's
// Day, Martin Luther King Day (from 1998), Washington's Birthday, Good Friday, Memorial
// Day, Juneteenth (from 2022), Independence Day, Labor Day, Thanksgiving and Christmas.
// A holiday on a Sunday is kept on the Monday after; one on a Saturday on the Friday
// before, except New Year's Day, which then has no weekday closing (the Friday before
// ends the old year's books).
std::vector<int16_t> exchange_holidays(int year);
