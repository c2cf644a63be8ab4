#include "common/files/calendar.h"

#include "common/host/dos_files.h"
#include "common/program_settings.h"

#include <cctype>
#include <cstdio>

namespace {

// The one place the calendar reads program state: the date texts' format.
const char* date_format() { return program().date_format; }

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

// Month, day and the year's last two digits in the format's order, two digits each.
void write_text(char* text, size_t size, int month, int day, int two_digit_year) {
    const char* format = date_format();
    int parts[3] = {0, 0, 0};
    for (int k = 0; k < 3; ++k) {
        switch (format[k]) {
            case 'M': parts[k] = month; break;
            case 'D': parts[k] = day; break;
            default: parts[k] = two_digit_year; break;
        }
    }
    std::snprintf(text, size, "%02d%c%02d%c%02d", parts[0], format[3], parts[1], format[3], parts[2]);
}

}  // namespace

int16_t date_to_day(const char* text) {
    const char* format = date_format();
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
        switch (format[k]) {
            case 'M': month = numbers[k]; break;
            case 'D': day = numbers[k]; break;
            default: year = numbers[k]; break;
        }
    }
    if (month == 0 && day == 0 && year == 0) year = 1900;
    else if (year < 100) year = two_digit_year(static_cast<int>(year));
    else if (year < 1900) year += 1900;
    return static_cast<int16_t>(static_cast<uint16_t>(day_count_of(year, month, day) & 0xFFFF));
}

const char* day_to_text(int16_t d) {
    static char text[16];
    int month = 0, day = 0, year = 0;
    day_to_date(d, &month, &day, &year);
    write_text(text, sizeof text, month, day, ((year % 100) + 100) % 100);
    return text;
}

int16_t today_day_number() {
    int year = 0, month = 0, day = 0;
    dos_get_date(&year, &month, &day);
    char text[16];
    write_text(text, sizeof text, month, day, year % 100);
    return date_to_day(text);
}
