#include "tools/kel/kel_dates.h"

#include "tools/kel/kel_csv.h"

#include <cctype>
#include <cstdio>
#include <limits>

namespace {

// A run of 1 to max_digits digits at text[*pos].
bool take_number(std::string_view text, size_t* pos, int max_digits, int* value, int* digits) {
    *value = 0;
    *digits = 0;
    while (*pos < text.size() && std::isdigit(static_cast<unsigned char>(text[*pos]))) {
        if (++*digits > max_digits) return false;
        *value = *value * 10 + (text[*pos] - '0');
        ++*pos;
    }
    return *digits > 0;
}

// Day counts below are kept in 64 bits: holidays late in 2069 lie past the 16-bit range
// and are dropped when the list is made, whatever year is asked for.
int64_t day_count(int year, int month, int day) { return day_count_of(year, month, day); }
int weekday_of_count(int64_t d) { return weekday_of(static_cast<int32_t>(d % 7)); }

int64_t nth_weekday(int year, int month, int weekday, int n) {
    const int64_t first = day_count(year, month, 1);
    return first + (weekday - weekday_of_count(first) + 7) % 7 + 7 * (n - 1);
}

int64_t last_weekday(int year, int month, int weekday) {
    const int64_t last = day_count(year, month, days_in_month(year, month));
    return last - (weekday_of_count(last) - weekday + 7) % 7;
}

// A fixed-date holiday moved off the weekend: Saturday to Friday, Sunday to Monday.
int64_t observed(int year, int month, int day) {
    const int64_t d = day_count(year, month, day);
    return weekday_of_count(d) == 5 ? d - 1 : weekday_of_count(d) == 6 ? d + 1 : d;
}

// Easter Sunday (Gregorian computus).
int64_t easter(int year) {
    const int a = year % 19, b = year / 100, c = year % 100, d = b / 4, e = b % 4;
    const int f = (b + 8) / 25, g = (b - f + 1) / 3, h = (19 * a + b - d - g + 15) % 30;
    const int i = c / 4, k = c % 4, l = (32 + 2 * e + 2 * i - h - k) % 7;
    const int m = (a + 11 * h + 22 * l) / 451;
    const int month = (h + l - 7 * m + 114) / 31, day = (h + l - 7 * m + 114) % 31 + 1;
    return day_count(year, month, day);
}

}  // namespace

bool parse_date(std::string_view text, int16_t* out, std::string* why) {
    size_t pos = 0;
    int a = 0, b = 0, c = 0, da = 0, db = 0, dc = 0;
    int year = 0, month = 0, day = 0;
    const auto fail = [&](const char* reason) {
        *why = "'" + shown_text(text) + "' " + reason;
        return false;
    };
    if (!take_number(text, &pos, 4, &a, &da)) return fail("is not a date (YYYY-MM-DD or MM/DD/YYYY)");
    if (pos < text.size() && text[pos] == '-' && da == 4) {
        ++pos;
        if (!take_number(text, &pos, 2, &b, &db) || pos >= text.size() || text[pos] != '-')
            return fail("is not a date (YYYY-MM-DD or MM/DD/YYYY)");
        ++pos;
        if (!take_number(text, &pos, 2, &c, &dc) || pos != text.size())
            return fail("is not a date (YYYY-MM-DD or MM/DD/YYYY)");
        year = a, month = b, day = c;
    } else if (pos < text.size() && text[pos] == '/' && da <= 2) {
        ++pos;
        if (!take_number(text, &pos, 2, &b, &db) || pos >= text.size() || text[pos] != '/')
            return fail("is not a date (YYYY-MM-DD or MM/DD/YYYY)");
        ++pos;
        if (!take_number(text, &pos, 4, &c, &dc) || pos != text.size() || (dc != 2 && dc != 4))
            return fail("is not a date (YYYY-MM-DD or MM/DD/YYYY)");
        month = a, day = b;
        year = dc == 4 ? c : two_digit_year(c);
    } else {
        return fail("is not a date (YYYY-MM-DD or MM/DD/YYYY)");
    }
    if (month < 1 || month > 12 || day < 1 || day > days_in_month(year, month)) return fail("is no calendar date");
    if (!day_of_date(year, month, day, out)) return fail("lies outside 04/13/1890 to 09/16/2069");
    return true;
}

std::string iso_date(int16_t d) {
    int y = 0, m = 0, dd = 0;
    date_of_day(d, &y, &m, &dd);
    char text[32];  // room for any int, though a day number's year has four digits
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", y, m, dd);
    return text;
}

std::string us_date(int16_t d) {
    const std::string iso = iso_date(d);  // YYYY-MM-DD
    return iso.substr(5, 2) + "/" + iso.substr(8, 2) + "/" + iso.substr(0, 4);
}

std::vector<int16_t> exchange_holidays(int year) {
    std::vector<int64_t> days;
    const int64_t new_year = day_count(year, 1, 1);
    if (weekday_of_count(new_year) != 5) days.push_back(weekday_of_count(new_year) == 6 ? new_year + 1 : new_year);
    if (year >= 1998) days.push_back(nth_weekday(year, 1, 0, 3));  // third Monday of January
    days.push_back(nth_weekday(year, 2, 0, 3));                      // third Monday of February
    days.push_back(easter(year) - 2);                                // Good Friday
    days.push_back(last_weekday(year, 5, 0));                        // last Monday of May
    if (year >= 2022) days.push_back(observed(year, 6, 19));
    days.push_back(observed(year, 7, 4));
    days.push_back(nth_weekday(year, 9, 0, 1));                      // first Monday of September
    days.push_back(nth_weekday(year, 11, 3, 4));                     // fourth Thursday of November
    days.push_back(observed(year, 12, 25));
    std::vector<int16_t> out;
    for (int64_t d : days)
        if (d >= std::numeric_limits<int16_t>::min() && d <= std::numeric_limits<int16_t>::max())
            out.push_back(static_cast<int16_t>(d));
    return out;
}
