// The series loaders: fill the market-data series and the chart bounds of a workspace
// from the market history file (the program's data_path + "KEL.HST").
//
// Both walk back from end_date over trading days (holidays of the holiday table and
// weekends take no slot).  The holidays are an argument of the load from memory; the
// loads from the file take the program's (program().parameters.holidays), read in one
// place at their start.  A day after the file's first_date whose DJIA close is not
// above 0 has no data and takes no slot either; a weekday not after first_date becomes
// a filler slot (its day number, zeros in every other loaded series).  The newest day
// lands in the last slot.
//
//   load_history        346 slots for the screen; all history series but volume_avg;
//                       bounds of the three indexes from the displayed days
//                       (slots 200 to 345), scaled to the chart unit U
//   load_print_history  264 slots for the printout; only the series the printout draws
//                       (day_date, advances, declines, new_highs, new_lows, adv_volume,
//                       dec_volume, total_volume, chart_high/low/close); bounds from
//                       slots 20 to 263, ten steps to the chart
//
// Bounds are whole multiples of 5: floor = 5 t(low / 5), ceiling = 5 t((high + 4.99) / 5)
// (+ 5.99 for the NYSE Composite, which keeps one more step of 5 above its highest value),
// scale = (ceiling - floor) / U.  Every truncation t() is defined for every input.  When
// no displayed day has data the bounds are floor 0 and ceiling 5, and a ceiling never
// equals its floor (the charts divide by the scale): a period whose values are all one
// multiple of 5 gets a ceiling one step above its floor.
//
// Each field of a day record lands in the history series of its name (the day record's
// field table, matched against the workspace's series table at compile time).
//
// A failed load (-1, -2, -3) leaves the whole workspace as it was.  Nothing is allocated
// while the days are read.
#pragma once

#include "common/files/calendar.h"
#include "common/files/history_file.h"
#include "timing/series/workspace.h"

#include <cstdint>

constexpr int load_ok = 0;
constexpr int load_no_file = -1;             // the history file cannot be opened
constexpr int load_before_first_date = -2;   // end_date is before the history's first_date
constexpr int load_no_data = -3;             // last_date equals first_date: nothing entered

// slots is 346 for the screen (1 to 346 are accepted); chart_unit is the screen's chart
// unit U in pixels per tenth of the price chart (bounds are left as they were when it
// is not above 0; volume_peak is always set).
[[nodiscard]] int load_history(Workspace& ws, int slots, int16_t end_date, float chart_unit);
// The screen's load from a history held in memory, which is never changed: the same
// slots, series and bounds as load_history gives for the file the image was read from
// (a day past the image's end is a day without data, as the zero blocks the file would
// gain are), walking over the holidays given.  load_no_file for an image without blocks.
// Touches no process-wide state, so threads may load from one image at once.
[[nodiscard]] int load_history_blocks(Workspace& ws, const HistoryBlocks& history, const HolidayTable& holidays,
                                      int slots, int16_t end_date, float chart_unit);
[[nodiscard]] int load_print_history(Workspace& ws, int16_t end_date);
