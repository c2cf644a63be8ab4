#include "common/files/calendar.h"

#include "common/files/system_parameters.h"
#include "common/host/dos_files.h"

#include <cctype>
#include <cstdio>

char date_format[5] = "MDY/";

namespace {

// A run of digits; a run too long for any date is held at a large value so that the
// arithmetic below stays within 64 bits.
int64_t read_number(const char* text, size_t* pos) {
    int64_t value = 0;
    while (std::isdigit(static_cast<unsigned char>(text[*pos]))) {
        if (value < 100000000) value = value * 10 + (text[*pos] - '0');
        ++*pos;
    }
    return value;
}

}  // namespace

int16_t date_to_day(const char* text) {
    int64_t numbers[3] = {0, 0, 0};
    size_t pos = 0;
    for (int64_t& n : numbers) {
        if (text[pos] == '\0') {
            n = 0;
            continue;
        }
        n = read_number(text, &pos);
        if (text[pos] != '\0') ++pos;  // exactly one separator, whatever it is
    }
    int64_t month = 0, day = 0, year = 0;
    for (int k = 0; k < 3; ++k) {
        switch (date_format[k]) {
            case 'M': month = numbers[k]; break;
            case 'D': day = numbers[k]; break;
            default: year = numbers[k]; break;
        }
    }
    if (month == 0 && day == 0 && year == 0) year = 1900;
    else if (year < 70) year += 2000;
    else if (year < 1900) year += 1900;

    const int64_t c = (month - 14) / 12;
    const int64_t j = 1461 * (year + 4800 + c) / 4 + 367 * (month - 2 - 12 * c) / 12 -
                      3 * ((year + 4900 + c) / 100) / 4 + day - 32075;
    return static_cast<int16_t>(static_cast<uint16_t>((j - 2444239) & 0xFFFF));
}

void day_to_date(int16_t d, int* month, int* day_of_month, int* year_minus_1900) {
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

const char* day_to_text(int16_t d) {
    static char text[16];
    int month = 0, day = 0, year = 0;
    day_to_date(d, &month, &day, &year);
    int parts[3] = {0, 0, 0};
    for (int k = 0; k < 3; ++k) {
        switch (date_format[k]) {
            case 'M': parts[k] = month; break;
            case 'D': parts[k] = day; break;
            default: parts[k] = ((year % 100) + 100) % 100; break;
        }
    }
    const char sep = date_format[3];
    std::snprintf(text, sizeof text, "%02d%c%02d%c%02d", parts[0], sep, parts[1], sep, parts[2]);
    return text;
}

int day_of_week(int16_t d) {
    for (int16_t holiday : holiday_table.day)
        if (holiday > 0 && holiday == d) return day_holiday;
    int r = d % 7;
    if (r < 0) r += 7;
    return r;
}

int16_t today_day_number() {
    int year = 0, month = 0, day = 0;
    dos_get_date(&year, &month, &day);
    char text[16];
    int parts[3] = {0, 0, 0};
    for (int k = 0; k < 3; ++k) {
        switch (date_format[k]) {
            case 'M': parts[k] = month; break;
            case 'D': parts[k] = day; break;
            default: parts[k] = year % 100; break;
        }
    }
    std::snprintf(text, sizeof text, "%02d%c%02d%c%02d", parts[0], date_format[3], parts[1],
                  date_format[3], parts[2]);
    return date_to_day(text);
}
