// kel holidays: a year's exchange holidays in the holiday table's ten slots and order,
// each under a comment line naming its slot, and the same table stored into a parameter
// file (common/files/exchange_holidays.h has the rules and the store).
#pragma once

#include <cstdio>

// The table of year as text: a heading comment, then per slot a comment naming it and
// the date as MM/DD/YYYY ("none" for an empty slot).
void write_holiday_text(int year, std::FILE* out);
