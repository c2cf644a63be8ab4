#include "common/files/exchange_holidays.h"

#include "common/files/block_file.h"
#include "common/files/system_parameters.h"
#include "common/host/dos_files.h"

#include <algorithm>
#include <array>
#include <limits>

namespace {

// Day counts are kept in 64 bits: holidays late in 2069 lie past the 16-bit range and
// are dropped when a table or a list is made, whatever year is asked for.
int weekday_of_count(int64_t d) { return weekday_of(static_cast<int32_t>(d % 7)); }

int64_t nth_weekday(int year, int month, int weekday, int n) {
    const int64_t first = day_count_of(year, month, 1);
    return first + (weekday - weekday_of_count(first) + 7) % 7 + 7 * (n - 1);
}

int64_t last_weekday(int year, int month, int weekday) {
    const int64_t last = day_count_of(year, month, days_in_month(year, month));
    return last - (weekday_of_count(last) - weekday + 7) % 7;
}

// A fixed-date holiday moved off the weekend: Saturday to Friday, Sunday to Monday.
int64_t observed(int year, int month, int day) {
    const int64_t d = day_count_of(year, month, day);
    return weekday_of_count(d) == 5 ? d - 1 : weekday_of_count(d) == 6 ? d + 1 : d;
}

// Easter Sunday (the Gregorian computus).
int64_t easter(int year) {
    const int a = year % 19, b = year / 100, c = year % 100, d = b / 4, e = b % 4;
    const int f = (b + 8) / 25, g = (b - f + 1) / 3, h = (19 * a + b - d - g + 15) % 30;
    const int i = c / 4, k = c % 4, l = (32 + 2 * e + 2 * i - h - k) % 7;
    const int m = (a + 11 * h + 22 * l) / 451;
    const int month = (h + l - 7 * m + 114) / 31, day = (h + l - 7 * m + 114) % 31 + 1;
    return day_count_of(year, month, day);
}

// The table's slots as day counts; 0 where the year's rules give no holiday.
std::array<int64_t, holiday_slot_count> slot_days(int year) {
    const int64_t new_year = day_count_of(year, 1, 1);
    return {
        weekday_of_count(new_year) == 6 ? new_year + 1 : new_year,  // a Saturday stays itself
        nth_weekday(year, 2, day_monday, 3),
        easter(year) - 2,
        last_weekday(year, 5, day_monday),
        observed(year, 7, 4),
        nth_weekday(year, 9, day_monday, 1),
        nth_weekday(year, 11, 3, 4),  // Thursday
        observed(year, 12, 25),
        year >= 1998 ? nth_weekday(year, 1, day_monday, 3) : 0,
        year >= 2022 ? observed(year, 6, 19) : 0,
    };
}

bool fits_day_number(int64_t d) {
    return d >= std::numeric_limits<int16_t>::min() && d <= std::numeric_limits<int16_t>::max();
}

constexpr const char* slot_labels[holiday_slot_count] = {
    "New Year's Day", "Washington's Birthday", "Good Friday",   "Memorial Day", "Independence Day",
    "Labor Day",      "Thanksgiving Day",      "Christmas Day", "Other",        "Other",
};

}  // namespace

std::vector<int16_t> exchange_holidays(int year) {
    std::vector<int16_t> out;
    for (const int64_t d : slot_days(year))
        if (d != 0 && fits_day_number(d) && !is_weekend(static_cast<int32_t>(d))) out.push_back(static_cast<int16_t>(d));
    std::sort(out.begin(), out.end());
    return out;
}

HolidayTable exchange_holiday_table(int year) {
    HolidayTable table{};
    const auto days = slot_days(year);
    for (size_t k = 0; k < days.size(); ++k)
        if (days[k] > 0 && days[k] <= std::numeric_limits<int16_t>::max()) table.day[k] = static_cast<int16_t>(days[k]);
    return table;
}

const char* holiday_slot_label(int slot) {
    return slot >= 0 && slot < holiday_slot_count ? slot_labels[slot] : "";
}

const char* holiday_slot_holiday(int slot) {
    if (slot == 8) return "Martin Luther King Day";
    if (slot == 9) return "Juneteenth";
    return holiday_slot_label(slot);
}

const char* exchange_holiday_name(int16_t day) {
    if (is_weekend(day)) return nullptr;
    int year = 0, month = 0, day_of_month = 0;
    date_of_day(day, &year, &month, &day_of_month);
    // A closing for the next year's New Year's Day never falls in the old year (a
    // Saturday closes nothing), so the day's own year holds every rule that can name it.
    const auto days = slot_days(year);
    for (size_t k = 0; k < days.size(); ++k)
        if (days[k] != 0 && days[k] == day) return holiday_slot_holiday(static_cast<int>(k));
    return nullptr;
}

int holiday_year_for(int16_t today) {
    int year = 0, month = 0, day = 0;
    date_of_day(today, &year, &month, &day);
    if (exchange_holiday_table(year).day[7] < today && year < last_table_year) ++year;
    return year;
}

int store_holiday_table(const char* dos_path, const HolidayTable& table, std::string* why, FileWriter writer) {
    const std::string name = host_path_of(dos_path);
    const bool held_before = host_holds_lock(dos_path);
    LockHolder holder;
    if (host_lock_file(dos_path, writer, &holder) == lock_held) {
        *why = lock_refusal(dos_path, holder);
        return -1;
    }
    const auto give_back = [&](int result) {
        if (!held_before) host_unlock_file(dos_path);
        return result;
    };
    const int handle = dos_open(dos_path, dos_read_only);
    if (handle < 0) {
        *why = name + (handle == dos_file_not_found || handle == dos_path_not_found
                           ? " does not exist (setup makes the parameter file)"
                           : " cannot be opened");
        return give_back(-1);
    }
    // The block is all that is read: what a longer file holds beyond it stays as it is.
    const long size = dos_file_size(handle);
    Block block{};
    const long got = read_block(handle, 1, block);
    (void)dos_close(handle);
    if (size < 0 || got < 0) {
        *why = name + " cannot be read";
        return give_back(-1);
    }
    // Only a whole parameter block with its mark is one: any other file given by mistake
    // (a history, a text) is left alone rather than given holiday words.
    if (got < block_bytes || get_unsigned_word(block, init_mark_offset) != init_mark_value) {
        *why = name + " is not a system parameter file (" +
               (got < block_bytes ? "it holds " + std::to_string(size) + " bytes, not a block of 512"
                                  : std::string("its mark at offset 210 is not 253")) +
               ")";
        return give_back(-1);
    }
    for (size_t k = 0; k < table.day.size(); ++k)
        put_word(block, holiday_table_offset + 2 * static_cast<int>(k), table.day[k]);
    const int saved = dos_replace_start(dos_path, block.data(), block_bytes);
    if (saved == dos_write_protected) {
        *why = name + " is read-only (its owner may not write it); it is as it was";
        return give_back(-1);
    }
    if (saved != 0) {
        *why = name + " cannot be written; it is as it was";
        return give_back(-1);
    }
    return give_back(0);
}

int store_current_holidays(const char* dos_path, int16_t today) {
    std::string why;
    return store_holiday_table(dos_path, exchange_holiday_table(holiday_year_for(today)), &why, FileWriter::menu);
}
