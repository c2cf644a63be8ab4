// Chart bitmaps and their printing: a graph is drawn into a dot bitmap in memory and
// then sent band by band in the command language of the printer kind.
//
// A bitmap has 480 columns (0 left to 479 right) of 17 cells; a cell is one 8-dot
// pattern (only the low 8 bits are printed).  Dot rows count from 1 at the top: dot row
// y is in cell (y - 1) / 8 at bit 0x80 >> ((y - 1) % 8), so bit 7 is a cell's top dot.
// A graph uses 17 bands (136 dot rows) or 11 (88).  No operation writes outside the
// bitmap: columns outside 0 to 479 are dropped, a bar is cut at dot row 136, and a
// tick or dot below row 136 is dropped.
//
// The graphs advance two columns a day, first printed day at column 5; first_day is
// the date of loaded day 24, the first printed day.  The section counter is the
// printout's: it counts the graphs print_chart sent to an HP printer since the printout
// set it to 0, and it picks the title of an "HPD" graph's label.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

constexpr int chart_columns = 480;
constexpr int chart_cells = 17;
constexpr int chart_dot_rows = chart_cells * 8;

struct ChartBitmap {
    std::array<std::array<uint16_t, chart_cells>, chart_columns> column{};
};

// The titles of the chart's seven graphs, by section: the "HPD" labels cut them into
// lines, and the printout writes them above the dot-matrix printers' graphs.
constexpr int graph_title_count = 7;
constexpr std::array<const char*, graph_title_count> graph_titles = {
    "DJIA Dow Jones Industrial Average", "Advance/Decline Oscillator", "Advance/Decline Line",
    "Traders Index ", "21 Day Stochastic", "Volume Accumulation Percentage",
    "Accumulation Distribution Line",
};

void chart_clear(ChartBitmap& b);
// Dot row y in columns x - 1 and x (added to the dots there); only for 2 <= y <= 136.
void chart_point(ChartBitmap& b, int y, int x);
// Column x - 1: the cell holding dot row y becomes exactly that dot; a row of 0 or less
// marks row 1.
void chart_tick(ChartBitmap& b, int y, int x);
// Dot rows y1 to y2 of column x (in either order; rows below 1 taken as 1): the first
// and last cells touched become their part of the bar, the cells between 0xFF.
void chart_bar(ChartBitmap& b, int y1, int y2, int x);
// Dot row y added to column x alone (zero and reference lines).
void chart_dot(ChartBitmap& b, int y, int x);

// The "HPD" label of a section: up to five lines of at most 17 characters; the first
// graph's fifth line is the last close (format_value).
std::array<std::string, 5> hpd_label(int section, float last_close);
// The three bytes of a cell for the 24-pin printer, with or without the thinning of
// two neighbouring dots (even columns of a graph).
std::array<uint8_t, 3> p24_expand(uint16_t cell, bool thin);

// The left axis, `bands` bands for the printer kind, then the date axis.  last_close
// is the close of the last loaded day (the "HPD" label of the first graph); an HP
// printer's graph raises section_counter by one.
void print_chart(ChartBitmap& b, int16_t first_day, int bands, float last_close, int& section_counter);
// One band: the axis line and a tick every ten columns (five trading days).
void print_date_axis(int16_t first_day);
// A 132-character line with the initial of each month under the column it starts in.
// day_dates are the dates of the loaded days (index 24 the first printed day).
void print_month_letters(int16_t first_day, std::span<const int16_t> day_dates);
