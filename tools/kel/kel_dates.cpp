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
