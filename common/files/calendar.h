// The trading calendar: day numbers, date texts, weekdays and exchange holidays.
//
// A day number is a signed 16-bit count of days: day 0 is Monday 31 December 1979, day 1
// is 1 January 1980 (Julian day d + 2444239); days run from 13 April 1890 to
// 16 September 2069.  Date texts follow the process-wide date_format: three letters M,
// D, Y in order, then the separator ("MDY/" in every program).
//
// Two-digit years serve today's users: 00 to 69 are 2000 to 2069, 70 to 99 are 1970 to
// 1999, and texts write the year as its last two digits.  A text whose three numbers
// are all 0 (an emptied date field) still converts as 1900, to a negative day number.
//
// Day-of-week codes: 0 Monday .. 6 Sunday, 7 an exchange holiday of the holiday table;
// a trading day has a code of 4 or less.  The weekday number counts Mondays to Fridays
// (0 for the Monday of day 0's week); a Saturday and a Sunday share the number of the
// following Monday.  It addresses the records of the market history file.
#pragma once

#include <cstdint>

// The process-wide date format, four characters.
extern char date_format[5];

int16_t date_to_day(const char* text);
void day_to_date(int16_t day, int* month, int* day_of_month, int* year_minus_1900);
// The text lives in one static buffer that the next call overwrites.
const char* day_to_text(int16_t day);
int day_of_week(int16_t day);
// Inline: the history file addresses every day it reads through it.
inline int32_t weekday_number(int16_t d) {
    int32_t r = d % 7;
    if (d >= 0) {
        if (r > 4) r = 5;
    } else if (r >= -2) {
        r = 0;
    } else {
        r = r + 2;
    }
    return 5 * (d / 7) + r;
}

// Today's day number, from the operating system's date as a date text.
int16_t today_day_number();

// 01/01/1970: the first day the calendar's two-digit years reach (they end with the last
// day number, 09/16/2069).
constexpr int16_t first_two_digit_day = -3651;

constexpr int day_monday = 0;
constexpr int day_friday = 4;
constexpr int day_holiday = 7;
inline bool is_trading_day(int16_t day) { return day_of_week(day) <= day_friday; }
