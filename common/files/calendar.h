// The trading calendar: day numbers, dates, date texts, weekdays and exchange holidays,
// for every program and tool of the system (one implementation of each).
//
// A day number is a signed 16-bit count of days: day 0 is Monday 31 December 1979, day 1
// is 1 January 1980 (Julian day d + 2444239); days run from 13 April 1890 to
// 16 September 2069.  A day count is the same count where it may leave that range (a
// holiday rule reaching past 2069, a filler day before 1890).
//
// Where the state comes from.  The arithmetic is pure: its only inputs are its
// arguments.  The holiday table is always an argument, so that each caller says whose
// holidays it means (a program's loaded parameters, a tool's own file, a test's table).
// The date texts read one thing more, the program's date format (program().date_format,
// program_settings.h): three letters M, D, Y in order, then the separator ("MDY/" in
// every program); date_to_day, day_to_text and today_day_number read it and nothing else
// does.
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

#include <array>
#include <cstdint>
#include <limits>

// The exchange holidays of one year, as the parameter file keeps them: ten day numbers;
// an entry of 0 or less is no date.
struct HolidayTable {
    std::array<int16_t, 10> day{};  // New Year, Washington's Birthday, Good Friday, Memorial
                                    // Day, Independence Day, Labor Day, Thanksgiving,
                                    // Christmas, two others
    friend bool operator==(const HolidayTable&, const HolidayTable&) = default;
};

// ---------------------------------------------------------------------------------
// Dates and day numbers
// ---------------------------------------------------------------------------------

// The day count of a date (Fliegel and Van Flandern's Julian day, less 2444239).  Month
// and day are taken as they come: 31 April counts as 1 May, month 13 as January of the
// next year and month 0 as December of the year before, as a date text converts them.
// The arithmetic truncates toward zero throughout, as the file format's own does.
constexpr int64_t day_count_of(int64_t year, int64_t month, int64_t day) {
    const int64_t c = (month - 14) / 12;  // -1 for January and February, 0 otherwise
    const int64_t julian = 1461 * (year + 4800 + c) / 4 + 367 * (month - 2 - 12 * c) / 12 -
                           3 * ((year + 4900 + c) / 100) / 4 + day - 32075;
    return julian - 2444239;
}

// The full year a two-digit year stands for: 00 to 69 are 2000 to 2069, 70 to 99 are
// 1970 to 1999.
constexpr int two_digit_year(int yy) { return yy < 70 ? 2000 + yy : 1900 + yy; }

constexpr bool is_leap_year(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }
constexpr int days_in_month(int year, int month) {
    constexpr int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && is_leap_year(year) ? 29 : days[month - 1];
}

// A real calendar date inside the day number range: its day number in *out.  false,
// and *out untouched, for any other date.
constexpr bool day_of_date(int year, int month, int day, int16_t* out) {
    if (month < 1 || month > 12 || day < 1 || day > days_in_month(year, month)) return false;
    const int64_t n = day_count_of(year, month, day);
    if (n < std::numeric_limits<int16_t>::min() || n > std::numeric_limits<int16_t>::max()) return false;
    *out = static_cast<int16_t>(n);
    return true;
}

// The date of a day number: month 1 to 12, day of the month, and the year less 1900
// (1987 gives 87, 2000 gives 100, 1890 gives -10).
constexpr void day_to_date(int16_t d, int* month, int* day_of_month, int* year_minus_1900) {
    int32_t l = d + 2512808;
    const int32_t n = 4 * l / 146097;
    l = l - (146097 * n + 3) / 4;
    const int32_t i = 4000 * (l + 1) / 1461001;
    l = l - 1461 * i / 4 + 31;
    const int32_t j = 80 * l / 2447;
    *day_of_month = l - 2447 * j / 80;
    l = j / 11;
    *month = j + 2 - 12 * l;
    *year_minus_1900 = 100 * n + i + l - 6800;
}

// The same date with the whole year.
constexpr void date_of_day(int16_t d, int* year, int* month, int* day_of_month) {
    int year_minus_1900 = 0;
    day_to_date(d, month, day_of_month, &year_minus_1900);
    *year = year_minus_1900 + 1900;
}

// 01/01/1970: the first day the calendar's two-digit years reach (they end with the last
// day number, 09/16/2069).
constexpr int16_t first_two_digit_day = -3651;

// ---------------------------------------------------------------------------------
// Weekdays, holidays and trading days
// ---------------------------------------------------------------------------------

constexpr int day_monday = 0;
constexpr int day_friday = 4;
constexpr int day_holiday = 7;

// 0 Monday .. 6 Sunday, holidays not considered.
constexpr int weekday_of(int32_t day) { return ((day % 7) + 7) % 7; }
constexpr bool is_weekend(int32_t day) { return weekday_of(day) > day_friday; }

// True when a positive entry of the table is this day.  A day count outside the 16-bit
// range is never a holiday.
constexpr bool is_holiday(int32_t day, const HolidayTable& holidays) {
    for (const int16_t holiday : holidays.day)
        if (holiday > 0 && holiday == day) return true;
    return false;
}

// The day-of-week code: the weekday, or day_holiday for a day of the table (a Saturday
// listed as a holiday is a holiday).
constexpr int day_of_week(int16_t day, const HolidayTable& holidays) {
    return is_holiday(day, holidays) ? day_holiday : weekday_of(day);
}

// A weekday that is no holiday of the table.  Weekends are told apart first: they are
// two days in seven, and the table is searched only for the other five.
constexpr bool is_trading_day(int32_t day, const HolidayTable& holidays) {
    return !is_weekend(day) && !is_holiday(day, holidays);
}

// Inline: the history file addresses every day it reads through it.
constexpr int32_t weekday_number(int16_t d) {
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

// ---------------------------------------------------------------------------------
// Date texts, in the program's date format
// ---------------------------------------------------------------------------------

// Three runs of digits, each followed by exactly one character of any kind, in the
// order of the date format; the year as described above; the day number taken as a
// 16-bit value.
int16_t date_to_day(const char* text);
// Two digits each part, the separator between.  The text lives in one static buffer
// that the next call overwrites.
const char* day_to_text(int16_t day);
// Today's day number, from the operating system's date as a date text.
int16_t today_day_number();
