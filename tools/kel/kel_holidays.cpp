/*
 * Builds each slot's comment piece by piece, from its label to the weekday and the reason for a
 * moved or unkept date, before printing it above the date itself.
 */
#include "tools/kel/kel_holidays.h"

#include "common/files/exchange_holidays.h"
#include "tools/kel/kel_dates.h"

#include <string>

namespace {

constexpr const char* weekday_names[7] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};

}  // namespace

void write_holiday_text(int year, std::FILE* out) {
    const HolidayTable table = exchange_holiday_table(year);
    std::fprintf(out, "# The NYSE holidays of %d, in the ten slots of the holiday table\n", year);
    for (int k = 0; k < holiday_slot_count; ++k) {
        const int16_t day = table.day[static_cast<size_t>(k)];
        std::string comment = holiday_slot_label(k);
        if (k >= 8) comment += std::string(": ") + holiday_slot_holiday(k);
        // A day of 0 or less marks an empty slot. It must leave the loop here, since the weekday
        // and date below need a real day.
        if (day <= 0) {
            comment += k == 8 ? ", observed from 1998" : k == 9 ? ", observed from 2022" : ", out of the calendar's range";
            std::fprintf(out, "# %s\nnone\n", comment.c_str());
            continue;
        }
        comment += std::string(", a ") + weekday_names[weekday_of(day)];
        // A fixed-date holiday kept on another day says why.
        const int fixed_month[holiday_slot_count] = {1, 0, 0, 0, 7, 0, 0, 12, 0, 6};
        const int fixed_day[holiday_slot_count] = {1, 0, 0, 0, 4, 0, 0, 25, 0, 19};
        int y = 0, m = 0, d = 0;
        date_of_day(day, &y, &m, &d);
        int16_t fixed = 0;
        // Month 0 means the slot has no fixed date. In 2026 the fifth slot holds 07/03, which
        // differs from 7/4, so the comment adds that 07/04/2026 is a Saturday.
        if (fixed_month[k] != 0 && (m != fixed_month[k] || d != fixed_day[k]) &&
            day_of_date(year, fixed_month[k], fixed_day[k], &fixed))
            comment += " (" + us_date(fixed) + " is a " + weekday_names[weekday_of(fixed)] + ")";
        // A Saturday New Year's Day closes no day; the slot keeps the date all the same.
        if (k == 0 && weekday_of(day) == 5) comment += " (the exchanges close on no day for it)";
        std::fprintf(out, "# %s\n%s\n", comment.c_str(), us_date(day).c_str());
    }
}
