// Chart bitmaps: the cells each operation writes, and the bytes each printer kind gets.
#include "common/print/chart_bitmap.h"

#include "common/files/calendar.h"
#include "common/files/system_parameters.h"
#include "common/print/printer.h"
#include "common/program_settings.h"
#include "tests/common/print/printer_capture.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

// The date axis test reaches the other weekdays from this one by adding or subtracting days: - 2
// is the Monday, + 3 the Saturday.
constexpr int16_t a_wednesday = 17159;  // 12/23/2026

uint16_t cell(const ChartBitmap& b, int x, int c) { return b.column[static_cast<size_t>(x)][static_cast<size_t>(c)]; }

// All cells of the bitmap but those listed are 0.
void expect_only(const ChartBitmap& b, std::vector<std::tuple<int, int, uint16_t>> cells) {
    for (int x = 0; x < chart_columns; ++x)
        for (int c = 0; c < chart_cells; ++c) {
            uint16_t want = 0;
            // Should a cell be listed twice, the later entry wins.
            for (auto [cx, cc, v] : cells)
                if (cx == x && cc == c) want = v;
            EXPECT_EQ(cell(b, x, c), want) << "column " << x << " cell " << c;
        }
}

// Dot rows count from 1 at the top, eight to a cell, with bit 0x80 uppermost: row r is in cell (r
// - 1) / 8 at bit 0x80 >> ((r - 1) % 8). A bar from 3 to 10 thus puts rows 3 to 8 in cell 0 as
// 0x3F and rows 9 and 10 in cell 1 as 0xC0. The 17 cells end at row 136.
struct BitmapCase {
    const char* id;
    void (*draw)(ChartBitmap&);
    std::vector<std::tuple<int, int, uint16_t>> cells;  // column, cell, pattern
};

TEST(ChartBitmap, EachOperationWritesExactlyItsCells) {
    const BitmapCase cases[] = {
        {"bar 3 to 10", [](ChartBitmap& b) { chart_bar(b, 3, 10, 7); }, {{7, 0, 0x3F}, {7, 1, 0xC0}}},
        {"bar 0 to 2: rows below 1 are row 1", [](ChartBitmap& b) { chart_bar(b, 0, 2, 7); }, {{7, 0, 0xC0}}},
        {"bar given the wrong way round", [](ChartBitmap& b) { chart_bar(b, 10, 3, 7); }, {{7, 0, 0x3F}, {7, 1, 0xC0}}},
        {"bar over three cells fills the middle one", [](ChartBitmap& b) { chart_bar(b, 8, 17, 7); },
         {{7, 0, 0x01}, {7, 1, 0xFF}, {7, 2, 0x80}}},
        {"bar replaces its first and last cells",
         [](ChartBitmap& b) {
             // Both end cells start full, so the expected 0x3F and 0xC0 show that a bar overwrites
             // them. An OR would leave 0xFF.
             b.column[7][0] = 0xFF;
             b.column[7][1] = 0xFF;
             chart_bar(b, 3, 10, 7);
         },
         {{7, 0, 0x3F}, {7, 1, 0xC0}}},
        {"bar past the last dot row is cut there", [](ChartBitmap& b) { chart_bar(b, 130, 30000, 7); }, {{7, 16, 0x7F}}},
        {"bar wholly below the bitmap draws nothing", [](ChartBitmap& b) { chart_bar(b, 137, 200, 7); }, {}},
        {"bar outside the columns draws nothing",
         [](ChartBitmap& b) {
             // Bars count columns from 0, so the valid ones are 0 to 479 and these two calls miss
             // by one on either side.
             chart_bar(b, 3, 10, -1);
             chart_bar(b, 3, 10, 480);
         },
         {}},
        {"tick 12 replaces cell 1 of column x - 1",
         [](ChartBitmap& b) {
             // Row 12 is bit 0x10 of cell 1. The full cell shrinks to that one dot, since a tick
             // replaces where a point adds.
             b.column[6][1] = 0xFF;
             chart_tick(b, 12, 7);
         },
         {{6, 1, 0x10}}},
        {"tick at row 0 or less marks row 1",
         [](ChartBitmap& b) {
             chart_tick(b, 0, 7);
             chart_tick(b, -40, 9);
         },
         {{6, 0, 0x80}, {8, 0, 0x80}}},
        {"tick outside the bitmap draws nothing",
         [](ChartBitmap& b) {
             chart_tick(b, 137, 7);
             // A tick lands in column x - 1, so its x runs from 1 to 480: 0 and 481 are the first
             // values outside.
             chart_tick(b, 5, 0);
             chart_tick(b, 5, 481);
         },
         {}},
        {"point at row 1 draws nothing", [](ChartBitmap& b) { chart_point(b, 1, 7); }, {}},
        {"point at row 136", [](ChartBitmap& b) { chart_point(b, 136, 7); }, {{6, 16, 0x01}, {7, 16, 0x01}}},
        {"point adds to the dots there",
         [](ChartBitmap& b) {
             // Row 2 is 0x40. Added to the 0x80 already there it makes 0xC0 in column 7, while the
             // empty column 6 gets 0x40 alone: a point is two columns wide, x - 1 and x.
             b.column[7][0] = 0x80;
             chart_point(b, 2, 7);
         },
         {{6, 0, 0x40}, {7, 0, 0xC0}}},
        {"point at the edges keeps to the columns",
         [](ChartBitmap& b) {
             // With x at 0 the left half of the point falls off, and with x at 480 the right half
             // does, which leaves one dot in column 0 and one in column 479.
             chart_point(b, 9, 0);
             chart_point(b, 9, 480);
             chart_point(b, 137, 7);
         },
         {{0, 1, 0x80}, {479, 1, 0x80}}},
        {"dot adds one dot to one column",
         [](ChartBitmap& b) {
             chart_dot(b, 44, 7);
             chart_dot(b, 44, 480);
             chart_dot(b, 0, 7);
         },
         {{7, 5, 0x10}}},
    };
    for (const BitmapCase& c : cases) {
        SCOPED_TRACE(c.id);
        auto b = std::make_unique<ChartBitmap>();
        c.draw(*b);
        expect_only(*b, c.cells);
    }
    auto b = std::make_unique<ChartBitmap>();
    // Rows 1 to 136 fill every cell of column 5, so chart_clear has something to remove in each of
    // the 17.
    chart_bar(*b, 1, 136, 5);
    chart_clear(*b);
    expect_only(*b, {});
}

TEST(ChartBitmap, TwentyFourPinExpansionThinsNeighbouringDotsOnEvenColumns) {
    struct Case {
        uint16_t cell;
        std::array<uint8_t, 3> thin, plain;
    };
    // Each of the eight dots becomes three of the 24 pins, so 0xC0 gives six pins in a row,
    // 11111100 or 252. Thinning takes out the middle two, which leaves 11001100 or 204. The pairs
    // further down cross from one byte into the next: 0x60 goes from 31, 128 to 25, 128.
    const Case cases[] = {
        {0xC0, {204, 0, 0}, {252, 0, 0}}, {0x60, {25, 128, 0}, {31, 128, 0}}, {0x30, {3, 48, 0}, {3, 240, 0}},
        {0x18, {0, 102, 0}, {0, 126, 0}}, {0x0C, {0, 12, 192}, {0, 15, 192}}, {0x06, {0, 1, 152}, {0, 1, 248}},
        {0x03, {0, 0, 51}, {0, 0, 63}},
        // Not exactly two neighbouring dots: no thinning.
        {0xA0, {227, 128, 0}, {227, 128, 0}}, {0xE0, {255, 128, 0}, {255, 128, 0}}, {0x80, {224, 0, 0}, {224, 0, 0}},
        {0x00, {0, 0, 0}, {0, 0, 0}}, {0xFF, {255, 255, 255}, {255, 255, 255}},
        {0x1C0, {204, 0, 0}, {252, 0, 0}},  // only the low 8 bits are printed
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cell);
        EXPECT_EQ(p24_expand(c.cell, true), c.thin);
        EXPECT_EQ(p24_expand(c.cell, false), c.plain);
    }
}

TEST(ChartBitmap, HpdLabelsBreakAfterABlankOrSlashOnceFiveLong) {
    using L = std::array<std::string, 5>;
    // The blank counts towards the five: "DJIA " is just long enough to break, while "Dow " has
    // four and runs on to "Dow Jones ". Only graph 0 carries the value, with two decimals, in the
    // last piece.
    EXPECT_EQ(hpd_label(0, 10234.5f), (L{"DJIA ", "Dow Jones ", "Industrial ", "Average", "10234.50"}));
    EXPECT_EQ(hpd_label(1, 0), (L{"Advance/", "Decline ", "Oscillator", "", ""}));
    EXPECT_EQ(hpd_label(2, 0), (L{"Advance/", "Decline ", "Line", "", ""}));
    EXPECT_EQ(hpd_label(3, 0), (L{"Traders ", "Index ", "", "", ""}));
    EXPECT_EQ(hpd_label(4, 0), (L{"21 Day ", "Stochastic", "", "", ""}));
    EXPECT_EQ(hpd_label(5, 0), (L{"Volume ", "Accumulation ", "Percentage", "", ""}));
    EXPECT_EQ(hpd_label(6, 0), (L{"Accumulation ", "Distribution ", "Line", "", ""}));
    // A number past the last graph gives five empty pieces.
    EXPECT_EQ(hpd_label(7, 0), L{});
}

// The two bytes after the command are the column count, low byte first: 0xE0 + 256 x 0x01 = 480,
// one byte for each column.
std::string oth_band(const std::string& cells) { return esc("K") + "\xe0\x01" + cells; }

// The base line is the top dot of each column, with the first four columns blank. The ticks, four
// dots tall, are written last and stand ten columns apart, so start must be at least 4 to keep
// them out of the blank margin.
std::string axis_cells(int start) {
    std::string cells(480, '\x80');
    for (int x = 0; x < 4; ++x) cells[static_cast<size_t>(x)] = 0;
    for (int x = start; x < 480; x += 10) cells[static_cast<size_t>(x)] = '\xf0';
    return cells;
}

TEST(PrintChart, OtherCodesPrintAsEightPinBandsWithTheLeftAxis) {
    PrinterCapture cap("XYZ");
    auto b = std::make_unique<ChartBitmap>();
    b->column[100][0] = 0x1AB;  // the high byte is not printed
    int section_counter = 0;
    print_chart(*b, a_wednesday, 11, 0, section_counter);
    std::string want;
    for (int r = 0; r < 11; ++r) {
        std::string cells(480, '\0');
        // The left axis is not in the bitmap; print_chart adds it. One dot at the top of each band
        // in columns 0 to 2 makes a dotted mark, and the full column 3 makes a solid line.
        cells[0] = cells[1] = cells[2] = '\x80';
        cells[3] = '\xff';
        if (r == 0) cells[100] = '\xab';
        want += oth_band(cells) + "\r\n";
    }
    want += oth_band(axis_cells(10)) + "\r\n";
    EXPECT_EQ(cap.bytes(), want);
    EXPECT_EQ(section_counter, 0);  // counts HP graphs only
}

TEST(PrintChart, TwentyFourPinBandsThinEvenColumnsOnlyAndTheAxisNot) {
    PrinterCapture cap("P24");
    auto b = std::make_unique<ChartBitmap>();
    b->column[10][0] = 0xC0;
    b->column[11][0] = 0xC0;
    int section_counter = 0;
    print_chart(*b, a_wednesday, 1, 0, section_counter);
    const std::string got = cap.bytes();
    const std::string head = esc("*") + " \xe0\x01";
    // The head is five bytes long and three bytes follow for each column, so column x starts at 5
    // + 3 * x and the band's data is 1440 bytes.
    ASSERT_EQ(got.substr(0, 5), head);
    // The same pair of dots is thinned in column 10 and left whole in column 11. The length is
    // given because the string holds zero bytes, where a plain literal would stop.
    EXPECT_EQ(got.substr(5 + 3 * 10, 6), std::string("\xcc\0\0\xfc\0\0", 6));
    // Columns 0 to 2 hold the axis dot 0x80 (one dot), column 3 the full 0xFF.
    EXPECT_EQ(got.substr(5, 12), std::string("\xe0\0\0\xe0\0\0\xe0\0\0\xff\xff\xff", 12));
    EXPECT_EQ(got.substr(5 + 1440, 2), "\r\n");
    // The literal is split before the A because a hex escape takes in every hex digit that
    // follows, and A is one.
    std::string axis = esc("3") + "\x03\r\n" + std::string("\x0f\r\x1b" "A\x06\r") + head;
    for (char c : axis_cells(10)) {
        const auto t = p24_expand(static_cast<uint8_t>(c), false);
        axis += std::string(reinterpret_cast<const char*>(t.data()), 3);
    }
    axis += "\r\n";
    EXPECT_EQ(got.substr(5 + 1440 + 2), axis);
}

// One dot row for an HP printer: cursor to column 15, 75 dots an inch, start raster, 60 bytes of
// data, end raster. The 60 bytes are the 480 columns at eight to a byte.
std::string raster_row(const std::string& sixty) {
    return esc("&a15C") + esc("*t75R") + esc("*r1A") + esc("*b60W") + sixty + esc("*rB");
}

TEST(PrintChart, HpPrintersGetARasterTransferForEachDotRow) {
    PrinterCapture cap("HPL");
    auto b = std::make_unique<ChartBitmap>();
    // 0x41 is the second and the eighth dot from the top. The bitmap is stored by column and the
    // raster goes out by row, so these dots must turn up in transfers 1 and 7, in the last bit of
    // byte 59.
    b->column[479][0] = 0x41;
    int section_counter = 2;
    print_chart(*b, a_wednesday, 1, 0, section_counter);
    const std::string got = cap.bytes();
    std::string row0(60, '\0'), row1(60, '\0'), row7(60, '\0');
    row0[0] = '\xf0';                 // columns 0 to 3: the dotted and the solid axis
    row1[0] = '\x10';                 // column 3 alone below the top dot
    row1[59] = '\x01';                // column 479 in bit 0 of the last byte
    row7[0] = '\x10';
    row7[59] = '\x01';
    std::string want = raster_row(row0) + raster_row(row1);
    for (int k = 2; k < 7; ++k) want += raster_row(std::string(1, '\x10') + std::string(59, '\0'));
    want += raster_row(row7);
    ASSERT_GE(got.size(), want.size());
    EXPECT_EQ(got.substr(0, want.size()), want);
    EXPECT_EQ(section_counter, 3);
    EXPECT_EQ(got.size(), want.size() * 2);  // then the date axis: one band, no line feed
}

TEST(PrintChart, HpdLabelsGoOutOnEveryLabelBandEvenWhenEmpty) {
    PrinterCapture cap("HPD");
    auto b = std::make_unique<ChartBitmap>();
    int section_counter = 3;  // "Traders Index "
    print_chart(*b, a_wednesday, 11, 0, section_counter);
    const std::string got = cap.bytes();
    const std::string band = raster_row(std::string(1, '\xf0') + std::string(59, '\0'));
    // The label is printed one text row down, and the cursor then goes back up so that the rasters
    // carry on where they were.
    const auto label = [](const char* column, const std::string& text) {
        return esc(column) + esc("&a+1R") + text + esc("&a-1R");
    };
    // Band r's label comes before its rasters: after r bands of 8 transfers each.
    const size_t transfer = band.size();
    size_t at = 0;
    const std::vector<std::string> labels = {label("&a3C", "Traders "), label("&a4C", "Index "), label("&a0C", ""),
                                             label("&a0C", ""), label("&a0C", "")};
    for (int r = 0; r < 11; ++r) {
        // Bands 2, 4, 6, 8 and 10 take labels 0 to 4, by r / 2 - 1.
        if (r >= 2 && r % 2 == 0) {
            const std::string& l = labels[static_cast<size_t>(r / 2 - 1)];
            EXPECT_EQ(got.substr(at, l.size()), l) << "band " << r;
            at += l.size();
        }
        at += 8 * transfer;
    }
    // The eight transfers left over are the date axis.
    EXPECT_EQ(got.size(), at + 8 * transfer);
}

TEST(DateAxis, TheFirstTickFollowsTheWeekdayOfTheFirstDay) {
    struct Case {
        const char* id;
        int16_t day;
        int start;
    };
    // From Tuesday to Friday the first tick moves two columns left a day: 12, 10, 8, 6. Monday,
    // Saturday and a holiday start at 4.
    const Case cases[] = {
        {"Wednesday", a_wednesday, 10}, {"Tuesday", a_wednesday - 1, 12}, {"Thursday", a_wednesday + 1, 8},
        {"Friday", a_wednesday + 2, 6},  {"Saturday", a_wednesday + 3, 4}, {"Monday", a_wednesday - 2, 4},
        {"a holiday on a Wednesday", a_wednesday, 4},
    };
    const HolidayTable saved = program().parameters.holidays;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // The word "holiday" in the id is what puts the day in the table, so renaming that case
        // would change what it tests. The table belongs to the whole program and is put back after
        // each case.
        if (std::string(c.id).find("holiday") != std::string::npos) program().parameters.holidays.day[7] = c.day;
        PrinterCapture cap("OTH");
        print_date_axis(c.day);
        EXPECT_EQ(cap.bytes(), oth_band(axis_cells(c.start)) + "\r\n");
        program().parameters.holidays = saved;
    }
}

TEST(MonthLetters, ColumnsAreRealArithmeticAndAMonthIsSkippedForFifteenDays) {
    // The format has to be set before the first date_to_day, which parses the month/day/year
    // strings below.
    std::snprintf(program().date_format, sizeof program().date_format, "MDY/");
    std::vector<int16_t> dates(264, date_to_day("01/05/26"));
    // Days 0 to 39 stay in January, which gets no letter because its start is not seen. The look
    // finds February on day 40 and skips 15 days, 41 to 55, and so passes over March's start on
    // day 45.
    for (size_t r = 40; r < 264; ++r) dates[r] = date_to_day("02/02/26");
    // March starts within 15 days of February: its letter goes where the look resumes,
    // on day 56.
    for (size_t r = 45; r < 264; ++r) dates[r] = date_to_day("03/02/26");
    for (size_t r = 100; r < 264; ++r) dates[r] = date_to_day("04/01/26");
    dates[262] = date_to_day("05/01/26");
    dates[263] = date_to_day("06/01/26");  // day 263 is never looked at
    struct Case {
        const char* code;
        std::string before, after;
        // The expected columns fit s = 4 + 2 x (day - 24). February on day 40 has s = 36: 36 / 60
        // x 7.666 is 4.6, cut to 4, and 36 / 60 x 17.1 is 10.26, cut to 10. May on day 262 has s =
        // 480, which gives 61 on the HP printers and 136 on the others, held to 131, the last
        // place in the line.
        int feb, mar, apr, may;  // s / 60 x 7.666 or x 17.1, truncated once, at most 131
    };
    const Case cases[] = {
        {"HPL", esc("="), "\r", 4, 8, 19, 61},
        {"HPD", esc("=") + " ", "\r", 4, 8, 19, 61},
        {"P24", "", "\r\n\r\n", 10, 19, 44, 131},
        {"OTH", "", "\r\n", 10, 19, 44, 131},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        PrinterCapture cap(c.code);
        print_month_letters(dates[24], dates);
        std::string line(132, ' ');
        line[static_cast<size_t>(c.feb)] = 'F';
        line[static_cast<size_t>(c.mar)] = 'M';
        line[static_cast<size_t>(c.apr)] = 'A';
        line[static_cast<size_t>(c.may)] = 'M';
        // June's letter would show up here as a J, since the line is compared whole.
        EXPECT_EQ(cap.bytes(), c.before + line + c.after);
    }
}

}  // namespace
