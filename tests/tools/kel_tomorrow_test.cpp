// kel tomorrow: each cell is the day the construction rules make, rated as kel analyse
// rates it once kel import has appended it; a rule built to sit on its edge shows its
// threshold between the right two cells; the history is only read; the output is the
// same for any number of workers.  The construction rules' pieces are checked on their
// own, row by row.
#include "common/program_settings.h"
#include "common/files/system_parameters.h"
#include "tests/common/files/history_fixture.h"
#include "tests/support/test_support.h"
#include "tests/tools/json_reader.h"
#include "tests/tools/kel_fixture.h"
#include "timing/engine/rating.h"
#include "tools/kel/kel_dates.h"
#include "tools/kel/kel_tomorrow.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <sstream>

namespace {

// [SECTION] The construction rules, one piece at a time

// Field places of a StoredDay.
enum : size_t { adv, dec, unch, highs, lows, adv_vol, dec_vol, unch_vol, djia_h, djia_l, djia_c };

// Builds an end date whose three indexes share one high, low and close, so a single expected price
// triple serves for all of them. Prices are in hundredths: 10100 is 101.00. Unchanged issues, new
// highs, new lows and unchanged volume get fixed figures, because the tests expect those to come
// through untouched.
StoredDay end_day(int advances, int declines, int adv_volume, int dec_volume, int high, int low, int close) {
    StoredDay d{};
    d[adv] = advances;
    d[dec] = declines;
    d[unch] = 300;
    d[highs] = 40;
    d[lows] = 20;
    d[adv_vol] = adv_volume;
    d[dec_vol] = dec_volume;
    d[unch_vol] = 20000;
    // The named price places cover the first index; the other two follow as further high, low,
    // close triples, hence the step of 3.
    for (size_t index = 0; index < 3; ++index) {
        d[djia_h + 3 * index] = high;
        d[djia_l + 3 * index] = low;
        d[djia_c + 3 * index] = close;
    }
    return d;
}

// Takes cell_day through its rounding and clamping one rule per row. The ordinary day: 1800 + 1200
// = 3000 issues and net advances of 152 give (3000 + 152) / 2 = 1576 advances, leaving 1424
// declines. The 1000000 shares split in the same ratio: 1000000 * 1576 / 3000 = 525333.3, so
// 525333 advancing and the remaining 474667 declining.
TEST(TomorrowCellDay, FollowsTheConstructionRules) {
    struct Case {
        const char* what;
        StoredDay end;
        int net, move;                       // net advances; move in hundredths of a percent
        int advances, declines, adv_volume, dec_volume, high, low, close;
    };
    // Advances are floored: (3001 - 1404) / 2 = 798.5 gives 798, and the declines take the odd
    // issue, 2203. Prices keep the end date's distances: a fall from 10000 to 9950 leaves the high
    // at 10000 + 100 and puts the low at 9950 - 50 = 9900, while a rise to 10300 puts the high at
    // 10400 and leaves the low at 9950. A half cent goes up: 100 * 1.005 = 100.5 becomes 101, and
    // 99.5 becomes 100.
    const Case cases[] = {
        {"an ordinary day", end_day(1800, 1200, 600000, 400000, 10100, 9950, 10000), 152, 0,
         1576, 1424, 525333, 474667, 10100, 9950, 10000},
        {"an odd sum rounds A down", end_day(1800, 1201, 600000, 400000, 10100, 9950, 10000), -1404, 0,
         798, 2203, 265911, 734089, 10100, 9950, 10000},
        {"net advances below -S leave no advances", end_day(1800, 1200, 600000, 400000, 10100, 9950, 10000), -5000, 0,
         0, 3000, 0, 1000000, 10100, 9950, 10000},
        {"net advances above S leave no declines", end_day(1800, 1200, 600000, 400000, 10100, 9950, 10000), 5000, 0,
         3000, 0, 1000000, 0, 10100, 9950, 10000},
        {"no issues split the volume in half, rounded up", end_day(0, 0, 600, 401, 10100, 9950, 10000), 100, 0,
         0, 0, 501, 500, 10100, 9950, 10000},
        {"a volume on its half rounds away from zero", end_day(1, 1, 2, 1, 10100, 9950, 10000), 0, 0,
         1, 1, 2, 1, 10100, 9950, 10000},
        {"a fall keeps the old close as the high's base", end_day(1800, 1200, 600000, 400000, 10100, 9950, 10000), 152,
         -50, 1576, 1424, 525333, 474667, 10100, 9900, 9950},
        {"a rise keeps the old close as the low's base", end_day(1800, 1200, 600000, 400000, 10100, 9950, 10000), 152,
         300, 1576, 1424, 525333, 474667, 10400, 9950, 10300},
        {"a close on half a cent rounds away from zero", end_day(10, 10, 100, 100, 120, 90, 100), 0, 50,
         10, 10, 100, 100, 121, 90, 101},
        {"and so does a fall onto half a cent", end_day(10, 10, 100, 100, 120, 90, 100), 0, -50,
         10, 10, 100, 100, 120, 90, 100},
        // Above 131072 a single-precision price no longer tells cents apart: the day is
        // made from the file's hundredths themselves.
        {"a price past single precision's cents", end_day(10, 10, 100, 100, 15000101, 14999901, 15000001), 0, 100,
         10, 10, 100, 100, 15150101, 14999901, 15150001},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const StoredDay d = cell_day(c.end, c.net, c.move);
        EXPECT_EQ(d[adv], c.advances);
        EXPECT_EQ(d[dec], c.declines);
        EXPECT_EQ(d[adv_vol], c.adv_volume);
        EXPECT_EQ(d[dec_vol], c.dec_volume);
        // One move applies to all three indexes, so each must show the same result.
        for (size_t index = 0; index < 3; ++index) {
            EXPECT_EQ(d[djia_h + 3 * index], c.high) << "index " << index;
            EXPECT_EQ(d[djia_l + 3 * index], c.low) << "index " << index;
            EXPECT_EQ(d[djia_c + 3 * index], c.close) << "index " << index;
        }
        // What the end date gives unchanged.
        for (const size_t f : {unch, highs, lows, unch_vol}) EXPECT_EQ(d[f], c.end[f]) << "field " << f;
        // An empty text means that the day can be stored; the next test covers the days for which
        // it is not empty.
        EXPECT_EQ(stored_day_problem(d), "");
    }
}

// cell_day still returns a day when a figure leaves the storable range; stored_day_problem is what
// reports it. The low: 10000 falls 3% to 9700, less the old distance of 9900, is -200, shown as
// -2.00. The high: 16700000 * 1.01 = 16867000, plus 77215, is 16944215. The advances: (60000 +
// 10000) / 2 = 35000. The volume: net advances equal to all 20 issues put the whole 33554430 on
// the advancing side.
TEST(TomorrowCellDay, AFigureTheFileCannotHoldIsNamed) {
    struct Case {
        const char* what;
        StoredDay end;
        int net, move;
        const char* problem;
    };
    const Case cases[] = {
        {"a low below zero", end_day(10, 10, 100, 100, 10100, 100, 10000), 0, -300, "djia_low -2.00"},
        {"a high past the largest price", end_day(10, 10, 100, 100, 16777215, 16000000, 16700000), 0, 100,
         "djia_high 169442.15"},
        {"more advances than a count holds", end_day(30000, 30000, 100, 100, 120, 90, 100), 10000, 0,
         "advances 35000"},
        {"more volume than the file holds", end_day(10, 10, 16777215, 16777215, 120, 90, 100), 20, 0,
         "adv_volume 33554430"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Searching backwards from position 0 can match only at the start, so the text must begin
        // with the field and its value, while whatever follows is left open.
        EXPECT_EQ(stored_day_problem(cell_day(c.end, c.net, c.move)).rfind(c.problem, 0), 0u)
            << stored_day_problem(cell_day(c.end, c.net, c.move));
    }
}

// The position is zero-based in a sorted list of n values: p percent of n - 1, plus a half,
// rounded down. For the 25th of 346 that is 86.25 + 0.5, so 86; for the 50th, 172.5 + 0.5, so 173.
// A list of one gives position 0, and the 90th of two gives 1, the last valid place.
TEST(TomorrowPercentiles, ThePositionRoundsHalfUp) {
    struct Case {
        int p, n, k;
    };
    constexpr Case cases[] = {
        {10, 346, 35}, {25, 346, 86}, {50, 346, 173}, {75, 346, 259}, {90, 346, 311},  // 34.5 + 0.5 is 35
        {50, 1, 0},    {10, 2, 0},    {50, 2, 1},     {90, 2, 1},     {25, 3, 1},    {75, 5, 3},
    };
    for (const Case& c : cases) EXPECT_EQ(percentile_position(c.p, c.n), c.k) << c.p << "th of " << c.n;
}

// A change is a pair of neighbouring cells of which one fired and the other did not, named by its
// lower place. Distance counts from the centre to the nearer cell of the pair. In 011000001 with
// centre 4 the pair 2-3 is one step away and the pair 7-8 three, so 2 wins over 7, and the pair
// 0-1 is farther still.
TEST(TomorrowThresholds, TheChangeNearestTheCentreCell) {
    struct Case {
        const char* line;  // '1' fired
        int centre;
        int first;         // -1: no change
    };
    constexpr Case cases[] = {
        {"000011111", 4, 3},
        {"111100000", 4, 3},
        {"000000000", 4, -1},
        {"111111111", 4, -1},
        {"100000000", 4, 0},
        {"110000011", 4, 6},  // two steps either way: the side of the larger values
        {"000010000", 4, 4},  // the centre alone: both pairs touch it, the larger side wins
        {"011000001", 4, 2},  // one step down against three up
        {"00111", 2, 1},
        {"00011", 2, 2},
        {"10", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        std::vector<bool> line;
        for (const char* p = c.line; *p != '\0'; ++p) line.push_back(*p == '1');
        const auto change = nearest_change(line, c.centre);
        if (c.first < 0) {
            EXPECT_FALSE(change.has_value());
        } else {
            ASSERT_TRUE(change.has_value());
            // The two places are always adjacent, so the lower one settles the pair.
            EXPECT_EQ(*change, std::pair(c.first, c.first + 1));
        }
    }
}

// parse_moves turns percents into hundredths of a percent and sorts them: +1.25,0,-0.05 becomes
// -5, 0, 125. A list needs 0, may not name a value twice however it is written (1 and 1.00, 0 and
// -0), and holds at most 21 moves; the last row has 22. Both limits, -50 and 50, are accepted
// themselves.
TEST(TomorrowMoves, ListsAreReadAndRefused) {
    struct Case {
        const char* text;
        // An empty list can stand for a refusal because an accepted one contains at least the 0.
        std::vector<int> moves;  // empty: refused
        const char* why = "";
    };
    const Case cases[] = {
        {"-3,-2,-1,-0.5,0,0.5,1,2,3", {-300, -200, -100, -50, 0, 50, 100, 200, 300}},
        {"0", {0}},
        {"+1.25,0,-0.05", {-5, 0, 125}},
        {"50,-50,0,-0", {}, "names 0% twice"},
        {"50,-50,0", {-5000, 0, 5000}},
        {"1,2", {}, "must include 0"},
        {"", {}, "'' is not a move"},
        {"0,,1", {}, "'' is not a move"},
        {"0,0.333", {}, "'0.333' is not a move"},
        {"0,51", {}, "'51' is not a move"},
        {"0,-50.01", {}, "'-50.01' is not a move"},
        {"0,99999999999999999999", {}, "is not a move"},
        {"0,1,1.00", {}, "names +1% twice"},
        {"0,1e1", {}, "'1e1' is not a move"},
        {"0, 1", {}, "' 1' is not a move"},
        {"0,.5", {}, "'.5' is not a move"},
        {"0,5.", {}, "'5.' is not a move"},
        {"0,++1", {}, "'++1' is not a move"},
        {"0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21", {}, "more than 21 moves"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<int> moves;
        std::string why;
        const bool read = parse_moves(c.text, &moves, &why);
        EXPECT_EQ(read, !c.moves.empty());
        // The moves are compared only after a successful read, the reason only after a refusal; a
        // row that is wrongly accepted or refused already fails at the check before.
        if (read) EXPECT_EQ(moves, c.moves);
        else EXPECT_NE(why.find(c.why), std::string::npos) << why;
    }
    // The two ways of writing a move: the number drops trailing zeros of the fraction (110 is 1.1)
    // but keeps a leading one (5 is 0.05); the label adds the percent sign, and a plus for a rise
    // but not for 0.
    struct Text {
        int move;
        const char* number;
        const char* label;
    };
    constexpr Text texts[] = {{-300, "-3", "-3%"},      {-50, "-0.5", "-0.5%"},  {0, "0", "0%"},
                              {125, "1.25", "+1.25%"}, {5, "0.05", "+0.05%"}, {110, "1.1", "+1.1%"}};
    for (const Text& t : texts) {
        EXPECT_EQ(move_number(t.move), t.number);
        EXPECT_EQ(move_label(t.move), t.label);
    }
}

// The first two checks run with an empty table, so only the weekend is skipped, from Friday to
// Monday. With the Thursday and the Monday entered as holidays, the same two starting days lead to
// Friday and, across the weekend and the holiday together, to Tuesday.
TEST(TomorrowDate, TheNextWeekdayThatIsNoHoliday) {
    HolidayTable holidays;
    int16_t thursday = 0, friday = 0, monday = 0, tuesday = 0, last = 0;
    day_of_date(2026, 11, 26, &thursday);
    day_of_date(2026, 11, 27, &friday);
    day_of_date(2026, 11, 30, &monday);
    day_of_date(2026, 12, 1, &tuesday);
    day_of_date(2069, 9, 16, &last);  // a Monday, the last day a date can name
    EXPECT_EQ(trading_day_after(static_cast<int16_t>(thursday - 1), holidays), thursday);
    EXPECT_EQ(trading_day_after(friday, holidays), monday);
    holidays.day[0] = thursday;
    holidays.day[1] = monday;
    EXPECT_EQ(trading_day_after(static_cast<int16_t>(thursday - 1), holidays), friday);
    EXPECT_EQ(trading_day_after(friday, holidays), tuesday);
    // The result is wider than the 16-bit days passed in: past the last day that can be stored it
    // goes on above 32767 instead of wrapping to a negative day, so a caller can tell that no date
    // is left.
    EXPECT_GT(trading_day_after(last, holidays), 32767);
}

// [SECTION] The whole command

struct KelTomorrowTest : KelCommandTest {
    // Rounds to the nearest integer instead of cutting off, so a whole figure that a double holds
    // slightly low does not lose one.
    static int number(const Json& v) { return static_cast<int>(std::lround(v.as_double())); }
    static std::vector<int> numbers(const Json& v) {
        std::vector<int> out;
        for (const Json& item : v.items) out.push_back(number(item));
        return out;
    }
    // Finds a cell by its move in percent and its percentile, or gives null. The exact comparison
    // of doubles works because the moves used here are whole or half percents, which binary holds
    // exactly. The pointer leads into the grid, which must outlive it.
    static const Json* cell_of(const Json& grid, double move, int percentile) {
        for (const Json& c : grid.find("cells")->items)
            if (c.find("move")->as_double() == move && number(*c.find("percentile")) == percentile) return &c;
        return nullptr;
    }
};

// Empty parts between separators are kept, so the columns stay aligned with the header, but a
// separator at the very end adds no empty part.
std::vector<std::string> split(const std::string& line, char separator) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(line);
    while (std::getline(in, part, separator)) parts.push_back(part);
    return parts;
}

// A price of the export ("40294.22") in hundredths, and back.
long long cents_of(const std::string& text) {
    // Works on the digits, without a floating-point step: 40294.22 is 40294 * 100 + 22 = 4029422.
    // The text must have a point with exactly two digits after it.
    const size_t point = text.find('.');
    return std::stoll(text.substr(0, point)) * 100 + std::stoll(text.substr(point + 1));
}
std::string price_text(long long cents) {
    char text[32];
    // The padding to two digits matters for small cents: 4029405 must be written 40294.05, not
    // 40294.5. Cents must not be negative, or the remainder would bring its own minus sign.
    std::snprintf(text, sizeof text, "%lld.%02lld", cents / 100, cents % 100);
    return text;
}

// The day a cell stands for, made from the export's last row as the construction rules
// say, written as a row for kel import.
std::string cell_row(const std::vector<std::string>& header, const std::vector<std::string>& end, const std::string& date,
                     int net, double move) {
    // Starts from the end date's whole row, keyed by column name, so columns not recomputed below
    // go into the new day as they are. The row must have a value for each header column.
    std::map<std::string, std::string> v;
    for (size_t n = 0; n < header.size(); ++n) v[header[n]] = end[n];
    // Every figure is far below 2^53: the doubles hold them exactly.
    const double s = std::stod(v["advances"]) + std::stod(v["declines"]);
    // Unchanged volume is not part of the sum that is divided again.
    const double t = std::stod(v["adv_volume"]) + std::stod(v["dec_volume"]);
    // Works out the expected day without calling cell_day, so the comparison rests on a second
    // calculation. The floor comes before the clamp: an odd sum rounds down, then net advances
    // beyond the number of issues stop at none or all of them.
    const double a = std::clamp(std::floor((s + net) / 2), 0.0, s);
    // Without advancing or declining issues the ratio would divide by zero, so the volume is
    // halved instead.
    const double adv_volume = s == 0 ? std::round(t / 2) : std::round(t * a / s);
    const auto whole = [](double x) { return std::to_string(std::llround(x)); };
    v["advances"] = whole(a);
    v["declines"] = whole(s - a);
    v["adv_volume"] = whole(adv_volume);
    // The declining side is the remainder, not a rounding of its own, so the two volumes still add
    // up to the old total.
    v["dec_volume"] = whole(t - adv_volume);
    for (const char* index : {"djia", "nyse", "sp"}) {
        const std::string name(index);
        const long long h = cents_of(v[name + "_high"]), l = cents_of(v[name + "_low"]), c = cents_of(v[name + "_close"]);
        // Exact for moves in halves of a percent: c (100 + m) is a whole number of cents.
        const long long moved = std::llround(static_cast<double>(c) * (100.0 + move) / 100.0);
        // The high keeps its old distance above the larger of the old and the moved close, the low
        // its distance below the smaller. With a close of 100.00, a high of 101.00 and a move of
        // +3%, the new high is 103.00 + 1.00 = 104.00.
        v[name + "_high"] = price_text(std::max(c, moved) + (h - c));
        v[name + "_low"] = price_text(std::min(c, moved) - (c - l));
        v[name + "_close"] = price_text(moved);
    }
    v["date"] = date;
    std::string row;
    // An empty row marks the first column, which gets no comma before it. That holds because the
    // first column is the date, which is never empty.
    for (const std::string& column : header) row += (row.empty() ? "" : ",") + v[column];
    return row;
}

// Compares two routes to the same ratings: the grid's cell, and the day written as a CSV row,
// imported into a copy of the history and analysed there. The breadth levels are recomputed from
// the analysed window as well, so a wrong percentile shows apart from a wrong rating.
TEST_F(KelTomorrowTest, TheCentreAndCornerCellsAreRatedAsTheDayKelImportAppends) {
    demo();
    // The end date's figures, and the net advances of the days with data among its 346.
    const std::vector<std::string> exported = lines_of(kel({"export", "--data", "data"}).out);
    ASSERT_GT(exported.size(), 2u);
    const std::vector<std::string> header = split(exported.front(), ',');
    const std::vector<std::string> last = split(exported.back(), ',');
    ASSERT_EQ(last[0], "2026-12-21");
    const RunResult window = kel({"analyse", "--data", "data", "--end", "2026-12-21", "--json"});
    ASSERT_EQ(window.status, 0) << window.err;
    // The history is copied out of the parsed document, because that document is a temporary that
    // ends with this statement.
    const Json history = *json_of(window.out).find("history");
    std::vector<int> nets;
    for (size_t i = 0; i < 346; ++i)
        if (history.find("djia_close")->items[i].as_double() > 0)
            nets.push_back(number(history.find("advances")->items[i]) - number(history.find("declines")->items[i]));
    // The percentile is a place in ascending order, so the sort must come before the lookup below.
    std::sort(nets.begin(), nets.end());
    std::map<int, int> level;  // percentile: net advances
    for (const int p : {10, 25, 50, 75, 90})
        level[p] = nets[static_cast<size_t>(std::floor(p / 100.0 * static_cast<double>(nets.size() - 1) + 0.5))];

    // The two commands name an index differently: tomorrow takes a word, analyse a number, with 0
    // for nyse, 1 for sp and 2 for djia.
    struct Case {
        const char* what;
        const char* index;
        int analyse_index;
        double move;
        int percentile;
    };
    const Case cases[] = {
        {"the centre cell", "djia", 2, 0, 50},
        {"the corner of the falls and the weakest breadth", "sp", 1, -3, 10},
        {"the corner of the rises and the strongest breadth", "nyse", 0, 3, 90},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RunResult r = kel({"tomorrow", "--data", "data", "--json", "--index", c.index});
        ASSERT_EQ(r.status, 0) << r.err;
        const Json grid = json_of(r.out);
        EXPECT_EQ(grid.find("date")->text, "2026-12-22");  // the Tuesday after the last day
        // Checks all the breadth rows in each case, not just the one whose cell is compared.
        for (const Json& b : grid.find("breadth")->items)
            EXPECT_EQ(number(*b.find("net_advances")), level[number(*b.find("percentile"))]);
        const Json* cell = cell_of(grid, c.move, c.percentile);
        ASSERT_NE(cell, nullptr);

        // The same day appended by kel import to a copy, and analysed by kel analyse.
        const std::string copy = dir.file("copy");
        // Each case starts from a fresh copy; otherwise the day imported by the case before would
        // still be in it.
        std::filesystem::remove_all(copy);
        std::filesystem::create_directory(copy);
        std::filesystem::copy_file(dir.file("data/KEL.HST"), copy + "/KEL.HST");
        // The header line comes from the export itself, so the column order of the row and of the
        // file agree.
        write_file(dir.file("day.csv"),
                   exported.front() + "\n" + cell_row(header, last, "2026-12-22", level[c.percentile], c.move) + "\n");
        const RunResult imported = kel({"import", "--data", "copy", "day.csv"});
        ASSERT_EQ(imported.status, 0) << imported.err;
        const RunResult a = kel({"analyse", "--data", "copy", "--end", "2026-12-22", "--index",
                                 std::to_string(c.analyse_index), "--json"});
        ASSERT_EQ(a.status, 0) << a.err;
        const Json analysis = json_of(a.out);
        int16_t tomorrow = 0;
        day_of_date(2026, 12, 22, &tomorrow);
        // Makes sure the analysis really ends on the imported day before its last rating is
        // compared.
        EXPECT_EQ(number(analysis.find("history")->find("day_date")->items.back()), tomorrow);
        const Json& rating = analysis.find("ratings")->items.back();
        ASSERT_EQ(number(*rating.find("day")), 165);
        // The analysis gives the rating as a fraction of its own precision and the grid as a whole
        // percent, so it goes through shown_percent first; comparing the raw values would fail on
        // rounding alone.
        EXPECT_EQ(number(*cell->find("up")), shown_percent(rating.find("up")->as_float()));
        EXPECT_EQ(number(*cell->find("down")), shown_percent(rating.find("down")->as_float()));
        EXPECT_EQ(numbers(*cell->find("fired")), numbers(*rating.find("fired")));
    }
}

// A steady market that starts a strong rise 30 days before its end, with its volume
// growing: rule 1 (a three-day run of closes while the volume average rises, message 121
// in a strong up trend) fires tomorrow for every close at or above today's and for none
// below it.  Its threshold lies between -0.5% and 0%.
TEST_F(KelTomorrowTest, ARuleOnItsEdgeShowsItsThresholdBetweenTheRightCells) {
    int16_t first = 0;
    day_of_date(2024, 1, 1, &first);
    HistoryImage image(first, first, -1);
    int16_t day = first;
    double close = 30000;
    constexpr int days = 400, rising = 30;
    for (int n = 1; n <= days; ++n) {
        // Steps to the next weekday. The step comes first, so the first record lies on the day
        // after the starting date, and no record falls on a weekend.
        do ++day;
        while (is_weekend(day));
        // For 370 days the close repeats a four-day pattern within 1% of 30000: 30000 * (1 - 0.01)
        // = 29700 when n is a multiple of 4, then up to 30300. Day 370 stands at 30100; from there
        // each close is 0.4% above the one before, which ends near 33900 after 30 days.
        close = n <= days - rising ? 30000 * (1 + 0.01 * (n % 4 - 1.5) / 1.5) : close * 1.004;
        DayRecord r = market_day(static_cast<float>(close));
        r.djia_high = hundredths(close * 1.004);
        r.djia_low = hundredths(close * 0.995);
        // The remainder is taken before the sum, so advances run from 1500 to 2199 and, with
        // declines as the rest of 3000, never fall below them. Day 1 has 1537 and 1463.
        r.advances = static_cast<int16_t>(1500 + n * 37 % 700);
        r.declines = static_cast<int16_t>(3000 - r.advances);
        const int volume = 800000 + 1000 * n;
        // Splits the volume in the ratio of the issues: on day 1, 801000 / 3000 * 1537 = 410379
        // advancing, and the rest, 390621, declining. The total grows by 1000 a day whatever the
        // split.
        r.adv_volume = static_cast<int32_t>(std::lround(volume / 3000.0 * r.advances));
        r.dec_volume = volume - r.adv_volume;
        image.put(day, r);
        // The image's last date follows each record, so after the loop it names the final day.
        image.last_date = day;
    }
    image.write(dir.file("data/KEL.HST"));

    const RunResult r = kel({"tomorrow", "--data", "data", "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    const Json grid = json_of(r.out);
    const Json* rule = nullptr;
    for (const Json& item : grid.find("rules")->items)
        if (number(*item.find("message")) == 121) rule = &item;
    ASSERT_NE(rule, nullptr) << r.out;
    // A threshold is an array of the two neighbouring cells; null means that the line has no
    // change.
    ASSERT_EQ(rule->find("by_move")->kind, Json::array);
    EXPECT_EQ(rule->find("by_move")->items[0].as_double(), -0.5);
    EXPECT_EQ(rule->find("by_move")->items[1].as_double(), 0);
    EXPECT_EQ(rule->find("by_breadth")->kind, Json::null);  // at an unchanged close it fires on every row
    for (const Json& c : grid.find("cells")->items) {
        const std::vector<int> fired = numbers(*c.find("fired"));
        // Holds in both directions over the whole grid: the message must be there at 0% and above,
        // and missing below, in each breadth row.
        EXPECT_EQ(std::count(fired.begin(), fired.end(), 121) == 1, c.find("move")->as_double() >= 0)
            << c.find("move")->text << " at the " << c.find("percentile")->text << "th percentile";
    }
    const RunResult table = kel({"tomorrow", "--data", "data"});
    ASSERT_EQ(table.status, 0) << table.err;
    EXPECT_NE(table.out.find("  121  by move, at the median breadth:     between -0.5% (not fired) and 0% (fired)\n"
                             "       by breadth, at an unchanged close: fired in every cell\n"),
              std::string::npos)
        << table.out;
}

// The table and the document tell one story: the same ratings cell by cell, every rule
// that changes within the grid listed, each pair of cells neighbours that differ, and
// a line without a pair the same all along.
TEST_F(KelTomorrowTest, TheTableAndTheDocumentAgree) {
    demo();
    const RunResult t = kel({"tomorrow", "--data", "data"});
    const RunResult j = kel({"tomorrow", "--data", "data", "--json"});
    ASSERT_EQ(t.status, 0) << t.err;
    ASSERT_EQ(j.status, 0) << j.err;
    const Json grid = json_of(j.out);
    std::vector<std::string> keys;
    // Collects the keys in document order, so the comparison fixes their order as well as their
    // names.
    for (const auto& [key, value] : grid.members) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"date", "moves", "breadth", "cells", "rules", "sentences"}));
    const std::vector<double> moves = {-3, -2, -1, -0.5, 0, 0.5, 1, 2, 3};
    const std::vector<int> percentiles = {10, 25, 50, 75, 90};
    ASSERT_EQ(grid.find("moves")->items.size(), moves.size());
    for (size_t m = 0; m < moves.size(); ++m) EXPECT_EQ(grid.find("moves")->items[m].as_double(), moves[m]);
    ASSERT_EQ(grid.find("cells")->items.size(), 45u);

    const std::vector<std::string> lines = lines_of(t.out);
    EXPECT_EQ(lines[0], "Tomorrow, 12/22/2026, the trading day after 12/21/2026 (DJIA charted)");
    EXPECT_EQ(lines[5], "  pct     net    -3%    -2%    -1%  -0.5%     0%  +0.5%    +1%    +2%    +3%");
    for (size_t l = 0; l < percentiles.size(); ++l) {
        // Reading by whitespace ignores the padding of the columns; their alignment is checked by
        // the heading line above. The five breadth rows follow that heading directly.
        std::istringstream row(lines[6 + l]);
        std::string label, net;
        row >> label >> net;
        EXPECT_EQ(label, std::to_string(percentiles[l]) + "th");
        const int net_advances = number(*grid.find("breadth")->items[l].find("net_advances"));
        EXPECT_EQ(net, (net_advances > 0 ? "+" : "") + std::to_string(net_advances));
        for (const double move : moves) {
            const Json& c = *cell_of(grid, move, percentiles[l]);
            const int up = number(*c.find("up")), down = number(*c.find("down"));
            std::string shown;
            row >> shown;
            // A cell reads up/down, with a star when either rating is 90 or more: 92 and 5 would
            // be 92/5*.
            EXPECT_EQ(shown, std::to_string(up) + "/" + std::to_string(down) + (up >= 90 || down >= 90 ? "*" : ""))
                << "move " << move << ", " << percentiles[l] << "th";
        }
    }

    // Which messages change within the grid, from the cells alone.
    std::map<int, int> cells_fired;
    // Counts the cells in which each message fired. Message 120 is left out, so the set comparison
    // at the end fails if the rules list it.
    for (const Json& c : grid.find("cells")->items)
        for (const int m : numbers(*c.find("fired")))
            if (m != 120) ++cells_fired[m];
    std::set<int> changing;
    // A message in all 45 cells does not change, and one in no cell never enters the map, so what
    // remains fires in some cells and not in others.
    for (const auto& [m, n] : cells_fired)
        if (n < 45) changing.insert(m);
    std::set<int> listed;
    ASSERT_FALSE(grid.find("rules")->items.empty());
    for (const Json& rule : grid.find("rules")->items) {
        const int message = number(*rule.find("message"));
        SCOPED_TRACE(message);
        listed.insert(message);
        // Asks the cells whether the message fired, so the thresholds are checked against the grid
        // and not against themselves.
        const auto fires = [&](double move, int p) {
            const std::vector<int> f = numbers(*cell_of(grid, move, p)->find("fired"));
            return std::count(f.begin(), f.end(), message) == 1;
        };
        const Json& by_move = *rule.find("by_move");
        if (by_move.kind == Json::array) {
            const auto a = std::find(moves.begin(), moves.end(), by_move.items[0].as_double());
            ASSERT_NE(a, moves.end());
            // The last move has no right-hand neighbour; this has to stop the test before the next
            // line reads past the end.
            ASSERT_NE(a + 1, moves.end());
            EXPECT_EQ(*(a + 1), by_move.items[1].as_double());
            EXPECT_NE(fires(*a, 50), fires(*(a + 1), 50));
        } else {
            // Without a threshold the rule must behave along the median row as it does at an
            // unchanged close. It may still change elsewhere in the grid, which is why it can be
            // listed at all.
            for (const double move : moves) EXPECT_EQ(fires(move, 50), fires(0, 50)) << move;
        }
        const Json& by_breadth = *rule.find("by_breadth");
        if (by_breadth.kind == Json::array) {
            const auto a = std::find(percentiles.begin(), percentiles.end(), number(by_breadth.items[0]));
            ASSERT_NE(a, percentiles.end());
            ASSERT_NE(a + 1, percentiles.end());
            EXPECT_EQ(*(a + 1), number(by_breadth.items[1]));
            EXPECT_NE(fires(0, *a), fires(0, *(a + 1)));
        } else {
            // The same for breadth: the column of the unchanged close must agree with its median
            // cell.
            for (const int p : percentiles) EXPECT_EQ(fires(0, p), fires(0, 50)) << p;
        }
        EXPECT_NE(t.out.find("\n  " + std::to_string(message) + "  by move"), std::string::npos);
    }
    // Equality of the sets catches a changing rule that is missing as well as a listed rule that
    // never changes.
    EXPECT_EQ(listed, changing);

    // The sentences, the same in both; on the demo the median row has an up signal at an
    // unchanged close and no down signal.
    ASSERT_EQ(grid.find("sentences")->items.size(), 2u);
    const std::string up = grid.find("sentences")->items[0].text, down = grid.find("sentences")->items[1].text;
    // The table closes with the two sentences, the up sentence before the down sentence.
    EXPECT_EQ(lines[lines.size() - 2], up);
    EXPECT_EQ(lines.back(), down);
    const Json& centre = *cell_of(grid, 0, 50);
    EXPECT_EQ(up, "The smallest move at the median breadth (net advances +" +
                      std::to_string(number(*grid.find("breadth")->items[2].find("net_advances"))) +
                      ") that gives an up rating of 90 or more is 0% (up " + std::to_string(number(*centre.find("up"))) +
                      ", down " + std::to_string(number(*centre.find("down"))) + ").");
    EXPECT_EQ(down.rfind("No move from -3% to +3% at the median breadth", 0), 0u) << down;
}

// Read once and never changed, even with the header's block count unknown (a read-write
// open would work it out and write it back), read-only, and for an end date whose next
// day already holds data; any number of workers gives the same output.
TEST_F(KelTomorrowTest, TheHistoryIsOnlyReadAndEveryNumberOfWorkersGivesTheSameOutput) {
    demo();
    const std::string path = dir.file("data/KEL.HST");
    std::string bytes = read_file(path);
    // Both bytes of the count are cleared, and these altered bytes are what the file must still
    // hold at the end.
    bytes[history_block_count_offset] = 0;
    bytes[history_block_count_offset + 1] = 0;
    write_file(path, bytes);
    std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
    // Taken after the test's own write, so a later time can come only from the runs below.
    const auto modified = std::filesystem::last_write_time(path);
    for (const std::vector<std::string>& extra :
         {std::vector<std::string>{}, {"--json"}, {"--end", "2026-06-12", "--index", "nyse"}}) {
        std::string first;
        for (const char* jobs : {"1", "8"}) {
            std::vector<std::string> args = {"tomorrow", "--data", "data", "--jobs", jobs};
            args.insert(args.end(), extra.begin(), extra.end());
            const RunResult r = kel(args);
            ASSERT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(r.err, "");
            // The output with one worker becomes the standard for the run with eight; it starts
            // afresh for each set of arguments.
            if (first.empty()) {
                first = r.out;
            } else {
                EXPECT_EQ(r.out, first) << "--jobs " << jobs;
            }
        }
        // Only the set with an end date has more than one extra argument. June 12, 2026 is a
        // Friday, so the next trading day is Monday the 15th, well inside the demo's data.
        if (extra.size() > 1) {
            EXPECT_EQ(first.rfind("Tomorrow, 06/15/2026, the trading day after 06/12/2026", 0), 0u);
        }
    }
    EXPECT_EQ(read_file(path), bytes);
    EXPECT_EQ(std::filesystem::last_write_time(path), modified);
}

// Tomorrow skips the holidays of the parameter file: SYSPARMS.IDX in the working
// directory unless --sysparms names another; without one only weekends are closed.
TEST_F(KelTomorrowTest, TheNextTradingDaySkipsTheParameterFilesHolidays) {
    demo();
    int16_t thanksgiving = 0;
    day_of_date(2026, 11, 26, &thanksgiving);
    SystemParameters parameters;
    // One holiday in a slot other than the first: the search has to look past the unused entries
    // before it.
    parameters.holidays.day[3] = thanksgiving;
    Block block{};
    encode_parameters(parameters, block);
    struct Case {
        const char* where;
        std::vector<std::string> extra;
        const char* date;
    };
    // The end date is the Wednesday before the holiday. With no parameter file the next day is the
    // Thursday itself; with the holiday read from either place it is the Friday.
    const Case cases[] = {
        {"", {}, "2026-11-26"},
        {"SYSPARMS.IDX", {}, "2026-11-27"},
        {"data/OTHER.IDX", {"--sysparms", "data/OTHER.IDX"}, "2026-11-27"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        // Clears what an earlier case wrote, so the third case can find the holiday only through
        // --sysparms. Removing a file that is not there is no error.
        std::filesystem::remove(dir.file("SYSPARMS.IDX"));
        if (*c.where != '\0') write_file(dir.file(c.where), std::vector<uint8_t>(block.begin(), block.end()));
        std::vector<std::string> args = {"tomorrow", "--data", "data", "--end", "2026-11-25", "--json"};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        const RunResult r = kel(args);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(json_of(r.out).find("date")->text, c.date);
    }
}

// Status 2 is for arguments that are wrong in themselves, status 1 for sound arguments that the
// files cannot satisfy. An end date without data also names the last trading day before it: for
// Saturday, December 19 that is Friday the 18th, for dates past the end December 21, and for one
// before the first day the message says that none exists.
TEST_F(KelTomorrowTest, RefusesWhatItCannotDo) {
    demo();
    std::filesystem::create_directory(dir.file("empty"));
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* says;
    };
    const Case cases[] = {
        {{"tomorrow"}, 2, "kel tomorrow: --data DIR is required (see kel tomorrow --help)"},
        {{"tomorrow", "--data", "data", "--index", "2"}, 2, "--index '2' is not djia, nyse or sp"},
        {{"tomorrow", "--data", "data", "--moves", "1,2"}, 2, "--moves '1,2': must include 0"},
        {{"tomorrow", "--data", "data", "--moves", "0,x"}, 2, "'x' is not a move in percent from -50 to +50"},
        {{"tomorrow", "--data", "data", "--jobs", "0"}, 2, "--jobs '0' is not a number from 1 to 256"},
        {{"tomorrow", "--data", "data", "--end", "2026-02-30"}, 2, "--end"},
        {{"tomorrow", "--data", "data", "extra"}, 2, "unexpected argument 'extra'"},
        {{"tomorrow", "--data", "nowhere"}, 1, "nowhere is not a folder"},
        {{"tomorrow", "--data", "empty"}, 1, "holds no KEL.HST"},
        {{"tomorrow", "--data", "data", "--sysparms", "NONE.IDX"}, 1, "NONE.IDX cannot be opened"},
        {{"tomorrow", "--data", "data", "--end", "2026-12-19"}, 1,
         "kel tomorrow: 12/19/2026 is no trading day with data (the last one before it is 12/18/2026)\n"},
        {{"tomorrow", "--data", "data", "--end", "2026-12-25"}, 1, "12/25/2026 is no trading day with data"},
        {{"tomorrow", "--data", "data", "--end", "2027-03-01"}, 1, "the last one before it is 12/21/2026"},
        {{"tomorrow", "--data", "data", "--end", "2023-12-21"}, 1, "and none comes before it"},
    };
    for (const Case& c : cases) {
        std::string line;
        for (const std::string& a : c.args) line += a + " ";
        SCOPED_TRACE(line);
        const RunResult r = kel(c.args);
        EXPECT_EQ(r.status, c.status);
        // The message goes to the error stream, and standard output stays empty, so a refused run
        // leaves no partial table behind.
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
    // Asking for help is no error: it needs no --data, returns 0 and prints to standard output.
    const RunResult help = kel({"tomorrow", "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("usage: kel tomorrow --data DIR", 0), 0u);
    EXPECT_NE(help.out.find("SYSPARMS.IDX"), std::string::npos);
}

}  // namespace
