// The days on which the New York exchanges close, by their rules, and the holiday table
// of a year as the parameter file keeps it.  One home for both: the kel tool prints and
// checks against them, the demo installer and a new installation's first start write
// them into SYSPARMS.IDX.
//
// The rules: New Year's Day, Martin Luther King Day (third Monday of January, from 1998),
// Washington's Birthday (third Monday of February), Good Friday, Memorial Day (last
// Monday of May), Juneteenth (19 June, from 2022), Independence Day, Labor Day (first
// Monday of September), Thanksgiving (fourth Thursday of November) and Christmas.  A
// fixed-date holiday on a Sunday closes the Monday after, one on a Saturday the Friday
// before, except New Year's Day: on a Saturday it closes no day at all, since the Friday
// before ends the old year's books.
//
// The holiday table's ten slots, in the order of the holiday screen:
//
//   SLOT HOLIDAY                 WHAT THIS TABLE PUTS THERE
//   0    New Year's Day          the closing day; on a Saturday that Saturday itself, so
//                                  the slot never holds 0 (which would make every program
//                                  warn that the table is out of date) and closes nothing
//   1    Washington's Birthday
//   2    Good Friday
//   3    Memorial Day
//   4    Independence Day        the closing day (the weekend rule applied)
//   5    Labor Day
//   6    Thanksgiving Day
//   7    Christmas Day           the closing day (the weekend rule applied)
//   8    Other                   Martin Luther King Day, from 1998; 0 before
//   9    Other                   Juneteenth's closing day, from 2022; 0 before
//
// A table holds day numbers from 1 (01/01/1980) to 32767 (09/16/2069): the years 1980 to
// 2068 fill every slot their rules give.
#pragma once

#include "common/files/calendar.h"
#include "common/host/file_locks.h"

#include <cstdint>
#include <string>
#include <vector>

constexpr int holiday_slot_count = 10;
constexpr int first_table_year = 1980;
constexpr int last_table_year = 2068;

// The closing days of a year in date order (only weekdays; a Saturday New Year's Day is
// no closing).  Days past 09/16/2069 are left out.
std::vector<int16_t> exchange_holidays(int year);

// The holiday table of a year (years outside 1980 to 2068 give the slots that fit).
HolidayTable exchange_holiday_table(int year);

// The label of slot k on the holiday screen ("New Year's Day" .. "Christmas Day",
// "Other"), and the holiday this table puts into it ("Martin Luther King Day" and
// "Juneteenth" for the two Other slots, the label for the others).
const char* holiday_slot_label(int slot);
const char* holiday_slot_holiday(int slot);

// The name of the holiday whose closing day is `day` by the rules of its year, or
// nullptr when the exchanges are open then (a Saturday New Year's Day included).
const char* exchange_holiday_name(int16_t day);

// The year whose table a parameter file should hold on `today`: today's own, or the next
// one once this year's Christmas closing has passed (the table would be out of date at
// once, and the next closing, New Year's Day, is in the next year's table).
int holiday_year_for(int16_t today);

// Puts the table into the holiday slots of the parameter file at dos_path, every other
// byte and the file's permissions kept (its block is replaced whole, as every save of
// the parameters is; what lies beyond the block stays, unread).  The store holds the
// file's write lock, as writer (one the program holds already serves; another writer is
// waited for briefly, or refused by name).  0, or -1 with *why saying what is wrong: the
// file is missing, is no system parameter file (shorter than its block, or without its
// mark 253), its owner may not write it, another program writes it, or it cannot be
// written; the file is then as it was.
[[nodiscard]] int store_holiday_table(const char* dos_path, const HolidayTable& table, std::string* why,
                                      FileWriter writer);

// A new installation's holidays: the table of holiday_year_for(today) stored into the
// parameter file at dos_path by the menu.  0, or -1 when it could not be stored.
int store_current_holidays(const char* dos_path, int16_t today);
