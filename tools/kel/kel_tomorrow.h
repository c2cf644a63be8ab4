// kel tomorrow: what the next trading day would have to do for the ratings.  A grid of
// hypothetical next days (a price move of the three indexes by a level of net advances),
// each appended in memory to the history and rated as the market timing screen rates
// the last day of a load: the 346 trading days ending on that day, loaded for the
// screen's chart unit, analysed as kel analyse does, window day 165 rated.
//
// A cell's day (the end date E's own figures changed; every figure then as the history
// file stores it, so that a cell is a day the file could hold):
//   S = advances + declines of E, T = advancing + declining volume of E, n the net
//   advances of the cell's breadth level.
//   advances  A = floor((S + n) / 2), held to 0 .. S; declines D = S - A
//   advancing volume round(T x A / S) (round(T / 2) when S is 0), declining volume the
//     rest of T; rounding is half away from zero
//   unchanged issues and volume, new highs and new lows: E's
//   each index, with E's high h, low l, close c and the move m in percent:
//     close c' = c x (1 + m / 100) rounded to cents half away from zero,
//     high max(c, c') + (h - c), low min(c, c') - (c - l)
// The breadth levels are the net advances v_k of the slots with data among the 346 loaded
// for E, sorted ascending as v_0 .. v_(n-1): the p-th percentile is v_k with
// k = floor(p / 100 x (n - 1) + 0.5), for p = 10, 25, 50, 75 and 90.
//
// The history is read once, read-only, and never changed: every cell's day goes into a
// worker's own copy of the blocks.  The cells are shared out over worker threads, each
// with its own workspace, and land in fixed places, so the output is the same for any
// number of workers.
#pragma once

#include "common/files/block_file.h"
#include "common/files/calendar.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

// Moves are kept in hundredths of a percent: -300 is -3 %.
constexpr std::array<int, 9> tomorrow_default_moves = {-300, -200, -100, -50, 0, 50, 100, 200, 300};
constexpr std::array<int, 5> tomorrow_percentiles = {10, 25, 50, 75, 90};
constexpr int tomorrow_median_level = 2;   // the 50th percentile's place in tomorrow_percentiles
constexpr int tomorrow_moves_max = 21;
constexpr int tomorrow_move_limit = 5000;  // a move lies within -50 % .. +50 %

struct TomorrowOptions {
    std::string data_folder;
    int16_t end_date = 0;        // 0: the last trading day with data
    int index = 2;               // the charted index: 0 NYSE Composite, 1 S&P 500, 2 DJIA
    std::string sysparms;        // parameter file with the holidays; empty: none
    std::vector<int> moves{tomorrow_default_moves.begin(), tomorrow_default_moves.end()};  // ascending, with 0
    int jobs = 1;                // worker threads, 1 or more
};

// A day record as the history file holds it: the 17 fields in slot order, counts and
// volumes as whole units, prices in hundredths.
using StoredDay = std::array<int32_t, 17>;

// Day d of blocks (block n at blocks[n - 1]); a day without a slot, or past the blocks,
// reads as zeros.
StoredDay stored_day(std::span<const Block> blocks, int16_t first_date, int16_t day);
// Puts a day into its slot of a block (offset: the slot's first byte).
void put_stored_day(Block& block, int offset, const StoredDay& day);

// The contract's pieces, each on its own.
int percentile_position(int percentile, int values);          // k for n values (n >= 1)
StoredDay cell_day(const StoredDay& end, int net_advances, int move);
// "" when the file can hold every figure of the day, otherwise which figure it cannot.
std::string stored_day_problem(const StoredDay& day);
// The first trading day after day: a weekday that is no holiday of the table (past
// 09/16/2069, the last day a date can name, it is 32768 or more).
int32_t trading_day_after(int16_t day, const HolidayTable& holidays);

// Where a line of cells (fired or not, in axis order) changes: the neighbouring pair
// nearest the centre cell, counted in steps from the centre to the pair's nearer cell;
// of two pairs as near, the one on the side of the larger values.  None when every cell
// of the line is the same.
std::optional<std::pair<int, int>> nearest_change(const std::vector<bool>& line, int centre);

struct TomorrowCell {
    int up = 0, down = 0;            // whole percentages, as the screen shows them
    std::vector<int16_t> fired;      // explanation messages (120: none fired)
};

struct TomorrowRule {
    int16_t message = 0;
    std::optional<std::pair<int, int>> by_move;     // places in moves, at the median breadth
    std::optional<std::pair<int, int>> by_breadth;  // places in the levels, at the unchanged close
};

struct TomorrowGrid {
    int16_t end_date = 0;
    int16_t date = 0;                // the day rated: the trading day after end_date
    int index = 2;
    std::vector<int> moves;
    std::array<int, 5> net_advances{};  // of each percentile of tomorrow_percentiles
    std::vector<TomorrowCell> cells;    // level by level, each the moves in order
    std::vector<TomorrowRule> rules;    // the messages that fire in some cells but not all
    std::array<std::string, 2> sentences;  // the up side's, then the down side's

    const TomorrowCell& cell(int level, int move) const {
        return cells[static_cast<size_t>(level) * moves.size() + static_cast<size_t>(move)];
    }
};

// Rates the grid.  false with error set when the folder, the parameter file or the
// history cannot be used, when the end date is no trading day with data, or when a
// cell's day holds a figure the file cannot.
bool run_tomorrow(const TomorrowOptions& options, TomorrowGrid* grid, std::string* error);

// The grid as a table, the rules with their thresholds and the two sentences; the same
// as one JSON document.  false when the output could not be written.
bool write_tomorrow_table(const TomorrowGrid& grid, std::FILE* out);
bool write_tomorrow_json(const TomorrowGrid& grid, std::FILE* out);

// A move as text: "-0.5" (JSON) and "-0.5%", "0%", "+1%" (the table and sentences).
std::string move_number(int move);
std::string move_label(int move);

// A --moves list ("-2,-1,0,1.5,2"): every move from -50 to +50 with at most two decimals,
// none twice, 0 among them, at most tomorrow_moves_max; given back ascending.  false
// with why set otherwise.
bool parse_moves(const std::string& text, std::vector<int>* moves, std::string* why);
