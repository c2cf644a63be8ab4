/*
 * Draws graph dots into a bitmap in memory and turns its bands into printer commands on printer 0.
 * The chart_ functions set dots and drop what lies outside the bitmap; print_chart then overwrites
 * the left axis columns, copies one band at a time through band_of and hands it to the sender for
 * the printer kind. Drawing therefore has to be finished before print_chart runs. The date axis
 * uses the same band senders, and the month letters go out as a separate text line.
 */
#include "common/print/chart_bitmap.h"

#include "common/files/calendar.h"
#include "common/forms/number_text.h"
#include "common/print/printer.h"
#include "common/program_settings.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

constexpr char month_letters[13] = "JFMAMJJASOND";

// Gives null for a dot outside the bitmap, so callers test the pointer before writing. Dot row 9
// is the first row of cell 1, since (9 - 1) / 8 = 1.
uint16_t* cell_at(ChartBitmap& b, int y, int x) {
    if (x < 0 || x >= chart_columns || y < 1 || y > chart_dot_rows) return nullptr;
    return &b.column[static_cast<size_t>(x)][static_cast<size_t>((y - 1) / 8)];
}

// Needs y of 1 or more, as a negative remainder would make an invalid shift. Row 10 gives 0x80 >>
// 1 = 0x40.
uint16_t dot_bit(int y) { return static_cast<uint16_t>(0x80 >> ((y - 1) % 8)); }

void send_escape(const char* command) {
    printer_esc();
    printer_text(command);
}

// One dot row of a band as a PCL raster transfer of 60 bytes, at text column 15.
void hp_raster_row(const std::array<uint8_t, chart_columns>& band, uint8_t mask) {
    send_escape("&a15C");
    send_escape("*t75R");
    send_escape("*r1A");
    send_escape("*b60W");
    for (int byte = 0; byte < chart_columns / 8; ++byte) {
        int v = 0;
        // Eight neighbouring columns make one raster byte, the leftmost at bit 7; the mask picks
        // one dot row out of the column bytes. 480 columns give the 60 bytes announced above.
        for (int bit = 0; bit < 8; ++bit)
            if ((band[static_cast<size_t>(byte * 8 + bit)] & mask) != 0) v |= 0x80 >> bit;
        printer_put(0, v);
    }
    send_escape("*rB");
}

void hp_band(const std::array<uint8_t, chart_columns>& band) {
    // PCL raster data runs across the page while a band is stored by column, so a band takes eight
    // transfers, top dot first.
    for (int mask = 0x80; mask != 0; mask >>= 1) hp_raster_row(band, static_cast<uint8_t>(mask));
}

void oth_band(const std::array<uint8_t, chart_columns>& band) {
    printer_esc();
    printer_put(0, 'K');
    // The column count goes out low byte first: 224 + 1 * 256 = 480. It must match the bytes that
    // follow, or the printer would take text as dots or dots as text.
    printer_put(0, 224);
    printer_put(0, 1);
    for (uint8_t c : band) printer_put(0, c);
    printer_cr();
}

void p24_band(const std::array<uint8_t, chart_columns>& band, bool thinning) {
    printer_esc();
    printer_put(0, '*');
    printer_put(0, 32);
    printer_put(0, 224);
    printer_put(0, 1);
    for (int x = 0; x < chart_columns; ++x) {
        // Three bytes go out for each of the 480 columns counted above; thinning touches even
        // columns alone.
        for (uint8_t v : p24_expand(band[static_cast<size_t>(x)], thinning && x % 2 == 0)) printer_put(0, v);
    }
    printer_cr();
}

std::array<uint8_t, chart_columns> band_of(const ChartBitmap& b, int r) {
    std::array<uint8_t, chart_columns> band{};
    for (size_t x = 0; x < band.size(); ++x) band[x] = static_cast<uint8_t>(b.column[x][static_cast<size_t>(r)] & 0xFF);
    return band;
}

// The label line's column command: centred in 15 columns, from 0 to 6.
void hpd_label_line(const std::string& line) {
    // A 5-character line starts at column 5. A 17-character line gives -1 and an empty one 7, and
    // both fall back to column 0.
    const int n = (15 - static_cast<int>(line.size())) / 2;
    char command[8];
    std::snprintf(command, sizeof command, "&a%dC", n >= 0 && n <= 6 ? n : 0);
    send_escape(command);
    // The label goes one row down and the position comes back up, so that the raster band that
    // follows keeps its height on the page.
    send_escape("&a+1R");
    printer_text(line.c_str());
    send_escape("&a-1R");
}

}  // namespace

void chart_clear(ChartBitmap& b) {
    for (auto& c : b.column) c.fill(0);
}

void chart_point(ChartBitmap& b, int y, int x) {
    if (y < 2 || y > chart_dot_rows) return;
    // At the edges one of the two columns may be missing: x = 0 marks column 0 alone and x = 480
    // column 479 alone.
    for (int col = x - 1; col <= x; ++col)
        if (uint16_t* c = cell_at(b, y, col)) *c = static_cast<uint16_t>(*c | dot_bit(y));
}

void chart_tick(ChartBitmap& b, int y, int x) {
    if (y < 1) y = 1;
    if (uint16_t* c = cell_at(b, y, x - 1)) *c = dot_bit(y);
}

void chart_bar(ChartBitmap& b, int y1, int y2, int x) {
    if (y1 > y2) std::swap(y1, y2);
    y1 = std::max(y1, 1);
    y2 = std::max(y2, 1);
    if (x < 0 || x >= chart_columns || y1 > chart_dot_rows) return;
    y2 = std::min(y2, chart_dot_rows);  // a bar running past the last dot row is cut there
    auto& col = b.column[static_cast<size_t>(x)];
    const int first = (y1 - 1) / 8, last = (y2 - 1) / 8;
    // Cells are replaced, so earlier dots in a touched cell are lost. Rows 6 to 18 give cell 0
    // rows 6 to 8 (0x07), cell 1 all eight rows (0xFF) and cell 2 rows 17 and 18 (0xC0).
    for (int cell = first; cell <= last; ++cell) {
        const int top = std::max(y1, cell * 8 + 1), bottom = std::min(y2, cell * 8 + 8);
        uint16_t bits = 0;
        for (int y = top; y <= bottom; ++y) bits = static_cast<uint16_t>(bits | dot_bit(y));
        col[static_cast<size_t>(cell)] = bits;
    }
}

void chart_dot(ChartBitmap& b, int y, int x) {
    if (uint16_t* c = cell_at(b, y, x)) *c = static_cast<uint16_t>(*c | dot_bit(y));
}

std::array<std::string, 5> hpd_label(int section, float last_close) {
    std::array<std::string, 5> lines;
    if (section < 0 || section >= graph_title_count) return lines;
    size_t n = 0;
    for (const char* c = graph_titles[static_cast<size_t>(section)]; *c != '\0' && n < lines.size(); ++c) {
        lines[n] += *c;
        // A break needs at least five characters, which keeps short words together: the first
        // title becomes "DJIA ", "Dow Jones ", "Industrial " and "Average", leaving the fifth line
        // for the close.
        const bool word_end = (*c == ' ' || *c == '/') && lines[n].size() >= 5;
        if (word_end || lines[n].size() >= 17) ++n;
    }
    if (section == 0) lines[4] = format_value(last_close);
    return lines;
}

std::array<uint8_t, 3> p24_expand(uint16_t cell, bool thin) {
    uint32_t pins = 0;  // pin 0 at bit 23
    int dots = 0, lowest = -1;
    for (int k = 0; k < 8; ++k) {
        if ((cell & (0x80 >> k)) == 0) continue;
        // One dot becomes three pins, the top dot taking pins 0 to 2 (first byte 0xE0).
        pins |= 7u << (21 - 3 * k);
        if (dots++ == 0) lowest = k;
    }
    // Two neighbouring dots on an even column lose their two middle pins, so that they
    // print as two dots rather than one long one.
    if (thin && dots == 2 && (cell & (0x80 >> (lowest + 1))) != 0) {
        // For cell 0xC0 the pins 0 to 5 (0xFC) lose pins 2 and 3 and leave 0xCC.
        const int k = lowest;
        pins &= ~((1u << (23 - (3 * k + 2))) | (1u << (23 - (3 * k + 3))));
    }
    return {static_cast<uint8_t>(pins >> 16), static_cast<uint8_t>(pins >> 8), static_cast<uint8_t>(pins)};
}

void print_chart(ChartBitmap& b, int16_t first_day, int bands, float last_close, int& section_counter) {
    bands = std::clamp(bands, 0, chart_cells);
    for (int r = 0; r < bands; ++r) {
        // The left axis replaces whatever was drawn in columns 0 to 3: a tick on the top dot of
        // each band, then a solid vertical line.
        for (size_t x = 0; x < 3; ++x) b.column[x][static_cast<size_t>(r)] = 0x80;
        b.column[3][static_cast<size_t>(r)] = 0xFF;
    }
    const PrinterKind kind = printer_kind();
    if (is_hp(kind)) {
        const std::array<std::string, 5> label = hpd_label(section_counter, last_close);
        for (int r = 0; r < bands; ++r) {
            if (kind == PrinterKind::hpd && r >= 2 && r <= 10 && r % 2 == 0)
                hpd_label_line(label[static_cast<size_t>(r / 2 - 1)]);
            hp_band(band_of(b, r));
        }
        // Raised after the label is chosen, so the first graph of a printout uses section 0.
        ++section_counter;
    } else {
        for (int r = 0; r < bands; ++r) {
            if (kind == PrinterKind::p24) p24_band(band_of(b, r), true);
            else oth_band(band_of(b, r));
            printer_lf();
        }
    }
    print_date_axis(first_day);
}

void print_date_axis(int16_t first_day) {
    std::array<uint8_t, chart_columns> band{};
    for (size_t x = 4; x < band.size(); ++x) band[x] = 0x80;
    const int w = day_of_week(first_day, program().parameters.holidays);
    // The first tick depends on the weekday number: 1 gives column 12 and 4 gives column 6, two
    // columns less for each day; other values start at column 4, next to the vertical axis.
    const int start = w >= 1 && w <= 4 ? 14 - 2 * w : 4;
    for (int x = start; x < chart_columns; x += 10) band[static_cast<size_t>(x)] = 0xF0;
    switch (printer_kind()) {
        case PrinterKind::hpl:
        case PrinterKind::hpd: hp_band(band); break;
        case PrinterKind::oth: oth_band(band); break;
        case PrinterKind::p24:
            // A very small line feed is set for one step before the axis strip; p24_setup then
            // puts the strip spacing back.
            printer_esc();
            printer_put(0, '3');
            printer_put(0, 3);
            printer_cr();
            printer_lf();
            p24_setup();
            p24_band(band, false);
            break;
    }
    if (!is_hp(printer_kind())) printer_lf();
}

void print_month_letters(int16_t first_day, std::span<const int16_t> day_dates) {
    char line[133];
    std::memset(line, ' ', 132);
    line[132] = '\0';
    const PrinterKind kind = printer_kind();
    const double columns_per_60_dots = is_hp(kind) ? 7.666 : 17.1;
    int month = 0, dom = 0, year = 0;
    day_to_date(first_day, &month, &dom, &year);
    // Day 262 gives s = 480, the full width of the graph, so later days have no place on the line.
    const int last = std::min<int>(262, static_cast<int>(day_dates.size()) - 1);
    for (int r = 24; r <= last; ++r) {
        int m = 0;
        day_to_date(day_dates[static_cast<size_t>(r)], &m, &dom, &year);
        if (m == month) continue;
        month = m;
        const int s = 2 * r - 44;
        // Converts dots to text columns: day 54 gives s = 64, which is column 8 on an HP printer
        // and 18 on the others. Without the limit, day 262 would give 136 on a dot-matrix printer,
        // past the end of the line.
        const int c = std::min(131, static_cast<int>(s / 60.0 * columns_per_60_dots));
        if (m >= 1 && m <= 12 && c >= 0) line[c] = month_letters[m - 1];
        r += 15;  // no month is shorter than that many trading days
    }
    if (is_hp(kind)) {
        section_gap();
        if (kind == PrinterKind::hpd) printer_put(0, ' ');
    }
    printer_bytes(line, 132);
    printer_cr();
    if (kind == PrinterKind::p24) {
        printer_lf();
        printer_cr();
    }
    if (!is_hp(kind)) section_gap();
}
