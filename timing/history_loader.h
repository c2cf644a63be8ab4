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
// The loads from the file only read it (HistoryReader, history_file.h): a day past the
// file's end is a day without data, as in a history held in memory, and the file is
// never extended nor its header rewritten, whatever the end date.  Each load reads the
// blocks of its period in one transfer.
//
// A failed load (-1, -2, -3) leaves the whole workspace as it was.  Nothing is allocated
// while the days are read.
#pragma once

#include "common/files/calendar.h"
#include "common/files/history_file.h"
#include "timing/series/workspace.h"

#include <array>
#include <cstdint>
#include <vector>

constexpr int load_ok = 0;
constexpr int load_no_file = -1;             // the history file cannot be opened
constexpr int load_before_first_date = -2;   // end_date is before the history's first_date
constexpr int load_no_data = -3;             // last_date equals first_date: nothing entered

// slots is 346 for the screen (1 to 346 are accepted); chart_unit is the screen's chart
// unit U in pixels per tenth of the price chart (bounds are left as they were when it
// is not above 0; volume_peak is always set).
[[nodiscard]] int load_history(Workspace& ws, int slots, int16_t end_date, float chart_unit);
// The same load through a reader the caller keeps open between loads (the screen, for
// the periods it loads one after another): a closed reader is opened first, and opened
// again when the history's path no longer names the file it holds (another program put
// a new file in its place).  load_no_file leaves the reader closed; otherwise it stays
// open for the next load, until close_history_reader.
[[nodiscard]] int load_history_open(Workspace& ws, HistoryReader& reader, int slots, int16_t end_date,
                                    float chart_unit);
// The screen's load from a history held in memory, which is never changed: the same
// slots, series and bounds as load_history gives for the file the image was read from
// (a day past the image's end is a day without data, as the zero blocks the file would
// gain are), walking over the holidays given.  load_no_file for an image without blocks.
// Touches no process-wide state, so threads may load from one image at once.
[[nodiscard]] int load_history_blocks(Workspace& ws, const HistoryBlocks& history, const HolidayTable& holidays,
                                      int slots, int16_t end_date, float chart_unit);
[[nodiscard]] int load_print_history(Workspace& ws, int16_t end_date);

// A history held in memory, decoded once into columns of day records in the order the
// screen's load lays them out, so that a window is a view onto them: the filler days a
// walk back from first_date meets (346 of them, oldest first, zeros in every field), then
// every trading day with data in date order.  The window of an end date is the 346
// entries (or slots) that end with the last day with data up to it, and its load copies
// each column's run of them into the series of the same name.  kel backtest loads
// thousands of windows this way.
constexpr int history_day_counts = 5, history_day_volumes = 3, history_day_prices = 9;
struct HistoryDays {
    int16_t first_date = 0, last_date = 0;
    bool has_blocks = false;  // false: the image held no block (load_no_file)
    std::vector<int16_t> dates;                                          // every entry's day number
    std::array<std::vector<int16_t>, history_day_counts> counts;         // the count fields, in slot order
    std::array<std::vector<int32_t>, history_day_volumes> volumes;       // the volume fields
    std::array<std::vector<float>, history_day_prices> prices;           // the price fields
    std::vector<int32_t> total_volume;
};

// The days of an image, over the holidays given; a day past the image's end is a day
// without data, as in load_history_blocks.
HistoryDays decode_history_days(const HistoryBlocks& history, const HolidayTable& holidays);
// Entry n as a day record (a filler's is all zeros).
DayRecord history_days_record(const HistoryDays& days, size_t entry);
// Keeps the first `entries` entries (at least the fillers) and drops the rest.
void keep_history_days(HistoryDays* days, size_t entries);
// Adds day d after the last entry when it has data (a DJIA close above 0), as the decode
// would have; d must be later than every entry.
void append_history_day(HistoryDays* days, int16_t day, const DayRecord& record);
// The screen's load from decoded days: byte for byte what load_history_blocks gives for
// the image and holidays they were decoded from.  Touches no process-wide state and
// allocates nothing, so threads may load from one HistoryDays at once.
[[nodiscard]] int load_history_days(Workspace& ws, const HistoryDays& days, int slots, int16_t end_date,
                                    float chart_unit);
